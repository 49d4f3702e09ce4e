"""python -m services.stack up | down | status | reload"""
from __future__ import annotations

import argparse
import sys
import time

from . import lifecycle, load, status


def _up(args) -> int:
    started = time.monotonic()
    try:
        states = lifecycle.up()
    except lifecycle.StackError as err:
        print(f"stack up failed: {err}", file=sys.stderr)
        return 1
    for st in states:
        print(st.line())
    if args.reload:
        load.load_all()
        print("demo data reloaded (schema recreated, tables and caches reset)")
    elif args.no_data:
        missing = status.missing_demo_data()
        if missing:
            print(f"demo data missing in: {', '.join(missing)}")
            print("load it with: python -m services.stack reload (recreates the schema and the demo desk)")
    else:
        # A store that holds data keeps it: only empty ones get the demo desk. One that holds
        # other data but not the desk's is named, not filled (that would mix the two).
        empty = status.empty_stores()
        if empty:
            load.load_into(empty)
            print(f"demo data loaded into the empty stores: {', '.join(empty)}")
        kept_without = status.missing_demo_data()
        if kept_without:
            print(f"kept as they are, without the demo data: {', '.join(kept_without)}")
            print("load it with: python -m services.stack reload (recreates the schema and the demo desk)")
        elif not empty:
            print("every store kept its data (python -m services.stack reload puts the demo desk back)")
    print(f"stack ready in {time.monotonic() - started:.1f} s")
    return 0


def _down(_args) -> int:
    for line in lifecycle.down():
        print(line)
    return 0


def _status(_args) -> int:
    reports = status.report()
    for r in reports:
        print(r.line())
    # The simulator is written elsewhere; only the stores decide the exit status.
    return 0 if all(r.ok for r in reports if r.name != "platform") else 1


def _reload(_args) -> int:
    load.load_all()
    print("demo data reloaded")
    return 0


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m services.stack", description="The desk's local services")
    sub = parser.add_subparsers(dest="command", required=True)
    up = sub.add_parser("up", help="start (or reuse) every service; load schema and demo data into empty stores")
    data = up.add_mutually_exclusive_group()
    data.add_argument("--no-data", action="store_true", help="load nothing, name the stores without demo data")
    data.add_argument("--reload", action="store_true", help="reset schema and demo data in every store")
    up.set_defaults(func=_up)
    sub.add_parser("down", help="stop the services this stack started").set_defaults(func=_down)
    sub.add_parser("status", help="show what each service answers").set_defaults(func=_status)
    sub.add_parser("reload", help="reset schema and demo data on the running services").set_defaults(func=_reload)
    args = parser.parse_args(argv)
    return args.func(args)


if __name__ == "__main__":
    sys.exit(main())
