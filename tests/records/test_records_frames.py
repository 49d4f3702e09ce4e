"""Tables from Native columns against the tables pandas makes of the same values: the history
reads' table against pd.DataFrame(records), the research table against
pd.DataFrame(result_set, columns=column_names), on tables of every column type generated on
the local store, on both paths, in empty and odd answers. The history tables also against the
store's engine in a child process, without the stack, so `make compat` runs them on every
pandas series."""
import pandas as pd
import pytest
from clickhouse_connect.driver.binding import format_query_value
from clickhouse_connect.driver.query import QueryContext
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import pelmora.Pelmora as P
from tests.fakes.engine import Engine

from .test_records_native import COLUMNS, FALLBACK, NAMES, WithoutRaw, edge_rows, fill, outcome, table  # noqa: F401


class Answering(WithoutRaw):
    """A client whose Native answer is fixed bytes (as a real server sends for no rows)."""

    def __init__(self, client, data):
        super().__init__(client)
        self.data = data
        self.create_query_context = client.create_query_context

    def raw_query(self, sql, fmt):
        return self.data


def same_outcome(got, expected):
    assert got[0] == expected[0], (got, expected)
    if got[0] == "error":
        assert repr(got[1]) == repr(expected[1])
    else:
        pd.testing.assert_frame_equal(got[1], expected[1])


def described(client, sql):
    found = client.query(sql)
    return pd.DataFrame(found.result_set, columns=found.column_names)


def check_frames(client, sql, text_columns, native_expected):
    expected = outcome(lambda: pd.DataFrame(P._testing._query_records(client, sql, text_columns)))
    same_outcome(outcome(lambda: P._testing._query_frame(client, sql, text_columns)), expected)
    same_outcome(outcome(lambda: P._testing._query_frame(WithoutRaw(client), sql, text_columns)), expected)
    values = outcome(lambda: P._testing._values_frame(client, sql))
    if not native_expected:
        assert values == ("rows", None), sql
        return
    same_outcome(values, outcome(lambda: described(client, sql)))


def check_every_column(client, table):
    for name in NAMES:
        for text_columns in ([], [name]):
            check_frames(client, f"SELECT {name} FROM {table}", text_columns, name not in FALLBACK)
    natives = [n for n in NAMES if n not in FALLBACK]
    check_frames(client, f"SELECT {', '.join(natives)} FROM {table}", ["d", "t", "s"], True)


def test_edge_values_agree(ch_client, table):
    fill(ch_client, table, edge_rows())
    check_every_column(ch_client, table)


@settings(max_examples=4, deadline=None, suppress_health_check=list(HealthCheck))
@given(rows=st.lists(st.tuples(*(c[2] for c in COLUMNS)), min_size=1, max_size=12))
def test_generated_tables_agree(ch_client, table, rows):
    fill(ch_client, table, [list(r) for r in rows])
    check_every_column(ch_client, table)


@pytest.mark.parametrize("sql", [
    "SELECT number AS a, toString(number) AS a FROM numbers(3)",  # repeated names
    "SELECT number, 'é' AS s FROM numbers(3) WHERE number > 5",  # a header, no rows
    "SELECT if(number = 1, NULL, number) AS n, if(number = 0, NULL, '中文') AS s FROM numbers(3)",
    "SELECT toUInt64(18446744073709551615 - number) AS big FROM numbers(2)",  # above int64
    "SELECT number AS n, toString(number % 7) AS s FROM numbers(5000) SETTINGS max_block_size = 700",
    "SELECT nan + number AS f, inf * (number - 1) AS g FROM numbers(2)",  # nothing finite, then inf and -inf
    "SELECT if(number = 1, unhex('ff'), 'x') AS s, toFloat32(number / 3) AS f FROM numbers(3)",  # no UTF-8
])
def test_odd_answers_agree(ch_client, sql):
    check_frames(ch_client, sql, [], True)


@pytest.mark.filterwarnings("ignore:The .future.infer_string. option is deprecated")
@pytest.mark.parametrize("option, value", [("future.infer_string", False), ("mode.string_storage", "python")])
def test_texts_follow_the_string_options(ch_client, option, value):
    sql = "SELECT toString(number) AS s, if(number = 2, 'é', 'SHFE') AS e, number AS n FROM numbers(4)"
    with pd.option_context(option, value):
        check_frames(ch_client, sql, [], True)
        assert P._testing._query_frame(ch_client, sql).dtypes["s"] == pd.DataFrame({"s": ["x"]}).dtypes["s"]


def test_no_native_block_at_all(ch_client, table):
    """A real server answers a filter that kept no rows with no block: no names either."""
    empty = Answering(ch_client, b"")
    sql = f"SELECT * FROM {table} WHERE 0"
    pd.testing.assert_frame_equal(P._testing._query_frame(empty, sql), pd.DataFrame([]))
    pd.testing.assert_frame_equal(P._testing._values_frame(empty, sql), pd.DataFrame([], columns=[]))


class EngineClient:
    """Answers each statement with the engine's Native bytes, as raw_query does; its query
    context is the client's own with its defaults (a server in UTC)."""

    def __init__(self, engine):
        self.engine = engine

    def create_query_context(self, query):
        return QueryContext(query=query)

    def raw_query(self, sql, fmt="Native"):
        return self.engine.query(sql, fmt)


@pytest.fixture(scope="module")
def engine_table():
    engine = Engine()
    columns = ", ".join(f"{name} {type_}" for name, type_, _, _ in COLUMNS)
    engine.query("CREATE DATABASE IF NOT EXISTS records_tables")
    engine.query(f"CREATE TABLE records_tables.types ({columns}) ENGINE = Memory "
                 "SETTINGS allow_suspicious_low_cardinality_types = 1")
    yield EngineClient(engine), "records_tables.types"
    engine.close()


def engine_fill(client, table, rows):
    client.engine.query(f"TRUNCATE TABLE {table}")
    # the literals clickhouse-connect binds client-side
    values = ", ".join("(" + ", ".join(str(format_query_value(v)) for v in row) + ")" for row in rows)
    client.engine.query(f"INSERT INTO {table} VALUES {values}")


def check_history_tables(client, table):
    natives = [n for n in NAMES if n not in FALLBACK]
    statements = [(f"SELECT {name} FROM {table}", text_columns) for name in natives for text_columns in ([], [name])]
    statements.append((f"SELECT {', '.join(natives)} FROM {table}", ["d", "t", "s"]))
    for sql, text_columns in statements:
        assert outcome(lambda: P._testing._native_records(client.raw_query(sql), text_columns))[1] is not None, sql
        expected = outcome(lambda: pd.DataFrame(P._testing._query_records(client, sql, text_columns)))
        same_outcome(outcome(lambda: P._testing._query_frame(client, sql, text_columns)), expected)


def test_edge_value_tables_without_the_stack(engine_table):
    client, table = engine_table
    engine_fill(client, table, edge_rows())
    check_history_tables(client, table)


@settings(max_examples=10, deadline=None, suppress_health_check=list(HealthCheck))
@given(rows=st.lists(st.tuples(*(c[2] for c in COLUMNS)), min_size=1, max_size=12))
def test_generated_tables_without_the_stack(engine_table, rows):
    client, table = engine_table
    engine_fill(client, table, [list(r) for r in rows])
    check_history_tables(client, table)
