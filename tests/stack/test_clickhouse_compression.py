"""Answer compression as a real server does it: enable_http_compression is 0 unless set, and the
answer is compressed whenever it is on, from the URL, the session or the users' profile."""
from __future__ import annotations

import array
import socket
import subprocess
import sys
import uuid

import clickhouse_connect
import pytest

from services import endpoints as ep
from services.clickhouse_http import compression
from tests.stack.test_clickhouse_http import http_request

QUERY = "SELECT number, toString(number) FROM numbers(3000) FORMAT TabSeparated"
PLAIN = b"".join(b"%d\t%d\n" % (i, i) for i in range(3000))


@pytest.fixture(scope="module")
def profiled_port(tmp_path_factory):
    """A second store whose users' profile turns enable_http_compression on."""
    with socket.socket() as s:
        s.bind((ep.CENTRAL_HOST, 0))
        port = s.getsockname()[1]
    proc = subprocess.Popen(
        [sys.executable, "-m", "services.clickhouse_http", "--host", ep.CENTRAL_HOST, "--port", str(port),
         "--data-dir", str(tmp_path_factory.mktemp("profiled")), "--profile", "enable_http_compression=1"],
        stdout=subprocess.PIPE, text=True)
    try:
        assert "listening" in proc.stdout.readline()
        yield port
    finally:
        proc.terminate()
        proc.wait(timeout=30)
        proc.stdout.close()


def _session_on():
    sid = f"s_{uuid.uuid4().hex}"
    assert http_request("SET enable_http_compression = 1", params={"session_id": sid})[0] == 200
    return {"params": {"session_id": sid}}


# source -> the request's keyword arguments (a callable: made when the case runs)
SOURCES = {
    "url": lambda _: {"params": {"enable_http_compression": "1"}},
    "session": lambda _: _session_on(),
    "profile": lambda port: {"port": port},
    "none": lambda _: {},
}


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("encoding", sorted(compression.CODECS))
def test_compressed_whenever_the_setting_is_on(stack, profiled_port, source, encoding):
    status, headers, body = http_request(QUERY, headers={"Accept-Encoding": encoding},
                                         **SOURCES[source](profiled_port))
    assert status == 200
    if source == "none":
        assert "Content-Encoding" not in headers and body == PLAIN
    else:
        assert headers["Content-Encoding"] == encoding
        assert compression.decode(body, encoding) == PLAIN


def test_a_session_can_turn_it_off_again(profiled_port):
    sid = f"s_{uuid.uuid4().hex}"
    kw = {"params": {"session_id": sid}, "port": profiled_port, "headers": {"Accept-Encoding": "gzip"}}
    assert http_request("SET enable_http_compression = 0", **kw)[0] == 200
    _, headers, body = http_request(QUERY, **kw)
    assert "Content-Encoding" not in headers and body == PLAIN


@pytest.mark.parametrize("user, password, value, sends", [
    (ep.CLICKHOUSE_USER, ep.CLICKHOUSE_PASSWORD, "0", True),
    (ep.RESEARCH_USER, ep.RESEARCH_PASSWORD, "0", False),  # read-only: may not change it, so never asks
])
def test_the_client_negotiates_as_against_a_server(stack, user, password, value, sends):
    client = clickhouse_connect.get_client(host=ep.CENTRAL_HOST, port=ep.CLICKHOUSE_PORT, username=user,
                                           password=password)
    try:
        assert client.server_settings["enable_http_compression"].value == value
        assert (client.compression is not None) == sends
        assert client.query("SELECT number FROM numbers(5)").result_columns == [list(range(5))]
    finally:
        client.close()


def test_a_read_only_user_cannot_turn_it_on(stack):
    _, headers, _ = http_request("SELECT 1", user=ep.RESEARCH_USER, password=ep.RESEARCH_PASSWORD,
                                 params={"enable_http_compression": "1"})
    assert headers["X-ClickHouse-Exception-Code"] == "164"  # READONLY, as a server answers


@pytest.mark.parametrize("encoding", sorted(compression.CODECS))
def test_a_large_answer_is_sent_in_chunks_as_it_is_compressed(stack, encoding):
    rows = 600_000  # 4.8 MB of RowBinary: several pieces of the compressor
    status, headers, body = http_request(f"SELECT number FROM numbers({rows}) FORMAT RowBinary",
                                         params={"enable_http_compression": "1"},
                                         headers={"Accept-Encoding": encoding})
    assert status == 200
    assert headers["Transfer-Encoding"] == "chunked" and "Content-Length" not in headers
    assert compression.decode(body, encoding) == array.array("Q", range(rows)).tobytes()
