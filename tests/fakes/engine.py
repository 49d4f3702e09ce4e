"""The store's engine (chdb) in a child process, one session for the child's life: statements
in, the engine's answer in the asked format out. A process of its own because the engine's
library cannot be loaded beside the sanitizer runtime of the sanitized test run."""
from __future__ import annotations

import json
import os
import subprocess
import sys


class EngineError(Exception):
    """The engine refused a statement; the message is its text."""


class Engine:
    def __init__(self):
        env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")}
        self._child = subprocess.Popen([sys.executable, __file__], env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True, encoding="utf-8")

    def query(self, sql: str, fmt: str = "TabSeparatedRaw") -> bytes:
        self._child.stdin.write(json.dumps({"sql": sql, "fmt": fmt}) + "\n")
        self._child.stdin.flush()
        reply = json.loads(self._child.stdout.readline())
        if "error" in reply:
            raise EngineError(reply["error"])
        return bytes.fromhex(reply["hex"])

    def close(self):
        self._child.stdin.close()
        self._child.wait()
        self._child.stdout.close()


def _serve():
    from chdb import session

    engine = session.Session()
    for line in sys.stdin:
        asked = json.loads(line)
        try:
            reply = {"hex": engine.query(asked["sql"], asked["fmt"]).bytes().hex()}
        except Exception as e:  # the engine's errors come as exceptions
            reply = {"error": str(e)}
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    _serve()
