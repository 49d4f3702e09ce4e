// Help texts of the signal upload, replication, read and delete. A member's signature line is made
// where it is registered, from the same arguments (core/help_text.h).
#pragma once
#include "reads/help.h"

namespace pelmora::docs {

// Help text of fun_replicate_save. The account_id column is overwritten only after the lock is
// taken, so a busy return leaves tmp_mat unchanged; within an upload, tmp_mat is the main side's
// accepted rows, and the snapshot kept as update_df was made before this call. The copy's
// soft-delete sets delete_tag 2 without touching update_time, and its hash is written whether or
// not the upload used Redis.
inline constexpr const char* kDocFunReplicateSave = R"doc(Repeat an accepted signal upload for the copy account (called by fun_update_signal).

tmp_mat            -- the accepted signal rows (DataFrame with the 13 signal-table columns);
                      its account_id column is overwritten with copy_account_id in place
continuous_holding -- the main upload's continuous-holding flag

Without a copy account (if_copy False) does nothing. Otherwise writes the copy account's
fields of the day's signal hash in the central cache, retires the copy account's live rows
of the day (unless continuous_holding) and inserts the rows for it, under the copy account's
write lock (the calling upload's). Returns 0, or 1 with nothing written when another writer
held the copy account for 5 s; store errors propagate.
)doc";

// Help text of fun_update_signal. The code checks, in order: missing columns, duplicate day and
// contract pairs, empty input, several days, the day's form, the row count, unwritable cells, a
// repeat, the INSERT size, and then the lock. Because the repeat check comes before the lock, a
// repeat gets code 0 even while another writer holds the account. The size bound applies to the
// larger of the two accounts' INSERTs, which differ only in each row's account_id literal.
inline constexpr const char* kDocFunUpdateSignal = R"doc(Publish the account's target positions for one trading day.

input_data         -- DataFrame (or dict of columns / list of row dicts) with the columns
                      trading_day, contract, position (>= 0), direction ("L"/"S"),
                      order_typ ("call_auction", "intraday_trading", "before_close"), and
                      optionally signal_date (default ""), trade_time ("D", "N", "";
                      default "") and feature (0 or 1; default 0). Extra columns are dropped.
                      All rows must share one trading_day; one row per contract.
use_redis          -- False: write the signal table only; True: also write the day's signal
                      hash in the account's cache (fields "<account_id>_<contract>")
continuous_holding -- False: the upload replaces the account's live signals of the day;
                      True: it adds to them (feature is stored as 20/21)
simple             -- accepted, not used

Rows with values outside the accepted sets are dropped silently; the message tells how many
were kept. The same upload sent twice by one object is answered without writing. When the
account has a copy account, the upload is repeated for it. Each account's rows go to the
store as one INSERT, kept whole or not at all. Writers of one account (uploads, deletes, status
switches, from any object or process) take turns through a lock in the central cache, held
for as long as the write runs; while that cache does not answer, the upload goes on without it.

Result: {"code": 0, "msg": "{kSignalCounts}"} (or "{kSignalRepeat}" for a repeat);
code 1 "{kInitFailed}", "{kWriteBusy}" (another writer held the
account for 5 s); code 2 for rejected input, before anything is written:
"{kMissingColumn}", "{kDuplicateRows}", "{kEmptyInput}",
"{kManyDays}", "{kDayRefused}"
(the day must be eight digits), "{kUnwritable}" (a value no column holds: a container or other
object, an integer, or a float in an integer column, outside 64 bits, a missing text),
"{kTooManyRows}" (<limit> is {kMaxUploadRows}), "{kTooManyBytes}" (<limit> is
{kMaxUploadBytes}: an INSERT over the store's bound on one request).
Store errors propagate.
)doc";

// Help text of fun_delete_signal. A None contract becomes [], and only an exact list passes, so a
// list subclass is refused; trade_time is not checked. Rows are counted first and marked only when
// the count is above 0, and only then is update_df reset to an empty DataFrame, so a delete that
// marks nothing leaves the repeat check as it was.
inline constexpr const char* kDocFunDeleteSignal = R"doc(Delete the account's live signals of one day, order type and trade time.

trading_day -- the day, e.g. "20240927" (required in practice: "" is rejected)
order_typ   -- "call_auction", "intraday_trading" or "before_close" ("" is rejected)
trade_time  -- "D", "N" or "" (default ""; "" selects the rows stored with an empty trade time)
contract    -- list of contract codes to restrict the deletion to; None or [] for all

Rows are marked deleted (delete_tag 1) with your user id and the time, never removed; the
Redis signal hash is not touched. Unlike an upload, a delete is not repeated on the copy
account: delete its rows through an object of the copy account. Takes turns with the account's
other writers, as the upload does. A delete that marked rows makes the object's next upload
write even when its table is the last one uploaded.

Result: {"code": 0, "msg": "{kSignalDeleted}"} (count may be 0); code 1 "{kInitFailed}", or
"{kWriteBusy}" with nothing marked (another writer held the account for 5 s);
code 2 "{kFieldsRejected}" for an empty day or order type, or a
contract argument that is not a list. Store errors propagate.
)doc";

// Help text of fun_read_signal; PELMORA_DOC_AS_FRAME is spliced between its two raw strings. Only
// the dates' lengths are checked, and they go into the query as text and are compared as strings.
// The clean form keeps, per day and contract, the live row with the latest update_time; the other
// form also returns rows with delete_tag 2, the ones a later upload replaced.
inline constexpr const char* kDocFunReadSignal = R"doc(Read the account's signals between two trading days (inclusive).

start_date, end_date -- eight-character days, e.g. "20240923"
clean                -- True (default): the current signal per day and contract;
                        False: every live row and every row replaced by a later upload
                        (deleted rows are never returned)
)doc" PELMORA_DOC_AS_FRAME R"doc(
Result: {"code": 0, "msg": "{kSuccess}", "data": [row, ...]}, each row a dict with trading_day,
account_id, contract, position, direction, signal_date, create_time, trade_time, user_id;
code 1 "{kInitFailed}"; code 2 "{kFieldsRejected}" when a date is not
eight characters long. Tip: as_frame=True for a DataFrame.
)doc";

}  // namespace pelmora::docs
