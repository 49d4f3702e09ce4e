// Module Pelmora: import-time behaviour and the public surface, in the order
// the class defines its members. The members themselves live in one source
// area per subsystem.
#include <pybind11/pybind11.h>

#include <tuple>
#include <utility>

#include "account/account.h"
#include "account/help.h"
#include "bindings.h"
#include "caches/caches.h"
#include "caches/help.h"
#include "core/help_text.h"
#include "core/python.h"
#include "execution/execution.h"
#include "execution/help.h"
#include "help.h"
#include "pelmora_endpoints.h"
#include "reads/help.h"
#include "reads/reads.h"
#include "research/help.h"
#include "research/research.h"
#include "signals/help.h"
#include "signals/signals.h"
#include "status/help.h"
#include "status/status.h"

namespace py = pybind11;
using namespace pybind11::literals;
using pelmora::account::Account;
using pelmora::account::TimeoutRunner;

namespace {

// Each library is bound as an attribute of the extension module, under the name the other sources
// look up, such as module_attr("pd") and module_attr("json"). A failed import raises out of the
// module initialiser, so importing Pelmora fails when any of these libraries is absent.
void import_python_modules(py::module_& m) {
  m.attr("clickhouse_connect") = py::module_::import("clickhouse_connect");
  m.attr("datetime") = py::module_::import("datetime");
  m.attr("pd") = py::module_::import("pandas");
  m.attr("json") = py::module_::import("json");
  m.attr("redis") = py::module_::import("redis");
  m.attr("types") = py::module_::import("types");
  m.attr("warnings") = py::module_::import("warnings");
  m.attr("pymysql") = py::module_::import("pymysql");
  m.attr("os") = py::module_::import("os");
}

// from .Stravenor import *
void import_snapshot_module(py::module_& m) {
  // Worked case: a module named "pelmora.Pelmora" has its last dot at position 7, giving the
  // sibling "pelmora.Stravenor". A top-level "Pelmora" has no dot, so plain "Stravenor" is
  // imported.
  std::string name = py::str(m.attr("__name__"));
  auto dot = name.rfind('.');
  std::string sibling = dot == std::string::npos ? "Stravenor" : name.substr(0, dot) + ".Stravenor";
  py::module_ strav = py::module_::import(sibling.c_str());
  py::object names;
  // When Stravenor defines __all__, that list alone decides the names copied, including any that
  // begin with an underscore.
  if (py::hasattr(strav, "__all__")) {
    names = strav.attr("__all__");
  } else {
    py::list pub;
    for (py::handle key : strav.attr("__dict__")) {
      std::string k = py::str(key);
      // Names starting with an underscore are skipped. The empty check keeps k[0] from reading
      // into an empty name.
      if (!k.empty() && k[0] != '_') pub.append(key);
    }
    names = pub;
  }
  // Copied names replace attributes set earlier, such as the libraries bound above. Anything of
  // the same name defined later in the initialiser, such as the constants or the Pelmora class,
  // replaces them in turn.
  for (py::handle key : names) m.attr(key) = strav.attr(key);
}

// The values come from PELMORA_* macros defined at compile time. The keys of PROD_REDIS_HOSTS are
// the env spellings that the class text names as production.
void define_constants(py::module_& m) {
  m.attr("CENTRAL_HOST") = PELMORA_CENTRAL_HOST;
  py::dict prod;
  prod["prod"] = PELMORA_PROD_REDIS_HOST_PROD;
  prod["prod67"] = PELMORA_PROD_REDIS_HOST_PROD67;
  prod["prod65"] = PELMORA_PROD_REDIS_HOST_PROD65;
  m.attr("PROD_REDIS_HOSTS") = prod;
  m.attr("RISK_PLATFORM_HOST") = PELMORA_RISK_PLATFORM_HOST;
}

// Registers a member with its help text: the signature line made from the
// same argument objects that register it, then the area's text. The line is
// what inspect.signature() and help() read, so it cannot drift from the
// arguments; pybind11's own signature lines are off where this is used.
template <typename Cls, typename F, typename... Args>
void method(Cls& cls, const char* name, F&& f, const char* body, const Args&... args) {
  // The same args pack goes both to cls.def, where pybind11 takes the names and defaults, and to
  // help_text. The documented signature and the accepted one therefore come from one list.
  cls.def(name, std::forward<F>(f), args..., pelmora::help_text(name, true, body, args...).c_str());
}
// Same as method, except it registers with def_static and passes false as help_text's second
// argument, for members that take no self.
template <typename Cls, typename F, typename... Args>
void static_method(Cls& cls, const char* name, F&& f, const char* body, const Args&... args) {
  cls.def_static(name, std::forward<F>(f), args..., pelmora::help_text(name, false, body, args...).c_str());
}

void define_my_class(py::module_& m) {
  namespace account = pelmora::account;
  namespace docs = pelmora::docs;
  // py::options restores pybind11's previous settings when it goes out of scope. The automatic
  // signature lines are therefore off only while this class is being defined.
  py::options options;
  options.disable_function_signatures();
  // py::dynamic_attr gives instances a __dict__, so Python code can set attributes on a MyClass
  // object that TimeoutRunner does not declare.
  py::class_<TimeoutRunner> cls(m, "MyClass", py::dynamic_attr(), pelmora::with_messages(docs::kDocMyClass).c_str());
  cls.def(py::init<>(), pelmora::help_text("__init__", true, docs::kDocMyClassInit).c_str());
  method(cls, "my_task", &account::my_task, docs::kDocMyTask);
  method(cls, "run_with_timeout", &account::run_with_timeout, docs::kDocRunWithTimeout);
}

void define_pelmora(py::module_& m) {
  namespace account = pelmora::account;
  namespace reads = pelmora::reads;
  namespace research = pelmora::research;
  namespace signals = pelmora::signals;
  namespace execution = pelmora::execution;
  namespace caches = pelmora::caches;
  namespace status = pelmora::status;
  namespace docs = pelmora::docs;
  py::options options;
  options.disable_function_signatures();
  // Without py::dynamic_attr, setting an undeclared attribute on an instance raises
  // AttributeError. The constructor below, which sets its attributes through self, would then
  // fail.
  py::class_<Account> cls(m, "Pelmora", py::dynamic_attr(), pelmora::with_messages(docs::kDocPelmoraClass).c_str());

  // The holder is made by the plain initialiser; the real constructor then
  // sets the attributes through self, so subclasses and callers see ordinary
  // instance attributes.
  cls.def(py::init<>());
  // The generated initialiser is read before __init__ is replaced. The lambda keeps it and calls
  // it to build the C++ Account inside self.
  py::object make_holder = cls.attr("__init__");
  // std::apply below unpacks this one tuple of argument objects into both the cpp_function and
  // help_text, so the signature and its help text cannot disagree. env defaults to "test".
  const auto init_args = std::make_tuple("account_id"_a, "acquire_key"_a, "user_id"_a, "env"_a = "test");
  std::apply(
      [&](const auto&... args) {
        cls.attr("__init__") = py::cpp_function(
            [make_holder](py::object self, py::object account_id, py::object acquire_key, py::object user_id,
                          py::object env) {
              // This runs first so that the C++ holder exists before construct works on the same
              // self.
              make_holder(self);
              account::construct(self, account_id, acquire_key, user_id, env);
            },
            py::name("__init__"), py::is_method(cls), args...,
            pelmora::help_text("__init__", true, docs::kDocInit, args...).c_str());
      },
      init_args);

  static_method(cls, "unix_to_datetime", &account::unix_to_datetime, docs::kDocUnixToDatetime, "unix_timestamp"_a);
  method(cls, "fun_clickhouse_connect", &account::fun_clickhouse_connect, docs::kDocFunClickhouseConnect);
  method(cls, "fun_login", &account::fun_login, docs::kDocFunLogin);
  method(cls, "fun_check_replicate", &account::fun_check_replicate, docs::kDocFunCheckReplicate);
  method(cls, "fun_replicate_save", &signals::fun_replicate_save, docs::kDocFunReplicateSave, "tmp_mat"_a,
         "continuous_holding"_a);
  method(cls, "contract_format", &account::contract_format, docs::kDocContractFormat);
  method(cls, "risk_platform_connected", &account::risk_platform_connected, docs::kDocRiskPlatformConnected);
  method(cls, "fun_update_signal", &signals::fun_update_signal, docs::kDocFunUpdateSignal, "input_data"_a,
         "use_redis"_a = false, "continuous_holding"_a = false, "simple"_a = false);
  method(cls, "fun_delete_signal", &signals::fun_delete_signal, docs::kDocFunDeleteSignal, "trading_day"_a = "",
         "order_typ"_a = "", "trade_time"_a = "", "contract"_a = py::none());
  // Unlike the other reads, start_date and end_date have no defaults here. In every read,
  // py::kw_only makes as_frame keyword-only, matching the shared as_frame text in reads/help.h.
  method(cls, "fun_read_signal", &signals::fun_read_signal, docs::kDocFunReadSignal, "start_date"_a, "end_date"_a,
         "clean"_a = true, py::kw_only(), "as_frame"_a = false);
  method(cls, "fun_read_order", &reads::fun_read_order, docs::kDocFunReadOrder, "start_date"_a = "",
         "end_date"_a = "", py::kw_only(), "as_frame"_a = false);
  method(cls, "fun_read_deal", &reads::fun_read_deal, docs::kDocFunReadDeal, "start_date"_a = "", "end_date"_a = "",
         py::kw_only(), "as_frame"_a = false);
  method(cls, "fun_read_position", &reads::fun_read_position, docs::kDocFunReadPosition, "start_date"_a = "",
         "end_date"_a = "", py::kw_only(), "as_frame"_a = false);
  method(cls, "fun_update_sts", &status::fun_update_sts, docs::kDocFunUpdateSts, "trade_flag"_a = true);
  method(cls, "fun_redis_position", &caches::fun_redis_position, docs::kDocFunRedisPosition);
  method(cls, "fun_read_equity", &reads::fun_read_equity, docs::kDocFunReadEquity, "start_date"_a = "",
         "end_date"_a = "", py::kw_only(), "as_frame"_a = false);
  method(cls, "fun_update_TWAP_info", &execution::fun_update_TWAP_info, docs::kDocFunUpdateTwapInfo, "input_data"_a);
  method(cls, "fun_last_trade", &caches::fun_last_trade, docs::kDocFunLastTrade);
  method(cls, "fun_margin_used", &caches::fun_margin_used, docs::kDocFunMarginUsed);
  method(cls, "fun_read_info", &execution::fun_read_info, docs::kDocFunReadInfo, "info"_a = "单笔最小开仓量");
  method(cls, "fun_read_split_doc", &execution::fun_read_split_doc, docs::kDocFunReadSplitDoc);
  method(cls, "fun_search_split_mode", &execution::fun_search_split_mode, docs::kDocFunSearchSplitMode,
         "mode"_a = "current");
  method(cls, "fun_back_to_default_split_mode", &execution::fun_back_to_default_split_mode,
         docs::kDocFunBackToDefaultSplitMode);
  method(cls, "fun_set_split_mode", &execution::fun_set_split_mode, docs::kDocFunSetSplitMode, "mode"_a = "",
         "effective_hour"_a = -1);
  method(cls, "fun_redis_deal", &caches::fun_redis_deal, docs::kDocFunRedisDeal, "dte"_a);
  // factors_value, mysql_248 and factors_value_vesk are registered static. They can be called on
  // the class itself without constructing an account object.
  static_method(cls, "factors_value", &research::factors_value, docs::kDocFactorsValue, "typ"_a = "",
                "start_date"_a = "", "end_date"_a = "");
  static_method(cls, "mysql_248", &account::mysql_248, docs::kDocMysql248, "sql"_a);
  method(cls, "post_trade_analysis", &research::post_trade_analysis, docs::kDocPostTradeAnalysis, "start_date"_a,
         "end_date"_a, "typ"_a = "commodity");
  static_method(cls, "factors_value_vesk", &research::factors_value_vesk, docs::kDocFactorsValueVesk, "typ"_a = "",
                "start_date"_a = "", "end_date"_a = "");
}

// The helpers tests and benchmarks call, kept off the public module in its
// private submodule `_testing`, importable by name as well.
void define_testing(py::module_& m) {
  // def_submodule only attaches _testing as an attribute of the parent module; each bind_* call
  // then adds its helpers to it.
  py::module_ testing = m.def_submodule("_testing", "Helpers for the tests and benchmarks; not part of the API.");
  pelmora::bind_records(testing);
  pelmora::bind_statements(testing);
  pelmora::bind_python_literal(testing);
  pelmora::bind_guard(testing);
  pelmora::bind_messages(testing);
  pelmora::bind_write_lock(testing);
  // Entering the submodule in sys.modules under its full dotted name lets an import statement find
  // it. Without this entry, it is reachable only as an attribute of the parent module.
  py::module_::import("sys").attr("modules")[testing.attr("__name__")] = testing;
}

}  // namespace

// Order matters here. The warnings filter uses the warnings module bound by import_python_modules.
// The constants and classes are defined after import_snapshot_module so their names take
// precedence over Stravenor's.
PYBIND11_MODULE(Pelmora, m) {
  pelmora::set_module(m);
  m.doc() = pelmora::with_messages(pelmora::docs::kDocPelmoraModule);
  m.attr("__version__") = PELMORA_VERSION;
  import_python_modules(m);
  import_snapshot_module(m);
  // filterwarnings("ignore") with no category or module argument silences every warning in the
  // whole interpreter, not only those raised by this module.
  m.attr("warnings").attr("filterwarnings")("ignore");
  m.attr("socket") = py::module_::import("socket");
  define_constants(m);
  define_my_class(m);
  define_pelmora(m);
  define_testing(m);
}
