"""The Native answer as the reads fetch it: streamed, compressed as the client negotiates, and
decompressed chunk by chunk; the same rows and tables as an uncompressed answer. The stand-in
client's cases need no stack (they run in the quick and sanitized runs); the others read the store."""
import datetime as dt

import clickhouse_connect
import pandas as pd
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import pelmora.Pelmora as P
from services import endpoints as ep
from services.clickhouse_http import compression as store_codecs
from tests.fakes.native import block, column_data, native_result

# several Native blocks: numbers, texts, days and a nullable column
SQL = ("SELECT number AS n, toString(number * 7) AS s, toDate('2024-01-01') + number % 400 AS d, "
       "if(number % 3 = 0, NULL, number / 4) AS x FROM numbers(150000)")
TEXT = ["d"]
CODECS = ["lz4", "zstd", "gzip", "deflate"]


def client_for(compress):
    return clickhouse_connect.get_client(host=ep.CENTRAL_HOST, port=ep.CLICKHOUSE_PORT, username=ep.CLICKHOUSE_USER,
                                         password=ep.CLICKHOUSE_PASSWORD, compress=compress)


@pytest.fixture(scope="module")
def plain(stack):
    client = client_for(False)
    yield client
    client.close()


@pytest.fixture(scope="module")
def expected(plain):
    return P._testing._query_records(plain, SQL, TEXT), P._testing._query_frame(plain, SQL, TEXT)


class Response:
    """The real streamed response, its body handed on in pieces of `piece` bytes, cut after
    `keep` bytes when given; notes the encoding it came in."""

    def __init__(self, real, piece, keep, seen):
        self.real, self.piece, self.keep = real, piece, keep
        self.headers = real.headers
        seen.append(real.headers.get("Content-Encoding"))

    def stream(self, amt, decode_content=True):
        body = b"".join(self.real.stream(amt, decode_content=decode_content))
        body = body[: self.keep] if self.keep is not None else body
        for at in range(0, len(body), self.piece):
            yield body[at: at + self.piece]

    def close(self):
        self.real.close()


class Rechunking:
    def __init__(self, client, piece=1 << 16, keep=None):
        self.client, self.piece, self.keep, self.seen = client, piece, keep, []
        for name in ("compression", "server_settings", "protocol_version", "create_query_context", "query"):
            setattr(self, name, getattr(client, name))

    def raw_stream(self, *args, **kwargs):
        return Response(self.client.raw_stream(*args, **kwargs), self.piece, self.keep, self.seen)


@pytest.mark.parametrize("codec", CODECS)
@pytest.mark.parametrize("piece", [1 << 20, 4093, 1])
def test_compressed_answers_give_the_plain_rows_and_table(stack, expected, codec, piece):
    client = client_for(codec)
    try:
        seen = Rechunking(client, piece if piece > 1 else 97)
        rows = P._testing._query_records(seen, SQL, TEXT)
        assert rows == expected[0]
        pd.testing.assert_frame_equal(P._testing._query_frame(seen, SQL, TEXT), expected[1])
        assert seen.seen == [codec, codec]
    finally:
        client.close()


def test_the_plain_client_reads_uncompressed(plain, expected):
    seen = Rechunking(plain)
    assert P._testing._query_records(seen, SQL, TEXT) == expected[0]
    assert seen.seen == [None]


@pytest.mark.parametrize("codec", CODECS)
def test_a_cut_answer_is_an_error_not_a_part(stack, codec):
    client = client_for(codec)
    try:
        with pytest.raises(Exception) as info:
            P._testing._query_records(Rechunking(client, keep=5000), SQL, TEXT)
        assert "ends inside" in str(info.value) or "Native" in str(info.value)
    finally:
        client.close()


