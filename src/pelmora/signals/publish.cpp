/*
 * Writes an accepted upload for one account side in three steps. When asked, it first writes the
 * day's signal hash through that side's cache connection. Then, unless holding is continuous, it
 * marks the account's live rows of the day with delete_tag 2. Last, it sends one INSERT of every
 * row. kMainSide and kCopySide choose the account attribute, the cache attribute and the
 * soft-delete template, so one publish serves both accounts.
 */
#include "signals/publish.h"

#include <string>

#include "core/statement.h"
#include "signals/signal_hash.h"

namespace pelmora::signals {

namespace {
using namespace pybind11::literals;

constexpr std::string_view kInsertOpening = "INSERT into factors.t_order_dtl (";
constexpr std::string_view kInsertClosing = ");";
constexpr std::string_view kReplace =
    "ALTER TABLE factors.t_order_dtl UPDATE delete_tag = 2 , update_time = '{time}' WHERE "
    "trading_day='{day}' and account_id == '{account}' and delete_tag is null";
// With no {time} placeholder, the copy account's replaced rows keep their update_time, and the
// time passed in is never written.
constexpr std::string_view kReplaceCopy =
    "ALTER TABLE factors.t_order_dtl UPDATE delete_tag = 2 WHERE trading_day='{day}' and account_id "
    "== '{account}' and delete_tag is null";

const StatementTemplates kSignalPublishTemplates{
    {"signal_insert", kInsertOpening},
    {"signal_replace", kReplace},
    {"signal_replace_copy", kReplaceCopy},
};

void replace_live_rows(py::handle client, const Side& side, py::handle day, py::handle account,
                       std::string_view time) {
  const std::string day_text = text_of(day);
  const std::string account_text = text_of(account);
  Statement s;
  s.fill(side.replace, {{"time", time}, {"day", day_text}, {"account", account_text}});
  client.attr("command")(s.str());
}

// The largest trading_day of the rows (Python's ValueError for none).
py::object trading_day_of(py::handle rows) {
  // The upload has already checked that all rows share one day, so the maximum is that day.
  return py::module_::import("builtins").attr("max")(rows[py::str("trading_day")]);
}

}  // namespace

std::string insert_text(py::handle rows) {
  Statement s;
  s.insert_rows(kInsertOpening, rows.attr("columns"),
                rows.attr("itertuples")("index"_a = false, "name"_a = py::none()), kInsertClosing);
  return s.text();
}

const Side kMainSide{"account_id", "redis_conn", kReplace};
const Side kCopySide{"copy_account_id", "copy_redis_conn", kReplaceCopy};

void publish(py::handle self, py::handle rows, const Side& side, bool write_hash, bool continuous,
             std::string_view time, const std::string* insert) {
  py::object day = trading_day_of(rows);
  py::object account = self.attr(side.account_attr);
  if (write_hash) {
    hash::write(self.attr(side.cache_attr), day, hash::records_of(rows), text_of(account), continuous);
  }
  py::object client = self.attr("client");
  // Sent before the inserts: the store applies it to the rows that exist now.
  if (!continuous) replace_live_rows(client, side, day, account, time);
  // Reuses the text the upload built beforehand; the copy side passes none and builds it here,
  // after its account_id column was overwritten.
  client.attr("command")(py::str(insert ? *insert : insert_text(rows)));
}

}  // namespace pelmora::signals
