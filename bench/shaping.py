"""A link of a given rate for one store's answers: an htb class on the loopback device for
that address and source port only (this kernel has no netem). Everything else on loopback
passes unshaped, and the class, its filter, and the root qdisc if this made it, go again."""
import contextlib
import subprocess

DEV = "lo"


def _tc(*args, check=True):
    return subprocess.run(["tc", *args], capture_output=True, text=True, check=check)


@contextlib.contextmanager
def shaped(host: str, port: int, rate: str, minor: int):
    """Answers from host:port limited to `rate` (tc's units: 1gbit, 100mbit) while inside;
    `minor` (1..0xfff) names the class and the filter's priority, unique per shaper."""
    made_root = "htb" not in _tc("qdisc", "show", "dev", DEV).stdout
    if made_root:  # default 0: unclassified traffic passes straight through, unshaped
        _tc("qdisc", "add", "dev", DEV, "root", "handle", "1:", "htb")
    classid = f"1:{minor:x}"
    try:
        # loopback sends 64 KiB packets: the class must let several through at once
        _tc("class", "add", "dev", DEV, "parent", "1:", "classid", classid, "htb", "rate", rate, "ceil", rate,
            "burst", "256k", "cburst", "256k", "quantum", "65536")
        _tc("filter", "add", "dev", DEV, "parent", "1:", "protocol", "ip", "prio", str(minor), "u32",
            "match", "ip", "src", f"{host}/32", "match", "ip", "sport", str(port), "0xffff", "flowid", classid)
        yield
    finally:
        _tc("filter", "del", "dev", DEV, "parent", "1:", "prio", str(minor), check=False)
        _tc("class", "del", "dev", DEV, "classid", classid, check=False)
        if made_root and not _tc("class", "show", "dev", DEV).stdout.strip():
            _tc("qdisc", "del", "dev", DEV, "root", check=False)