@pytest.mark.parametrize("body", [b"\x04\x22\x4d\x18", b"\x00" * 64, b"\x04\x22\x4d\x18" + b"\xff" * 300])
def test_hostile_compressed_bodies_raise(stack, body):
    class Hostile:
        headers = {"Content-Encoding": "lz4"}

        def stream(self, amt, decode_content=True):
            yield body

    client = client_for("lz4")
    try:
        stand_in = Rechunking(client)
        stand_in.raw_stream = lambda *a, **k: Hostile()
        with pytest.raises(Exception) as info:
            P._testing._query_records(stand_in, SQL, TEXT)
        assert not isinstance(info.value, (SystemError, MemoryError))
    finally:
        client.close()


def test_an_encoding_not_asked_for_is_refused(stack):
    class Odd:
        headers = {"Content-Encoding": "br"}

        def stream(self, amt, decode_content=True):
            yield b"xx"

    client = client_for("lz4")
    try:
        stand_in = Rechunking(client)
        stand_in.raw_stream = lambda *a, **k: Odd()
        with pytest.raises(ValueError, match="Content-Encoding"):
            P._testing._query_records(stand_in, SQL, TEXT)
    finally:
        client.close()


# -- a stand-in client: compressed bodies made here, no store -------------------------------------

FAKE_SQL = "select * from t"
FAKE_COLUMNS = ["n", "s", "d", "x"]
FAKE_ROWS = [(i, f"t{i}中", dt.date(2024, 1, 1) + dt.timedelta(days=i % 50), None if i % 3 == 0 else i / 4)
             for i in range(400)]


TYPES = ["Int64", "String", "Date", "Nullable(Float64)"]


def one_block(rows, names=FAKE_COLUMNS):
    values = [[r[i] for r in rows] for i in range(4)]
    return block(len(rows), *((n, t, column_data(t, v)) for n, t, v in zip(names, TYPES, values)))


def two_blocks():
    """The rows as two Native blocks, as a server sends a longer answer."""
    return one_block(FAKE_ROWS[:150]) + one_block(FAKE_ROWS[150:])


FIRST = len(one_block(FAKE_ROWS[:150]))  # where the second block opens


class Body:
    def __init__(self, body, encoding, piece):
        self.body, self.piece = body, piece
        self.headers = {"Content-Encoding": encoding} if encoding else {}
        self.closed = False

    def stream(self, amt, decode_content=True):
        assert decode_content is False  # the read decompresses, never the transport
        self.pulled = 0
        for at in range(0, len(self.body), self.piece):
            self.pulled += 1
            yield self.body[at: at + self.piece]

    def close(self):
        self.closed = True


class StandIn:
    """Answers every statement with `body`, compressed with `encoding` (None: plain); notes what
    the read asked for."""

    compression = "lz4,zstd,gzip,deflate"
    server_settings = {}

    def __init__(self, body, encoding=None, piece=1 << 16):
        self.body, self.encoding, self.piece, self.asked, self.responses = body, encoding, piece, [], []

    def raw_stream(self, query, settings=None, fmt=None, transport_settings=None):
        self.asked.append((fmt, dict(settings or {}), dict(transport_settings or {})))
        self.responses.append(Body(self.body, self.encoding, self.piece))
        return self.responses[-1]


def compressed(data, encoding):
    return store_codecs.encode(data, encoding) if encoding else data


# pieces that end anywhere: inside every header, at the block boundary and one byte either side
@pytest.mark.parametrize("encoding", [None, *sorted(store_codecs.CODECS)])
@pytest.mark.parametrize("piece", [1, 13, FIRST - 1, FIRST, FIRST + 1, 1 << 16])
def test_stand_in_answers_decode_alike_in_any_pieces(encoding, piece):
    plain = P._testing._native_records(two_blocks(), ["d"])
    assert len(plain) == len(FAKE_ROWS)
    client = StandIn(compressed(two_blocks(), encoding), encoding, piece)
    assert P._testing._query_records(client, FAKE_SQL, ["d"]) == plain
    pd.testing.assert_frame_equal(P._testing._query_frame(client, FAKE_SQL, ["d"]), pd.DataFrame(plain))
    pd.testing.assert_frame_equal(P._testing._values_frame(client, FAKE_SQL),
                                  P._testing._native_frames(two_blocks())[1])
    # asked as the client asks a server that has the setting off
    assert client.asked[0] == ("Native", {"enable_http_compression": "1"},
                               {"Accept-Encoding": "lz4,zstd,gzip,deflate"})


