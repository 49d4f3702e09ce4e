"""The answers' messages and the help's "Codes:" paragraphs come from one list of constants: a
message or the upload row limit changed in one place only (the code or a help text) fails here."""
import re

import pandas as pd
import pytest

import pelmora.Pelmora as P
from pelmora.Pelmora import Pelmora

ACCOUNT, KEY, USER = "80050021", "k-80050021", "trader01"
MESSAGES = P._testing._messages()
LIMIT = int(MESSAGES.pop("kMaxUploadRows"))
BYTE_LIMIT = int(MESSAGES.pop("kMaxUploadBytes"))
DAY = "20241008"


def shape(name):
    """The message as a pattern: each <name> stands for whatever the code fills in."""
    return "".join(".*?" if piece.startswith("<") else re.escape(piece)
                   for piece in re.split(r"(<[a-z]+>)", MESSAGES[name]))


def docs():
    texts = [P.__doc__]
    for cls in (Pelmora, P.MyClass):
        texts += [cls.__doc__] + [getattr(cls, n).__doc__ for n in dir(cls) if not n.startswith("_")]
    return "\n".join(texts)


def signals(**columns):
    base = {"trading_day": [DAY, DAY], "contract": ["rb2501", "cu2411"], "position": [1, 2],
            "direction": ["L", "S"], "order_typ": ["intraday_trading"] * 2}
    return pd.DataFrame({**base, **columns})


def twap(n):
    return {"commodity": [f"c{i}" for i in range(n)], "if_twap": [1] * n, "time_gap": [1] * n, "volume": [1] * n}


@pytest.fixture
def account(fake_stores):
    fake_stores.register(ACCOUNT, KEY)
    return Pelmora(ACCOUNT, KEY, USER)


def test_every_message_is_shown_by_the_help_and_no_marker_is_left():
    text = docs()
    assert [name for name, message in MESSAGES.items() if message not in text] == []
    assert re.search(r"\{k[A-Z]\w*\}", text) is None


# member, arguments, the message it answers (with its code 2 unless said)
CASES = [
    ("fun_read_deal", ("2024", "20240105"), "kBadDate"),
    ("fun_read_signal", ("2024", DAY), "kFieldsRejected"),
    ("fun_delete_signal", ("", ""), "kFieldsRejected"),
    ("fun_update_sts", ("yes",), "kFieldsRejected"),
    ("post_trade_analysis", ("2024", DAY), "kFieldsRejected"),
    ("fun_update_signal", (signals().drop(columns="order_typ"),), "kMissingColumn"),
    ("fun_update_signal", (signals(contract=["rb2501"] * 2),), "kDuplicateRows"),
    ("fun_update_signal", (signals().iloc[:0],), "kEmptyInput"),
    ("fun_update_signal", (signals(trading_day=[DAY, "20241009"]),), "kManyDays"),
    ("fun_update_signal", (signals(trading_day=["2024-10-08"] * 2),), "kDayRefused"),
    ("fun_update_signal", (signals(position=[1, 2**64]),), "kUnwritable"),
    ("fun_update_TWAP_info", ({"commodity": ["ag"]},), "kMissingColumn"),
    ("fun_update_TWAP_info", ({"commodity": ["ag", "AG"], "if_twap": [1, 1], "time_gap": [1, 1],
                               "volume": [1, 1]},), "kDuplicateRows"),
    ("fun_set_split_mode", (), "kSplitNotGiven"),
    ("fun_set_split_mode", ("43210001", 24), "kSplitHourRange"),
    ("fun_search_split_mode", ("other",), "kSplitBadMode"),
    ("factors_value", ("other", DAY, DAY), "kFactorArguments"),
]


@pytest.mark.parametrize("member, args, name", CASES, ids=[f"{m}-{n}" for m, _, n in CASES])
def test_a_refusal_answers_a_message_its_help_shows(account, member, args, name):
    answer = getattr(account, member)(*args)
    assert answer["code"] in (1, 2) and re.fullmatch(f"({shape(name)})+", answer["msg"]), answer
    assert MESSAGES[name] in getattr(Pelmora, member).__doc__


@pytest.mark.parametrize("member, table", [
    ("fun_update_signal", pd.DataFrame({"trading_day": DAY, "contract": [f"c{i}" for i in range(LIMIT + 1)],
                                        "position": 1, "direction": "L", "order_typ": "intraday_trading"})),
    ("fun_update_TWAP_info", twap(LIMIT + 1)),
])
def test_the_row_limit_of_the_answer_is_the_one_the_help_gives(account, member, table):
    answer = getattr(account, member)(table)
    assert answer == {"code": 2, "msg": MESSAGES["kTooManyRows"].replace("<n>", str(LIMIT + 1))
                      .replace("<limit>", str(LIMIT))}
    help_text = " ".join(getattr(Pelmora, member).__doc__.split())
    assert f"<limit> is {LIMIT})" in help_text and f"<limit> is {BYTE_LIMIT}" in help_text


def test_an_unusable_object_answers_the_message_every_help_shows(fake_stores):
    fake_stores.register(ACCOUNT, KEY)
    unusable = Pelmora(ACCOUNT, "wrong", USER)
    calls = {"fun_read_deal": (DAY, DAY), "fun_read_signal": (DAY, DAY), "fun_delete_signal": (DAY, "x"),
             "fun_update_signal": (signals(),), "fun_update_sts": (), "fun_set_split_mode": ("1", 1),
             "fun_update_TWAP_info": (twap(1),), "fun_redis_position": (), "fun_read_split_doc": ()}
    for member, args in calls.items():
        assert getattr(unusable, member)(*args) == {"code": 1, "msg": MESSAGES["kInitFailed"]}, member
        assert MESSAGES["kInitFailed"] in getattr(Pelmora, member).__doc__, member


@pytest.mark.parametrize("platform_open, login_ok, name", [(False, True, "kPlatformDown"),
                                                           (True, False, "kPlatformRefused")])
def test_live_failures_answer_the_messages_the_reads_show(account, fake_stores, platform_open, login_ok, name):
    fake_stores.platform_open = platform_open
    fake_stores.snapshot = lambda *a: {"登录成功": login_ok}
    for read in ("fun_read_position", "fun_read_order", "fun_read_deal", "fun_read_equity"):
        assert getattr(account, read)() == {"code": 1, "msg": MESSAGES[name]}
        assert MESSAGES[name] in getattr(Pelmora, read).__doc__


@pytest.mark.parametrize("key, printed", [(KEY, "kLoginOk"), ("wrong", "kLoginRefused")])
def test_the_login_prints_the_lines_its_help_shows(fake_stores, capsys, key, printed):
    fake_stores.register(ACCOUNT, KEY)
    Pelmora(ACCOUNT, key, USER)
    out = capsys.readouterr().out.splitlines()
    assert out == [str({"code": 0, "msg": MESSAGES["kConnected"]}), MESSAGES[printed]]
    assert MESSAGES[printed] in Pelmora.fun_login.__doc__
    assert MESSAGES["kConnected"] in Pelmora.fun_clickhouse_connect.__doc__
