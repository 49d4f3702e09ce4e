"""Round trip of the local store: 100 `SELECT 1` through clickhouse-connect on one client, the
median and the slowest decile. An answer that waited for the client's delayed ACK would show as
about 40 ms; side by side, the same through the client's raw_query, which skips the result
parsing. Then the raw_query again while --busy queries of the read-only user sleep (3 s each,
sent at once; those past the user's bound are refused): one user's load must not hold another's.

    python bench/stack_latency_bench.py [--queries 100] [--busy 200]
"""
import argparse
import base64
import concurrent.futures
import http.client
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from services import endpoints as ep  # noqa: E402
from services.stack import clients, lifecycle  # noqa: E402
from timing import timings  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--queries", type=int, default=100)
    parser.add_argument("--busy", type=int, default=200)
    args = parser.parse_args()
    lifecycle.up()
    ch = clients.clickhouse()
    try:
        assert ch.query("SELECT 1").result_set == [(1,)] and ch.raw_query("SELECT 1").strip() == b"1"
        for name, call in (("query", lambda: ch.query("SELECT 1")), ("raw_query", lambda: ch.raw_query("SELECT 1"))):
            times = sorted(timings(call, args.queries))
            print(f"{args.queries} x SELECT 1 through {name:<9}: median {statistics.median(times) * 1e3:6.2f} ms, "
                  f"90th percentile {times[int(len(times) * 0.9)] * 1e3:6.2f} ms")
        with concurrent.futures.ThreadPoolExecutor(args.busy) as pool:
            sleeping = [pool.submit(_sleep_as_reader) for _ in range(args.busy)]
            time.sleep(1)  # all sent; the read-only user's bound is full
            answers = []
            times = sorted(timings(lambda: answers.append(ch.raw_query("SELECT 1").strip()), 20))
            still = sum(not f.done() for f in sleeping)
            statuses = [f.result() for f in sleeping]
        assert answers == [b"1"] * 20
        print(f"20 x SELECT 1 through raw_query while {still} of {args.busy} sleep ({statuses.count(200)} ran, "
              f"{len(statuses) - statuses.count(200)} refused): median {statistics.median(times) * 1e3:6.2f} ms, "
              f"slowest {times[-1] * 1e3:6.2f} ms")
    finally:
        ch.close()


def _sleep_as_reader() -> int:
    conn = http.client.HTTPConnection(ep.CENTRAL_HOST, ep.CLICKHOUSE_PORT, timeout=30)
    auth = base64.b64encode(f"{ep.RESEARCH_USER}:{ep.RESEARCH_PASSWORD}".encode()).decode()
    try:
        conn.request("POST", "/", body=b"SELECT sleep(3)", headers={"Authorization": "Basic " + auth})
        resp = conn.getresponse()
        resp.read()
        return resp.status
    finally:
        conn.close()


if __name__ == "__main__":
    main()