def test_several_frames_one_after_the_other():
    data = two_blocks()
    body = store_codecs.encode(data[:1000], "lz4") + store_codecs.encode(data[1000:], "lz4")
    assert P._testing._query_records(StandIn(body, "lz4", 777), FAKE_SQL, ["d"]) == P._testing._native_records(data, ["d"])


@pytest.mark.parametrize("compression, server_on, asked", [
    (None, False, ({}, {})),  # a client that reads uncompressed asks for nothing
    ("gzip, lz4, br", False, ({"enable_http_compression": "1"}, {"Accept-Encoding": "gzip,lz4"})),
    ("lz4", True, ({}, {"Accept-Encoding": "lz4"})),  # on at the server: not sent again
])
def test_asks_as_the_client_negotiated(compression, server_on, asked):
    client = StandIn(native_result(["a"], [(1,)]))
    client.compression = compression
    client.server_settings = {"enable_http_compression": type("S", (), {"value": "1" if server_on else "0"})()}
    assert P._testing._query_records(client, FAKE_SQL, []) == [{"a": 1}]
    assert client.asked[0][1:] == asked


CUTS = {"first byte": lambda n: 1, "half": lambda n: n // 2, "all but the last byte": lambda n: n - 1}
READS = {"rows": lambda c: P._testing._query_records(c, FAKE_SQL, ["d"]),
         "table": lambda c: P._testing._query_frame(c, FAKE_SQL, ["d"]),
         "values": lambda c: P._testing._values_frame(c, FAKE_SQL)}


@pytest.mark.parametrize("encoding", sorted(store_codecs.CODECS))
@pytest.mark.parametrize("cut", CUTS)
def test_a_cut_body_raises_and_closes(encoding, cut):
    body = compressed(two_blocks(), encoding)
    client = StandIn(body[: CUTS[cut](len(body))], encoding, 97)
    with pytest.raises(ValueError):
        P._testing._query_records(client, FAKE_SQL, ["d"])
    assert client.responses[0].closed


# a plain body cut inside the second block: its header, its first column, its last value
@pytest.mark.parametrize("read", READS)
@pytest.mark.parametrize("keep", [FIRST + 1, FIRST + 12, len(two_blocks()) - 1])
def test_a_body_cut_mid_block_gives_no_part(read, keep):
    client = StandIn(two_blocks()[:keep], None, 50)
    with pytest.raises(ValueError, match="ends inside a block"):
        READS[read](client)


def test_a_bad_block_ends_the_read_before_the_rest_comes():
    # the second block names other columns; forty good ones follow it
    renamed = one_block(FAKE_ROWS[:10], ["n", "s", "d", "y"])
    body = two_blocks() + renamed + one_block(FAKE_ROWS) * 40
    client = StandIn(body, None, 4096)
    with pytest.raises(ValueError, match="blocks differ"):
        P._testing._query_records(client, FAKE_SQL, ["d"])
    response = client.responses[0]
    assert response.closed and response.pulled < len(body) // 4096 // 4


@settings(max_examples=150, deadline=None)
@given(encoding=st.sampled_from(sorted(store_codecs.CODECS)), at=st.integers(0, 10 ** 6), junk=st.binary(max_size=64))
def test_hostile_bodies_raise_python_errors(encoding, at, junk):
    body = bytearray(compressed(two_blocks(), encoding))
    at %= len(body)
    body[at: at + len(junk)] = junk
    try:
        P._testing._query_records(StandIn(bytes(body), encoding, 61), FAKE_SQL, ["d"])
    except Exception as ex:  # noqa: BLE001 - any Python error will do; a crash would end the run
        assert not isinstance(ex, SystemError)
