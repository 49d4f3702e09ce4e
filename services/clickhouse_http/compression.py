"""HTTP body codings the server understands: lz4 (frame), zstd, gzip, deflate."""
from __future__ import annotations

import importlib
import time
import zlib
from typing import Callable, Iterator

from .errors import CANNOT_DECOMPRESS, QUERY_IS_TOO_LARGE, TIMEOUT_EXCEEDED, ClickHouseError

# A request body is decoded within this many seconds, whatever it holds.
DECODE_SECONDS = 10
# Input handed to a decoder per call: a member's (frame's) left-over input is copied when it
# ends, so a small piece keeps a body of many tiny members linear.
_PIECE = 1024


# A compressor makes one frame (member) of what it is given piece by piece: compress(data) and
# flush() return the frame's bytes so far, so an answer is sent as it is compressed.
Compressor = Callable[[], object]

# A decompressor takes the data and the most bytes it may produce (None: no bound) and returns
# at most that many plus one, so the caller can tell "exactly at the bound" from "past it".
Decompress = Callable[[bytes, "int | None"], bytes]


class _ZstandardFrame:
    """One zstd frame through zstandard's decoder, as _members wants a decoder (its output per
    piece of input is not bounded, so a piece may pass the bound by one piece's expansion)."""

    def __init__(self, decompressor) -> None:
        self._obj = decompressor.decompressobj()

    def decompress(self, data: bytes, _max_length: int) -> bytes:
        return self._obj.decompress(data)

    @property
    def eof(self) -> bool:
        return self._obj.eof

    @property
    def unused_data(self) -> bytes:
        return self._obj.unused_data


class _Lz4Frame:
    """lz4.frame's compressor with compress/flush alone: the frame's header comes first."""

    def __init__(self) -> None:
        import lz4.frame

        self._obj = lz4.frame.LZ4FrameCompressor()
        self._header = self._obj.begin()

    def compress(self, data: bytes) -> bytes:
        out, self._header = self._header + self._obj.compress(data), b""
        return out

    def flush(self) -> bytes:
        return self._header + self._obj.flush()


def _zstd_codec() -> tuple[Compressor, Decompress] | None:
    try:
        import zstandard
    except ImportError:
        zstandard = None

    def decompress(data: bytes, limit: int | None) -> bytes:
        if zstandard is None:
            return _members(data, limit, zstd.ZstdDecompressor, -1)
        decompressor = zstandard.ZstdDecompressor()  # one a call: its objects are not for threads to share
        return _members(data, limit, lambda: _ZstandardFrame(decompressor), -1)  # fast with many small frames

    for name in ("compression.zstd", "backports.zstd"):  # Python 3.14+, then its backport
        try:
            zstd = importlib.import_module(name)
        except ImportError:
            continue
        return zstd.ZstdCompressor, decompress
    if zstandard is None:
        return None
    return (lambda: zstandard.ZstdCompressor().compressobj()), decompress


def _lz4_codec() -> tuple[Compressor, Decompress] | None:
    try:
        import lz4.frame
    except ImportError:
        return None
    return _Lz4Frame, lambda data, limit: _members(data, limit, lz4.frame.LZ4FrameDecompressor, -1)


def _members(data: bytes, limit: int | None, decoder: Callable, unbounded: int) -> bytes:
    """Every member (gzip) or frame (zstd, lz4) of data, one after the other, in linear time.

    decoder() makes a decoder of one member (decompress(data, max_length), eof, unused_data);
    unbounded is its max_length for "no bound"."""
    out = bytearray()
    view = memoryview(data)
    pos = 0
    left = b""  # input after the member that just ended
    unpacker = None
    deadline = time.monotonic() + DECODE_SECONDS
    while pos < len(view) or left:
        if unpacker is None:
            unpacker = decoder()
            if time.monotonic() > deadline:
                raise ClickHouseError.of(
                    TIMEOUT_EXCEEDED, f"Timeout exceeded: decoding the request body took more than {DECODE_SECONDS} s"
                )
        if left:
            piece, left = left, b""
        else:
            piece = view[pos : pos + _PIECE]
            pos += len(piece)
        out += unpacker.decompress(piece, unbounded if limit is None else limit + 1 - len(out))
        if limit is not None and len(out) > limit:
            return bytes(out)
        if unpacker.eof:
            left = unpacker.unused_data
            unpacker = None
    if unpacker is not None:
        raise zlib.error("incomplete or truncated stream")
    return bytes(out)


def _zlib_members(data: bytes, limit: int | None, wbits: int) -> bytes:
    return _members(data, limit, lambda: zlib.decompressobj(wbits), 0)


def _gzip_decompress(data: bytes, limit: int | None) -> bytes:
    return _zlib_members(data, limit, 16 + zlib.MAX_WBITS)


def _deflate_decompress(data: bytes, limit: int | None) -> bytes:
    try:
        return _zlib_members(data, limit, zlib.MAX_WBITS)
    except zlib.error:
        return _zlib_members(data, limit, -zlib.MAX_WBITS)  # raw deflate without zlib header


CODECS: dict[str, tuple[Compressor, Decompress]] = {
    "gzip": (lambda: zlib.compressobj(wbits=16 + zlib.MAX_WBITS), _gzip_decompress),
    "deflate": (zlib.compressobj, _deflate_decompress),
}
for _name, _factory in (("lz4", _lz4_codec), ("zstd", _zstd_codec)):
    _codec = _factory()
    if _codec is not None:
        CODECS[_name] = _codec


def choose_encoding(accept_encoding: str | None) -> str | None:
    """The first coding of the client's list that the server offers."""
    if not accept_encoding:
        return None
    for item in accept_encoding.split(","):
        name = item.split(";", 1)[0].strip().lower()
        if name in CODECS:
            return name
    return None


def pieces(body: bytes, encoding: str, size: int = 1 << 20) -> Iterator[bytes]:
    """The body as one compressed frame, `size` bytes of it at a time, as a server streams an answer."""
    compressor = CODECS[encoding][0]()
    view = memoryview(body)
    for start in range(0, len(view), size):
        yield compressor.compress(view[start : start + size])
    yield compressor.flush()


def encode(body: bytes, encoding: str) -> bytes:
    return b"".join(pieces(body, encoding))


def decode(body: bytes, encoding: str | None, limit: int | None = None) -> bytes:
    """The body decompressed; QUERY_IS_TOO_LARGE once it would pass `limit` bytes."""
    if not encoding or encoding.lower() in ("identity", "none"):
        return body
    name = encoding.strip().lower()
    codec = CODECS.get(name)
    if codec is None:
        raise ClickHouseError.of(CANNOT_DECOMPRESS, f"Unknown HTTP body encoding: {encoding}")
    try:
        out = codec[1](body, limit)
    except ClickHouseError:
        raise
    except Exception as ex:  # each codec library has its own error types
        raise ClickHouseError.of(CANNOT_DECOMPRESS, f"Cannot decompress request body ({name}): {ex}") from ex
    if limit is not None and len(out) > limit:
        raise ClickHouseError.of(
            QUERY_IS_TOO_LARGE, f"Request body is larger than {limit} bytes once decompressed ({name})"
        )
    return out
