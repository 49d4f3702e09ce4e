// Help texts of the account reads. A member's signature line is made
// where it is registered, from the same arguments (core/help_text.h).
#pragma once

namespace pelmora::docs {

// The as_frame argument, the same for every read (the signal read's too).
#define PELMORA_DOC_AS_FRAME \
  "as_frame             -- keyword only; True: \"data\" is the pandas DataFrame that\n" \
  "                        pd.DataFrame(<the default \"data\">) gives (same columns, dtypes and\n" \
  "                        values, epoch milliseconds as integers; no rows: the empty table with\n" \
  "                        the read's columns, dtypes as pd.DataFrame gives empty ones; live fund\n" \
  "                        figures: their one row; live position summary: one row per contract,\n" \
  "                        the contract then its fields); failures answer as without it\n"

// The argument block is written by hand, while the signature line comes from the registration in
// module.cpp. The "" defaults and the keyword-only as_frame described here must therefore stay in
// step with those arguments. Adjacent literals concatenate: the PELMORA_DOC_AS_FRAME text ends in
// a newline and the next raw literal starts with one, which leaves a blank line before "Result".
inline constexpr const char* kDocFunReadOrder = R"doc(Orders of the account: live today, or from the history between two trading days.

start_date, end_date -- both "" (default): today's live orders from the risk-control
                        platform (production accounts only); else eight-digit days such as
                        "20240923", inclusive, selected by trading_day
)doc" PELMORA_DOC_AS_FRAME R"doc(
Result "data": live -- the platform's order records (contract, direction, offset, status,
price, entrust_volume, deal_volume, time, entrust_serial_no); history -- one dict per row
with day, trading_day (texts "YYYY-MM-DD"), trading_time, instrument_id, entrust_direction,
price, entrust_volume, deal_volume, exchange_id, entrust_serial_no, entrust_status.
Codes: 0 "{kLiveOk}" (live) or "{kSuccess}" (history; [] when no rows);
1 "{kInitFailed}", "{kPlatformDown}", "{kPlatformRefused}";
2 "{kBadDate}" (a date not eight characters long; an eight-character
text that is no date raises the date parser's ValueError), "{kNoSimulationOrders}" (simulation
accounts have no order read), or the store error followed by "{kFailedAtLine}".
)doc";

// Built like the order text: a hand-written argument block, then the shared as_frame text, then
// results and codes, plus a closing tip line. The "" defaults described here match fun_read_deal's
// registration in module.cpp, where as_frame likewise follows py::kw_only().
inline constexpr const char* kDocFunReadDeal = R"doc(Deals (fills) of the account: live today, or from the history between two trading days.

start_date, end_date -- both "" (default): today's live trades from the risk-control
                        platform (production accounts); else eight-digit days such as
                        "20240923", inclusive, selected by trading_day
)doc" PELMORA_DOC_AS_FRAME R"doc(
Result "data": live -- the platform's trade records (contract, direction, offset, price,
volume, time, trade_id, entrust_serial_no); history -- one dict per row; production
accounts: day, trading_day (texts "YYYY-MM-DD"), trading_time, instrument_id,
entrust_direction, price, volume, commission, exchange_id, product, vendor, product_code,
entrust_serial_no, account_id, trade_id (both vendor tables, not de-duplicated);
simulation accounts: the columns of simulate.ctp_dealdetail.
Codes: 0 "{kLiveOk}" (live) or "{kSuccess}" (history; [] when no rows);
1 "{kInitFailed}", "{kPlatformDown}", "{kPlatformRefused}";
2 "{kBadDate}" (a date not eight characters long; an eight-character
text that is no date raises the date parser's ValueError) or the store error followed by "{kFailedAtLine}".
Tip: as_frame=True for a DataFrame.
)doc";

// The live keys follow the order of kSummaryEntries in live_views.cpp, which position_summary uses
// to start each contract's entry at zero. today and yesterday add long positions and subtract
// short ones, and contracts containing "&" are skipped. {kNotLongShort} is the code-1 answer
// position_summary returns as soon as a record's direction is neither "Long" nor "Short", dropping
// the contracts summed so far.
inline constexpr const char* kDocFunReadPosition = R"doc(Positions of the account: live summary today, or daily records between two days.

start_date, end_date -- both "" (default): today's live positions from the risk-control
                        platform, summed per contract (production accounts); else
                        eight-digit days such as "20240923", inclusive
)doc" PELMORA_DOC_AS_FRAME R"doc(
Result "data": live -- {contract: {"today", "yesterday" (net long minus short),
"today_long", "yesterday_long", "today_short", "yesterday_short",
"position_profit_long", "position_profit_short", "use_margin_long", "use_margin_short"}},
combination contracts ("&") skipped; history -- one dict per row with day ("YYYY-MM-DD"),
instrument_id, direction, open_price, average_price, position, exchange_id, account_id,
market_value, vendor, product_code, product (simulation accounts: the columns of
simulate.ctp_positionstatics).
Codes: 0 "{kLiveOk}" or "{kSuccess}"; 1 "{kInitFailed}",
"{kPlatformDown}", "{kPlatformRefused}",
"{kNotLongShort}"; 2 "{kBadDate}" (a date not eight characters long; an eight-character
text that is no date raises the date parser's ValueError)
or the store error followed by "{kFailedAtLine}".
)doc";

// The live keys are those of kFundLabels plus account_id, which fund_figures fills from
// platform_user(self) and the platform's labelled fund record. The history names are
// kEquityColumns. trading_day and update_time arrive as epoch milliseconds; equity_edit divides
// them by 1000 and formats them in the machine's local time, so the same row can show a different
// day on machines in other time zones.
inline constexpr const char* kDocFunReadEquity = R"doc(Equity of the account: live fund figures today, or one balance per trading day.

start_date, end_date -- both "" (default): today's live fund figures from the risk-control
                        platform (production accounts); else eight-digit days such as
                        "20240901", inclusive
)doc" PELMORA_DOC_AS_FRAME R"doc(
Result "data": live -- {"account_id", "available", "balance", "trading_day",
"position_profit", "close_profit", "commission", "deposit", "withdraw", "pre_balance"};
history -- [{"account_id", "trading_day" ("YYYY-MM-DD"), "balance" (float),
"update_time" ("YYYY-MM-DD HH:MM:SS", the day's latest snapshot)}, ...] in the store's
order (sort by trading_day before plotting).
Codes: 0 "{kLiveOk}" or "{kEquitySuccess}" (history, also for no rows);
1 "{kInitFailed}", "{kPlatformDown}", "{kPlatformRefused}",
or the repr of a store error; 2 "{kBadDate}" (a date not eight characters long; an eight-character
text that is no date raises the date parser's ValueError).
)doc";

}  // namespace pelmora::docs
