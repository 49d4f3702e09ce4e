"""The deal read at the desk's network speeds, side by side with clickhouse-connect's own ways:

- the product's table (`fun_read_deal(..., as_frame=True)`) and rows (`fun_read_deal`);
- `query_df` with the Python codec and with the Rust codec (the `rust` extra), `query_df_arrow`,
  `query_arrow` + `to_pandas`, and the described pipeline (query, DataFrame, to_json, loads);
- the compressed fetch alone (the bytes on the wire, not decoded): the floor;
- `factors_value` against `query_df` with a client per call (the research user, read-only).

At 200 000 and 2 000 000 deals, on loopback and on links shaped to 1 Gbit/s and 100 Mbit/s (an
htb class on the loopback device for the store's address and port only; bench/shaping.py, which
needs the right to change the device's queueing, as root has).
Each way runs in a process of its own: a warm-up, then the median of --runs calls, and the peak
RSS above the process's size before its first call. Tables that stand for the same table are
checked equal (by a digest of their sorted values, dtypes and columns); without clickhouse-connect's
`rust` extra the Rust codec's line is left out; on shaped links the bytes
each call moved are read off the class's counter. Brings the local stack up (or reuses it);
removes its rows afterwards; the shaping is removed whatever happens.

    python bench/network_read_bench.py [--sizes 200000,2000000] [--links loopback,1gbit,100mbit] [--runs 5]
"""
import argparse
import contextlib
import hashlib
import json
import os
import resource
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent))

from services import endpoints as ep  # noqa: E402
from services.stack import clients, lifecycle  # noqa: E402

MINOR = 0x27  # this bench's htb class and filter priority

TABLE_WAYS = ["table", "query_df", "query_df_rust", "query_df_arrow", "query_arrow_to_pandas"]
ROW_WAYS = ["rows", "pipeline"]
FLOOR = "fetch_floor"
FACTOR_WAYS = ["factors_value", "factors_query_df_per_call"]


# -- one way, in its own process --------------------------------------------------------------

def rss_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 1e6


def frame_digest(df):
    import pandas as pd
    if "trade_id" in df.columns:  # the union's halves may come in either order
        df = df.sort_values("trade_id", kind="stable").reset_index(drop=True)
    hashed = pd.util.hash_pandas_object(df, index=False).values.tobytes()
    return hashlib.sha1(hashed + repr([list(df.columns), [str(t) for t in df.dtypes]]).encode()).hexdigest()[:12]


def the_way(way):
    """(the call, its result as a table to digest) for one way."""
    import clickhouse_connect
    import pandas as pd

    import pelmora.Pelmora as P
    from pelmora.Pelmora import Pelmora
    from read_deal_bench import END, START, bench_account, deal_statement, pipeline
    from factors_bench import END as F_END, START as F_START

    sql = deal_statement()
    if way in ("table", "rows"):
        account = bench_account()
        as_frame = way == "table"
        call = lambda: account.fun_read_deal(START, END, as_frame=as_frame)["data"]  # noqa: E731
        return call, (lambda got: got) if as_frame else pd.DataFrame
    if way == "pipeline":
        client = clients.clickhouse()
        return lambda: pipeline(client, sql), pd.DataFrame
    if way == "query_df_rust":
        client = clickhouse_connect.get_client(host=ep.CENTRAL_HOST, port=ep.CLICKHOUSE_PORT,
                                               username=ep.CLICKHOUSE_USER, password=ep.CLICKHOUSE_PASSWORD,
                                               native_codec="rust")
        return lambda: client.query_df(sql), lambda got: got
    if way == "query_df":
        client = clients.clickhouse()
        return lambda: client.query_df(sql), lambda got: got
    if way == "query_df_arrow":
        client = clients.clickhouse()
        return lambda: client.query_df_arrow(sql), lambda got: got
    if way == "query_arrow_to_pandas":
        client = clients.clickhouse()
        return lambda: client.query_arrow(sql).to_pandas(), lambda got: got
    if way == FLOOR:
        client = clients.clickhouse()

        def fetch():  # the answer as the product asks for it, its compressed bytes only
            response = client.raw_stream(sql, fmt="Native", settings={"enable_http_compression": "1"},
                                         transport_settings={"Accept-Encoding": client.compression or ""})
            return sum(len(c) for c in response.stream(1 << 18, decode_content=False))
        return fetch, None
    if way == "factors_value":
        return lambda: Pelmora.factors_value("value", F_START, F_END)["data"], lambda got: got
    if way == "factors_query_df_per_call":
        statement = P._testing._statement("factor_value", start_date=F_START, end_date=F_END)

        def per_call():
            client = clients.clickhouse(ep.RESEARCH_USER, ep.RESEARCH_PASSWORD)
            try:
                return client.query_df(statement)
            finally:
                client.close()
        return per_call, None
    raise SystemExit(f"no way {way!r}")


