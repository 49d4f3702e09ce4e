"""The store's user rights and limits, decided on the statement as the engine parses it.

The engine's own parser judges the text, without running it: formatQuery on the text as one
string literal refuses a second statement and gives the statement back in plain quoting
(heredocs and Unicode quotes become ordinary literals), and EXPLAIN AST gives its syntax tree,
so comments, parentheses, WITH clauses, quoting or letter case cannot hide what a statement
does. Refused:

- for read-only requests (the read-only user, GET, readonly=1): every statement that is not
  a read, and any change of settings (SET, a SETTINGS clause), as ClickHouse does for
  readonly=1 (code 164);
- for every user: INTO OUTFILE and FROM INFILE wherever they stand (found in the statement's
  words too, since the syntax tree of SHOW or EXPLAIN does not show them), and the functions, table engines, dictionary sources and
  backup targets that reach the machine or the network (files, URLs, object stores,
  other servers, programs, embedded Python): the front stands in for a server that grants
  none of them; VALUES rows go in as literals only, and rows that need more are read by the
  same parser as a select list, whose calls are checked as a statement's are;
- for every user, as a server's settings constraints do: a change of the pinned settings
  (which keep VALUES rows literals only) or of those naming a file, and a time limit of 0
  (none) or over MAX_EXECUTION_TIME, from a SETTINGS clause or SET.
"""
from __future__ import annotations

import re
from dataclasses import dataclass
from typing import Iterable, Iterator

from .errors import (
    ACCESS_DENIED, INTO_OUTFILE_NOT_ALLOWED, READONLY, SETTING_CONSTRAINT_VIOLATION, SYNTAX_ERROR, ClickHouseError,
)
from .sqltext import LexError, tokens

EXPLAIN_PREFIX = "EXPLAIN AST "
# The statement's text as one literal (the parser only reads it); the answer is the statement reformatted.
FORMAT_QUERY = "SELECT formatQuery({})"
_IN_SCOPE = " : In scope SELECT formatQuery("

# Every query stops after this many seconds (a request may ask for less, never for more):
# far above any query of the suite or the benchmarks, far below a stuck client's patience.
MAX_EXECUTION_TIME = 600
# Settings every request runs with and none may change: inline VALUES rows are taken as
# literals only, so no call in them runs unless the rows were judged first (check_rows).
PINNED_SETTINGS = {
    "input_format_values_interpret_expressions": "0",
    "input_format_values_deduce_templates_of_expressions": "0",
}
# Settings none may change: the pinned ones, and those that name a file the engine reads or
# writes (a server keeps them inside its format_schema_path; the embedded engine takes any
# path, and its error messages show the file), a URL it fetches or a query it runs unjudged.
UNCHANGEABLE = frozenset(PINNED_SETTINGS) | {
    "format_template_resultset", "format_template_row", "format_schema", "format_schema_source",
    "output_format_schema", "input_format_record_errors_file_path", "format_avro_schema_registry_url",
}

# Root nodes of statements that only read.
_READ_ROOTS = ("Select", "Show", "Describe", "Exists", "Explain", "Check", "Use")

# Lower-case names (table functions, table and database engines, dictionary sources, backup
# targets, the scalar file()) that reach outside the store; families by prefix.
_OUTSIDE_NAMES = frozenset({
    "file", "filecluster", "filesystem", "filelog", "url", "urlcluster", "http", "executable",
    "executablepool", "executable_pool", "python", "arrowstream", "eval", "remote", "remotesecure",
    "cluster", "clusterallreplicas", "distributed", "clickhouse", "mysql", "materializedmysql",
    "postgresql", "materializedpostgresql", "mongodb", "redis", "sqlite", "jdbc", "odbc", "kafka",
    "rabbitmq", "nats", "hive", "gcs", "oss", "cosn", "bigquery", "elasticsearch", "ytsaurus",
    "arrowflight", "disk", "cassandra",
})
_OUTSIDE_PREFIXES = ("s3", "hdfs", "azure", "iceberg", "deltalake", "hudi", "paimon", "prometheusquery")

_POSITION = re.compile(r"(position )(\d+)")


@dataclass(frozen=True)
class Node:
    depth: int
    kind: str  # first word: "Function", "SelectWithUnionQuery", "Literal", "Set", ...
    name: str  # the function, engine or source name of a function node, else ""


def parse_ast(text: str) -> list[Node]:
    """Nodes of an EXPLAIN AST answer, in order, with their depth."""
    nodes = []
    for line in text.splitlines():
        if not line.strip():
            continue
        depth = len(line) - len(line.lstrip(" "))
        words = line.split()
        is_function = words[0] in ("Function", "FunctionWithKeyValueArguments") and len(words) > 1
        nodes.append(Node(depth, words[0], words[1] if is_function else ""))
    return nodes


def reaches_outside(name: str) -> bool:
    low = name.lower()
    return low in _OUTSIDE_NAMES or low.startswith(_OUTSIDE_PREFIXES)


