/*
 * Opens the account object's ClickHouse client, checks the account and its access key against the
 * account register, and looks up the account's copy account. Each function reads and writes
 * attributes of the Python object passed as self. fun_clickhouse_connect sets client, and
 * fun_login and fun_check_replicate query it, so the connection must be made first. Each query is
 * built by filling the {now}, {account} and {key} markers of a constant template.
 */
#include "account/account.h"
#include "core/clock.h"
#include "core/guard.h"
#include "core/python.h"
#include "core/result.h"
#include "core/statement.h"
#include "core/stores.h"

namespace pelmora::account {

namespace {
// Stored in connect_tag or login when connecting or logging in fails; a successful connection
// stores 0.
constexpr int kFailed = 4003;

constexpr std::string_view kLoginQuery =
    " select count(*) n from factors.t_account_info where '{now}' >= zip_begindate and '{now}' < "
    "zip_enddate and account_id = '{account}' and acquire_info_key = '{key}' ";
constexpr std::string_view kCopyAccountQuery =
    " select copy_account_id from factors.t_assetacc_match where account_id = '{account}' and "
    "is_valid = 1 ";

const StatementTemplates kLoginTemplates{{"login", kLoginQuery}, {"copy_account", kCopyAccountQuery}};
}  // namespace

py::object fun_clickhouse_connect(py::object self) {
  // When opening the client fails, the second part sets connect_tag to the failure code and prints
  // the error instead of raising.
  guarded(
      [&] {
        py::object client = stores::open_clickhouse();
        self.attr("client") = client;
        self.attr("connect_tag") = 0;
        py::print(result(0, kConnected));
      },
      [&](const py::str& msg) {
        self.attr("connect_tag") = kFailed;
        py::print(result(kFailed, msg));
      });
  return py::none();
}

py::object fun_login(py::object self) {
  const std::string now = now_text("%Y-%m-%d %H:%M:%S");
  const std::string account = text_of(self.attr("account_id"));
  const std::string key = text_of(self.attr("acquire_key"));
  Statement q;
  q.fill(kLoginQuery, {{"now", now}, {"account", account}, {"key", key}});
  py::object found = self.attr("client").attr("query")(q.str());

  // The ping comes after the store query, so a false answer returns 0 before the count is looked
  // at, and login is left unchanged.
  if (!py::bool_(self.attr("redis_conn").attr("ping")())) {
    py::print(kCachePingFailed);
    return py::int_(0);
  }
  // count(*) always yields one row with one column, so [0][0] is the number of register rows valid
  // now; zero refuses the login.
  py::object count = found.attr("result_set")[py::int_(0)][py::int_(0)];
  if (count > py::int_(0)) {
    py::print(kLoginOk);
  } else {
    self.attr("login") = kFailed;
    py::print(kLoginRefused);
  }
  return py::none();
}

py::object fun_check_replicate(py::object self) {
  const std::string account = text_of(self.attr("account_id"));
  Statement q;
  q.fill(kCopyAccountQuery, {{"account", account}});
  py::object rows = self.attr("client").attr("query")(q.str()).attr("result_set");
  // Without a valid pairing, copy_account_id and if_copy keep whatever values they had.
  if (py::len(rows) > 0) {
    self.attr("copy_account_id") = rows[py::int_(0)][py::int_(0)];
    self.attr("if_copy") = true;
  }
  return py::none();
}

}  // namespace pelmora::account