def worker(way, runs, digest):
    from timing import timings
    call, as_table = the_way(way)
    before = rss_mb()
    call()  # warm-up: connections, imports, caches
    seconds = timings(call, runs, collect=True)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1e3 - before
    out = {"ms": sorted(seconds)[len(seconds) // 2] * 1000, "peak_mb": peak}
    if digest and as_table is not None:
        out["digest"] = frame_digest(as_table(call()))
    print(json.dumps(out))


# -- the side-by-side run ---------------------------------------------------------------------

def sent_bytes():
    """Bytes the bench's htb class has passed so far (None when there is no such class)."""
    shown = subprocess.run(["tc", "-s", "class", "show", "dev", "lo", "classid", f"1:{MINOR:x}"],
                           capture_output=True, text=True).stdout.split()
    return int(shown[shown.index("Sent") + 1]) if "Sent" in shown else None


def has_rust_codec():
    from clickhouse_connect.driver.exceptions import NotSupportedError
    from clickhouse_connect.driver.rustcodec import resolve_native_codec
    try:
        return resolve_native_codec("rust") == "rust"
    except NotSupportedError:
        return False


def run_way(way, runs, digest):
    if way == "query_df_rust" and not has_rust_codec():
        return None  # clickhouse-connect's `rust` extra is not installed
    sent = sent_bytes()
    done = subprocess.run([sys.executable, __file__, "--worker", way, "--runs", str(runs)]
                          + (["--digest"] if digest else []), capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{way} failed:\n{done.stderr[-3000:]}")
    result = json.loads(done.stdout.strip().splitlines()[-1])
    after = sent_bytes()
    if sent is not None and after is not None:
        result["wire_mb"] = (after - sent) / (runs + 1 + digest) / 1e6  # per call
    return result


def report(title, figures):
    load = os.getloadavg()
    print(f"\n{title} (load average {load[0]:.2f} / {load[1]:.2f} on {os.cpu_count()} cores)")
    for way, r in figures.items():
        wire = f"  {r['wire_mb']:6.2f} MB/call on the wire" if "wire_mb" in r else ""
        print(f"  {way:<28} {r['ms']:9.1f} ms   peak +{r['peak_mb']:6.0f} MB{wire}")
    anchors = {w: figures[w]["ms"] for w in TABLE_WAYS[1:] if w in figures}
    if "table" in figures and anchors:
        fastest = min(anchors, key=anchors.get)
        print(f"  table vs fastest anchor ({fastest}): {anchors[fastest] / figures['table']['ms']:.2f}x")
        arrow = figures.get("query_df_arrow")
        if arrow:
            print(f"  table peak vs query_df_arrow's: {figures['table']['peak_mb']:.0f} / {arrow['peak_mb']:.0f} MB")
        if FLOOR in figures:
            print(f"  table - fetch floor: {figures['table']['ms'] - figures[FLOOR]['ms']:.1f} ms")
    if "rows" in figures and "pipeline" in figures:
        print(f"  rows vs described pipeline: {figures['pipeline']['ms'] / figures['rows']['ms']:.2f}x")
    if all(w in figures for w in FACTOR_WAYS):
        ratio = figures["factors_query_df_per_call"]["ms"] / figures["factors_value"]["ms"]
        print(f"  factors_value vs query_df with a client per call: {ratio:.2f}x")


def check_equal(figures):
    """Ways that stand for the same table give the same digest (the Arrow ways type their
    columns their own way, so they are compared with nothing)."""
    groups = [("table", "rows", "pipeline"), ("query_df", "query_df_rust")]
    for group in groups:
        digests = {w: figures[w].get("digest") for w in group if figures.get(w, {}).get("digest")}
        if len(set(digests.values())) > 1:
            raise SystemExit(f"outputs differ: {digests}")
        if len(digests) > 1:
            print(f"  equal: {', '.join(digests)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="200000,2000000")
    parser.add_argument("--links", default="loopback,1gbit,100mbit")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--ways", default=",".join(TABLE_WAYS + ROW_WAYS + [FLOOR] + FACTOR_WAYS))
    parser.add_argument("--worker")
    parser.add_argument("--digest", action="store_true")
    args = parser.parse_args()
    if args.worker:
        return worker(args.worker, args.runs, args.digest)

    import factors_bench
    import read_deal_bench
    from shaping import shaped

    lifecycle.up()
    ch = clients.clickhouse()
    ways = args.ways.split(",")
    try:
        factors_bench.fill(ch, 50)
        for size in (int(s) for s in args.sizes.split(",")):
            read_deal_bench.fill(ch, size)
            runs = args.runs if size <= 200_000 else max(3, args.runs // 2)
            for i, link in enumerate(args.links.split(",")):
                shaping = contextlib.nullcontext() if link == "loopback" else shaped(
                    ep.CENTRAL_HOST, ep.CLICKHOUSE_PORT, link, MINOR)
                started = time.monotonic()
                with shaping:
                    figures = {w: run_way(w, runs, digest=i == 0) for w in ways
                               if not (w in FACTOR_WAYS and size > 200_000)}
                figures = {w: r for w, r in figures.items() if r is not None}
                report(f"{size} deals x 15 columns, {link}, median of {runs} "
                       f"({time.monotonic() - started:.0f} s)", figures)
                check_equal(figures)
    finally:
        read_deal_bench.clean(ch)
        factors_bench.clean(ch)
        ch.close()


if __name__ == "__main__":
    main()
