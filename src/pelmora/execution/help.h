// Help texts of the execution settings: TWAP, split modes and minimum quantities. A member's signature line is made
// where it is registered, from the same arguments (core/help_text.h).
#pragma once

namespace pelmora::docs {

// The <limit> values named here are the same constants the too_many_rows and too_many_bytes
// messages fill in, kMaxUploadRows (100000) and kMaxUploadBytes (32 MiB).
inline constexpr const char* kDocFunUpdateTwapInfo = R"doc(Upload the account's TWAP settings, one row per commodity.

input_data -- DataFrame (or dict of columns / list of row dicts) with the columns
              commodity (unique once upper-cased: "Rb" repeats "RB"), if_twap (1 on /
              0 off), time_gap (>= 0) and volume (>= 0); other columns are ignored

Rows with other values are dropped; the rest are appended to factors.TWAP_config with
account_id and one upload time, as one INSERT kept whole or not at all.
Result: {"code": 0, "msg": "{kTwapUpdated}"} (<n> the input rows); code 1 "{kInitFailed}"; code 2
"{kMissingColumn}", "{kDuplicateRows}",
"{kEmptyInput}", "{kUnwritable}",
"{kTooManyRows}" (<limit> is {kMaxUploadRows}), "{kTooManyBytes}" (<limit> is
{kMaxUploadBytes}). Store errors propagate.
)doc";

// fun_read_info ignores its argument and runs one fixed query for this category; a name found in
// several rows keeps its last min_amt.
inline constexpr const char* kDocFunReadInfo = R"doc(Minimum opening quantity per single order ("单笔最小开仓量"), per name.

info -- the category; only "单笔最小开仓量" (the default) is served, whatever is passed

Result: {"code": 0, "msg": "{kSuccess}", "data": {name: min_amt, ...}} ({} when nothing is
configured); code 1 "{kInitFailed}" or the repr of a store error.
)doc";

// The message is the five help sentences, each preceded by a space and followed by a newline and a
// space, so it starts with " " and ends with "\n ".
inline constexpr const char* kDocFunReadSplitDoc = R"doc(Short help on the split-mode functions, in Chinese.

Result: {"code": 0, "msg": " 拆单帮助文档\n ..."}; code 1 "{kInitFailed}". Print result["msg"].
)doc";

// The mode is compared to the three names by Python equality; any other value gives code 2 before
// any query. Under "current", an active override swaps the account's own row for the mode's row,
// and the user defaults still fill its gaps.
inline constexpr const char* kDocFunSearchSplitMode = R"doc(Which order-splitting parameters apply to the account.

mode -- "current" (default): the parameters in force now, taking an active override set by
        fun_set_split_mode into account; "default": the account's standing parameters;
        "available": every selectable split mode (IDs beginning with 4321)

Result: {"code": 0, "msg": "{kSuccess}", "data": [row, ...], "set_mode_info": {...}}; each row
maps "拆单方式ID", "报单价格", "是否使用拆单", "总时长（分钟）", "报单时间间隔（秒）",
"撤单时长（秒）", "拆单单笔最大手数", "拆单单笔最小手数" to values; "set_mode_info" holds the
active override {"ts", "effective_hour", "split_mode"} under mode "current", else {}.
Code 1 "{kInitFailed}" or the repr of a store/cache error; code 2
"{kSplitBadMode}".
)doc";

// The reset passes mode "default" and -1 hours to the shared log-and-record step; when the cache
// does not answer the ping, it returns kPingFalse with nothing written.
inline constexpr const char* kDocFunBackToDefaultSplitMode = R"doc(End any split-mode override: the account's standing parameters apply again.

Logs the reset in strategy.param_modify_log and writes a reset record (never active).
Result: {"code": 0, "msg": "{kSuccess}"}; code 1 "{kInitFailed}", "{kPingFalse}", or
the repr of a store/cache error.
)doc";

// The checks run in order: not given, then the hour range (NaN is refused), then a store query for
// the mode. The hours are stored as a plain int or float so the record reads back as a literal.
inline constexpr const char* kDocFunSetSplitMode = R"doc(Switch the account to a selectable split mode for some hours.

mode           -- a split-mode ID from fun_search_split_mode("available"), e.g. "43210001"
effective_hour -- hours in force from now, strictly between 0 and 24 (e.g. 1 or 0.5)

Both must be given (the defaults "" and -1 mean "not given"). The change is logged in
strategy.param_modify_log and recorded in the cache hash "split_mode"; it expires by itself.
Result: {"code": 0, "msg": "{kSplitSet}"}; code 1 "{kInitFailed}", "{kPingFalse}" or the repr of a store/cache
error; code 2 "{kSplitNotGiven}", "{kSplitHourRange}",
"{kSplitNotSelectable}".
)doc";

}  // namespace pelmora::docs
