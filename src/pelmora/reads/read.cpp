// The one read mechanism: initialisation check, live or history, the date
// check, the query and the rows; read_kinds.cpp holds what differs.
#include <string>

#include "core/clock.h"
#include "core/guard.h"
#include "core/python.h"
#include "core/result.h"
#include "core/statement.h"
#include "core/stores.h"
#include "reads/read_kinds.h"
#include "reads/reads.h"

namespace pelmora::reads {

namespace {


// Production is decided by the first element of account_id alone: it must equal the one-character
// str "8", so an id starting with any other character, or whose first element is not a str, counts
// as simulation.
bool is_production(py::handle self) {
  py::object first = self.attr("account_id")[py::int_(0)];
  return first.equal(py::str("8"));
}

// Answers code 1 without querying when the platform is not connected, and code 1 again when the
// snapshot's success key is false; otherwise the kind's live_view shapes the snapshot's data.
py::dict live(py::handle self, const ReadKind& kind, bool as_frame) {
  if (!py::bool_(self.attr("risk_platform_connected")())) return result(1, kPlatformDown);
  // The platform is asked with the first eight characters of the account id, and the kind's
  // live_option picks which part of the snapshot comes back.
  py::object snapshot = module_attr("query_trader_all_info")(
      stores::risk_platform_host(), py::str(stores::kRiskPlatformPort.data(), stores::kRiskPlatformPort.size()),
      platform_user(self), stores::kRiskPlatformPassword, py::str(kind.live_option.data(), kind.live_option.size()));
  if (!py::bool_(snapshot[py::str("登录成功")])) return result(1, kPlatformRefused);
  py::dict answer = kind.live_view(self, snapshot[py::str("data")]);
  // Failures answer as they do without a table.
  if (as_frame && py::int_(answer["code"]).cast<int>() == 0) answer["data"] = kind.live_table(answer["data"]);
  return answer;
}

py::dict history(py::handle self, const ReadKind& kind, const std::string& start,
                 const std::string& end, bool as_frame) {
  // Each PELMORA_STEP records its line into at, so the failure handler below can name the step
  // that raised.
  StepLine at;
  return guarded(
      [&]() -> py::dict {
        const bool production = PELMORA_STEP(at, is_production(self));
        std::string_view tmpl = production ? kind.production_query : kind.simulation_query;
        // Only kOrderRead has an empty simulation template, so order history for a simulation
        // account answers code 2 without running a query.
        if (tmpl.empty()) return result(2, kNoSimulationOrders);

        const std::string account = PELMORA_STEP(at, text_of(self.attr("account_id")));
        // The eight-character form fills only {account8}, which appears only in the equity query's
        // production half.
        const std::string account8 = PELMORA_STEP(at, text_of(platform_user(self)));
        Statement q;
        q.fill(tmpl, {{"start", start}, {"end", end}, {"account", account}, {"account8", account8}});

        // No rows give an empty list (or table), whatever the columns are. One
        // step for both forms: a failure names the same line either way.
        py::object data =
            PELMORA_STEP(at, as_frame ? kind.frame(self.attr("client"), q.str(), kind.text_columns)
                                      : py::object(kind.rows(self.attr("client"), q.str(), kind.text_columns)));
        return result(0, kind.success_msg, data);
      },
      [&](py::str msg) {
        // With failure_line_no set, the message gains kFailedAtLine naming the last recorded step;
        // equity reads keep the bare message and their own failure code.
        if (kind.failure_line_no) msg = py::str(std::string(msg) + filled(kFailedAtLine, {{"n", std::to_string(at.line)}}));
        return result(kind.failure_code, msg);
      });
}

// Order matters: the initialisation check comes first, then two empty dates on a production
// account go live. Anything else must be two eight-character dates, so two empty dates on a
// simulation account fail the length check (0 != 8) and answer code 2.
py::dict read(py::handle self, const ReadKind& kind, py::handle start_date, py::handle end_date, bool as_frame) {
  if (!usable(self)) return init_failed();
  if (py::len(start_date) + py::len(end_date) == 0 && is_production(self)) return live(self, kind, as_frame);
  if (py::len(start_date) != 8 || py::len(end_date) != 8) return result(2, kBadDate);
  // Not guarded: a well-sized text that is no date raises to the caller.
  const std::string start = iso_date(start_date);
  const std::string end = iso_date(end_date);
  return history(self, kind, start, end, as_frame);
}

}  // namespace

py::object platform_user(py::handle self) {
  return self.attr("account_id")[py::slice(0, 8, 1)];
}

// The four entry points differ only in the ReadKind they pass.
py::dict fun_read_position(py::object self, py::object start_date, py::object end_date, bool as_frame) {
  return read(self, kPositionRead, start_date, end_date, as_frame);
}
py::dict fun_read_order(py::object self, py::object start_date, py::object end_date, bool as_frame) {
  return read(self, kOrderRead, start_date, end_date, as_frame);
}
py::dict fun_read_deal(py::object self, py::object start_date, py::object end_date, bool as_frame) {
  return read(self, kDealRead, start_date, end_date, as_frame);
}
py::dict fun_read_equity(py::object self, py::object start_date, py::object end_date, bool as_frame) {
  return read(self, kEquityRead, start_date, end_date, as_frame);
}

}  // namespace pelmora::reads
