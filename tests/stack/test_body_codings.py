"""Request body codings of the store front: every member or frame is read, within bounds (no server needed)."""
from __future__ import annotations

import gzip
import zlib

import pytest

from services.clickhouse_http import compression
from services.clickhouse_http.errors import ClickHouseError


def members(encoding: str, *texts: bytes) -> bytes:
    """texts coded one by one and put one after the other (gzip members, zstd or lz4 frames)."""
    return b"".join(compression.encode(t, encoding) for t in texts)


@pytest.mark.parametrize("encoding", sorted(compression.CODECS))
def test_every_member_is_read(encoding):
    body = members(encoding, b"SELECT ", b"", b"4" * 5000, b"2")
    assert compression.decode(body, encoding) == b"SELECT " + b"4" * 5000 + b"2"


@pytest.mark.parametrize("encoding", sorted(compression.CODECS))
@pytest.mark.parametrize("cut", ["truncated", "trailing bytes"])
def test_a_damaged_body_is_refused(encoding, cut):
    body = members(encoding, b"SELECT 1", b"x" * 1000)
    body = body[:-5] if cut == "truncated" else body + b"\x00junk"
    with pytest.raises(ClickHouseError) as info:
        compression.decode(body, encoding)
    assert info.value.code == 271


@pytest.mark.parametrize("encoding", sorted(compression.CODECS))
def test_the_bound_counts_all_members(encoding):
    body = members(encoding, *[b"a" * 600] * 3)
    assert len(compression.decode(body, encoding, 1800)) == 1800
    with pytest.raises(ClickHouseError) as info:
        compression.decode(body, encoding, 1799)
    assert info.value.code == 229


def test_raw_and_wrapped_deflate_both_decode():
    raw = zlib.compressobj(wbits=-zlib.MAX_WBITS)
    assert compression.decode(raw.compress(b"raw") + raw.flush(), "deflate") == b"raw"
    assert compression.decode(zlib.compress(b"wrapped"), "deflate") == b"wrapped"


def test_decoding_stops_at_its_time_bound(monkeypatch):
    monkeypatch.setattr(compression, "DECODE_SECONDS", -1)
    with pytest.raises(ClickHouseError) as info:
        compression.decode(gzip.compress(b"") * 3, "gzip")
    assert (info.value.code, info.value.http_status) == (159, 408)
