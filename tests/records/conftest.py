import json

from .pipeline import RECORDED, recorded_now, recorded_rows


def pytest_sessionfinish(session):
    # PELMORA_RECORD_ROWS=1: the reference series' rows of the cases run, beside those not run.
    if not recorded_now:
        return
    entries = dict(sorted({**recorded_rows, **recorded_now}.items()))
    lines = ",\n".join(f"{json.dumps(key)}: {json.dumps(entry)}" for key, entry in entries.items())
    RECORDED.write_text("{\n" + lines + "\n}\n", encoding="utf-8")
