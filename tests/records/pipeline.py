"""The pandas pipeline the history reads are defined by, and strict comparison
of its rows with the native ones."""
import hashlib
import json
import os
import struct
import warnings
from pathlib import Path

import pandas as pd
import pytest

from pelmora import Pelmora

# Every to_json argument spelled out, at the installed pandas' defaults.
TO_JSON = dict(
    orient="records",
    date_format="epoch",
    double_precision=10,
    force_ascii=True,
    date_unit="ms",
    default_handler=None,
    lines=False,
    indent=None,
)


# The rows are defined by the output of this pandas series (requirements-dev.txt pins it);
# other series render some values differently (ints beyond int64 after a missing value,
# date-times before 1970, decimals, texts of missing values, ...).
REFERENCE_PANDAS = "3.1."
# Its rows for the cases that have a key, so that every series compares with them. Under the
# reference series each case checks its entry; PELMORA_RECORD_ROWS=1 writes the entries anew.
RECORDED = Path(__file__).with_name("reference_rows.json")
RECORDING = os.environ.get("PELMORA_RECORD_ROWS") == "1"
# Longer rows are kept as the digest of their JSON text.
LARGEST_KEPT = 1 << 14

recorded_rows = json.loads(RECORDED.read_text(encoding="utf-8")) if RECORDED.exists() else {}
recorded_now = {}  # written out at the session's end when recording


def on_reference_pandas():
    return pd.__version__.startswith(REFERENCE_PANDAS)


def _pipeline(result_set, column_names, text_columns):
    with warnings.catch_warnings():
        # pandas 3 deprecates the epoch date format the reads rely on (and
        # padding short rows, which the native side refuses).
        warnings.simplefilter("ignore", DeprecationWarning)
        warnings.simplefilter("ignore", FutureWarning)
        df = pd.DataFrame(result_set, columns=column_names)
        for c in text_columns:
            df[c] = df[c].apply(str)
        return json.loads(df.to_json(**TO_JSON))


def pandas_records(result_set, column_names, text_columns=()):
    if not on_reference_pandas():
        pytest.skip(f"compares with pandas {REFERENCE_PANDAS}x output; pandas {pd.__version__} is installed")
    return _pipeline(result_set, column_names, text_columns)


def native_records(result_set, column_names, text_columns=()):
    return Pelmora._testing._history_records(result_set, column_names, text_columns)


def assert_same(actual, expected, path="rows"):
    """Equal value for value and type for type; floats bit for bit (so -0.0
    differs from 0.0), dict keys in the same order."""
    assert type(actual) is type(expected), (
        f"{path}: {type(actual).__name__} {actual!r} != {type(expected).__name__} {expected!r}")
    if isinstance(expected, dict):
        assert list(actual) == list(expected), f"{path}: keys {list(actual)} != {list(expected)}"
        for key, value in expected.items():
            assert_same(actual[key], value, f"{path}[{key!r}]")
    elif isinstance(expected, list):
        assert len(actual) == len(expected), f"{path}: {len(actual)} items != {len(expected)}"
        for i, (a, e) in enumerate(zip(actual, expected)):
            assert_same(a, e, f"{path}[{i}]")
    elif isinstance(expected, float):
        assert struct.pack("<d", actual) == struct.pack("<d", expected), f"{path}: {actual!r} != {expected!r}"
    else:
        assert actual == expected, f"{path}: {actual!r} != {expected!r}"


def digest(rows):
    """Of the JSON text, which tells ints from floats, -0.0 from 0.0 and keeps key order."""
    return hashlib.sha256(json.dumps(rows).encode()).hexdigest()


def entry_of(rows):
    """What is recorded of the pipeline's rows (None: it raised)."""
    if rows is None:
        return {"raises": True}
    if len(json.dumps(rows)) > LARGEST_KEPT:
        return {"sha256": digest(rows)}
    return {"rows": rows}


def _check_recording(key, entry):
    if RECORDING:
        assert key not in recorded_now, f"two cases recorded as {key!r}"
        recorded_now[key] = entry
    else:
        assert key in recorded_rows, f"no recorded rows for {key!r}: run it with PELMORA_RECORD_ROWS=1"
        assert_same(recorded_rows[key], entry, f"recorded {key!r}")


def assert_matches_pandas(result_set, column_names, text_columns=(), key=None):
    """The native rows equal the pipeline's under the reference pandas, or both raise.
    With a key they equal its rows on every series: live under the reference series (which
    also checks the recording), recorded under the others. Without one, the comparison is
    skipped on other series. Returns the native rows (None when they raised)."""
    if on_reference_pandas():
        try:
            expected = _pipeline(result_set, column_names, text_columns)
        except Exception:  # noqa: BLE001 - any failure must be matched by one
            expected = None
        entry = entry_of(expected)
        if key is not None:
            _check_recording(key, entry)
    elif key is None:
        pytest.skip(f"compares with pandas {REFERENCE_PANDAS}x output, which only that series gives and these "
                    f"results are not recorded; pandas {pd.__version__} is installed")
    else:
        assert key in recorded_rows, f"no recorded rows for {key!r}: record them under pandas {REFERENCE_PANDAS}x"
        entry = recorded_rows[key]
        expected = entry.get("rows")
    if "raises" in entry:
        with pytest.raises(Exception):
            native_records(result_set, column_names, text_columns)
        return None
    actual = native_records(result_set, column_names, text_columns)
    if expected is not None:
        assert_same(actual, expected)
    else:
        assert digest(actual) == entry["sha256"], f"{key!r}: the rows differ from pandas {REFERENCE_PANDAS}x's"
    return actual