def _writes_a_file(nodes: list[Node]) -> bool:
    """INTO OUTFILE: a literal directly under a SelectWithUnionQuery (its file name)."""
    for i, node in enumerate(nodes):
        if node.kind != "SelectWithUnionQuery":
            continue
        for child in nodes[i + 1:]:
            if child.depth <= node.depth:
                break
            if child.depth == node.depth + 1 and child.kind == "Literal":
                return True
    return False


def _only_reads(nodes: list[Node]) -> bool:
    return bool(nodes) and nodes[0].kind.startswith(_READ_ROOTS) and not any(n.kind == "Set" for n in nodes)


def _words(formatted: str) -> list[str]:
    """The statement's tokens as the engine formatted it (plain quoting only), quoted names
    unquoted, string literals kept with their quotes; any doubt refuses."""
    try:
        return [tok.text if tok.kind == "quoted" and tok.text[0] == "'" else tok.text.strip("`\"")
                for tok in tokens(formatted)]
    except LexError:
        raise ClickHouseError.of(SYNTAX_ERROR, "Syntax error: the statement's quoting cannot be followed") from None


def _file_clause(words: list[str]) -> str | None:
    """"INTO OUTFILE" or "FROM INFILE" where the words stand in the statement (outside quotes and comments)."""
    for prev, word in zip(words, words[1:]):
        if (prev.upper(), word.upper()) in (("INTO", "OUTFILE"), ("FROM", "INFILE")):
            return f"{prev.upper()} {word.upper()}"
    return None


def _assignments(words: list[str]) -> Iterator[tuple[str, str]]:
    """(name, first token of the value) of the limited settings a SETTINGS clause or SET assigns."""
    for i, word in enumerate(words[:-2]):
        if (word in UNCHANGEABLE or word == "max_execution_time") and words[i + 1] == "=":
            yield word, words[i + 2]


def check_settings(assigned: Iterable[tuple[str, str]]) -> None:
    """Refuses a change of an unchangeable setting, and a time limit of none or past the server's
    (assigned: (name, value) pairs, every one checked: a setting may be assigned twice)."""
    for name, value in assigned:
        if name in UNCHANGEABLE:
            raise ClickHouseError.of(SETTING_CONSTRAINT_VIOLATION, f"Setting {name} should not be changed")
        if name == "max_execution_time" and not 0 < _seconds(value) <= MAX_EXECUTION_TIME:
            raise ClickHouseError.of(
                SETTING_CONSTRAINT_VIOLATION,
                f"Setting max_execution_time shouldn't be 0 (no limit) or greater than {MAX_EXECUTION_TIME}",
            )


def _seconds(value: str) -> float:
    try:
        return float(value.strip("'"))
    except ValueError:
        return -1.0  # DEFAULT, an expression, a sign: nothing the limit can vouch for


def _refuse_outside(user: str, name: str) -> ClickHouseError:
    return ClickHouseError.of(
        ACCESS_DENIED,
        f"{user}: Not enough privileges. '{name}' reaches files, programs or other servers, "
        "which no user of this server may do",
    )


def check(nodes: list[Node], user: str, readonly: bool, readonly_hint: str = "", formatted: str = "") -> None:
    """Raises the refusal for a statement (nodes: its syntax tree, formatted: the engine's
    formatQuery of it) the request may not run."""
    words = _words(formatted)
    outside = next((n.name for n in nodes if n.name and reaches_outside(n.name)), None)
    clause = _file_clause(words)
    if clause == "FROM INFILE":
        outside = outside or clause
    writes_file = _writes_a_file(nodes) or clause == "INTO OUTFILE"
    if readonly and (outside or writes_file or not _only_reads(nodes)):
        raise ClickHouseError.of(READONLY, f"{user}: Cannot execute query in readonly mode.{readonly_hint}")
    if writes_file:
        raise ClickHouseError.of(INTO_OUTFILE_NOT_ALLOWED, "INTO OUTFILE is not allowed")
    if outside:
        raise _refuse_outside(user, outside)
    if any(n.kind == "Set" for n in nodes):
        check_settings(_assignments(words))


def check_rows(formatted: str, user: str) -> None:
    """Refuses VALUES rows (formatted: the engine's formatQuery of them as a select list) that
    call a function reaching outside, which the engine would evaluate."""
    words = _words(formatted)
    outside = next((name for name, nxt in zip(words, words[1:]) if nxt == "(" and reaches_outside(name)), None)
    if outside:
        raise _refuse_outside(user, outside)


def formatted_error(err: ClickHouseError) -> ClickHouseError:
    """An error of the formatQuery request, as the statement itself would have met it."""
    cut = err.message.find(_IN_SCOPE)
    return err if cut < 0 else ClickHouseError(err.code, err.name, err.message[:cut])


def unshift_error(err: ClickHouseError) -> ClickHouseError:
    """An error of the EXPLAIN request, with positions counted in the statement itself."""

    def back(m: re.Match) -> str:
        return m.group(1) + str(max(1, int(m.group(2)) - len(EXPLAIN_PREFIX)))

    return ClickHouseError(err.code, err.name, _POSITION.sub(back, err.message))
