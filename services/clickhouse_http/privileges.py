"""The front started as root runs as an unprivileged user: the operating system's wall behind the guard.

The engine runs inside this process, so the whole process drops root's rights before the
engine opens its data: whatever a statement slipped past the guard could do to files, it
does as that user, which owns the store's data directory and nothing else.
"""
from __future__ import annotations

import importlib
import os
import pwd
from pathlib import Path

UNPRIVILEGED_USER = "nobody"

# Modules imported lazily on some request path. The interpreter's own files may sit where
# the unprivileged user cannot read them (a home directory of mode 700), so they are loaded
# while the process can still read them.
_PRELOADED = (
    "chdb.state", "chdb.state.sqlitelike", "encodings.latin_1", "encodings.ascii", "encodings.idna",
    "email.headerregistry", "email._header_value_parser", "email.contentmanager", "email.feedparser",
)


def drop_root(data_dir: Path) -> str:
    """Runs the process as UNPRIVILEGED_USER when started as root; what it runs as, for the log."""
    if os.geteuid() != 0:
        return f"uid {os.geteuid()}"
    account = pwd.getpwnam(UNPRIVILEGED_USER)
    blocked = unreachable_parent(data_dir, account.pw_uid)
    if blocked is not None:
        return f"root: {blocked} is closed to {UNPRIVILEGED_USER}, so the data would be out of its reach"
    for name in _PRELOADED:
        importlib.import_module(name)
    _chown_tree(data_dir, account.pw_uid, account.pw_gid)
    os.setgroups([])
    os.setgid(account.pw_gid)
    os.setuid(account.pw_uid)
    return UNPRIVILEGED_USER


def unreachable_parent(path: Path, uid: int) -> Path | None:
    """The first directory above path that uid may not pass through, if any."""
    for parent in path.resolve().parents:
        info = parent.stat()
        if not info.st_mode & 0o001 and not (info.st_uid == uid and info.st_mode & 0o100):
            return parent
    return None


def _chown_tree(root: Path, uid: int, gid: int) -> None:
    """The data directory and all in it belong to the unprivileged user (data kept from a root run too)."""
    os.chown(root, uid, gid)
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            os.chown(os.path.join(dirpath, name), uid, gid, follow_symlinks=False)
