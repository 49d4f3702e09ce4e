"""The Native answer as the reads fetch it: streamed, compressed as the client negotiates, and
decompressed chunk by chunk; the same rows and tables as an uncompressed answer."""
import clickhouse_connect
import pandas as pd
import pytest

import pelmora.Pelmora as P
from services import endpoints as ep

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
    return P._query_records(plain, SQL, TEXT), P._query_frame(plain, SQL, TEXT)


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
        rows = P._query_records(seen, SQL, TEXT)
        assert rows == expected[0]
        pd.testing.assert_frame_equal(P._query_frame(seen, SQL, TEXT), expected[1])
        assert seen.seen == [codec, codec]
    finally:
        client.close()


def test_the_plain_client_reads_uncompressed(plain, expected):
    seen = Rechunking(plain)
    assert P._query_records(seen, SQL, TEXT) == expected[0]
    assert seen.seen == [None]


@pytest.mark.parametrize("codec", CODECS)
def test_a_cut_answer_is_an_error_not_a_part(stack, codec):
    client = client_for(codec)
    try:
        with pytest.raises(Exception) as info:
            P._query_records(Rechunking(client, keep=5000), SQL, TEXT)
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
            P._query_records(stand_in, SQL, TEXT)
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
            P._query_records(stand_in, SQL, TEXT)
    finally:
        client.close()
