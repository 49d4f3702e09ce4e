// Rows of a history query, as the reads return them.
#include <array>

#include "core/clock.h"
#include "core/python.h"
#include "reads/read_kinds.h"
#include "records/query.h"

namespace pelmora::reads {

namespace {

constexpr std::array<const char*, 4> kEquityColumns = {"account_id", "trading_day", "balance",
                                                       "update_time"};

py::tuple equity_names() {
  py::tuple names(kEquityColumns.size());
  for (size_t i = 0; i < kEquityColumns.size(); ++i) names[i] = py::str(kEquityColumns[i]);
  return names;
}

// The day and the snapshot time come out of the encoding as epoch
// milliseconds and are shown in the machine's local time.
records::ValueEdit equity_edit(const std::string& column) {
  const char* fmt = column == "trading_day" ? "%Y-%m-%d" : column == "update_time" ? "%Y-%m-%d %H:%M:%S" : nullptr;
  if (fmt == nullptr) return {};
  return [fmt](py::handle millis) -> py::object { return local_time_text(millis / py::int_(1000), fmt); };
}

// A result without rows comes without a Native block, so without its column
// names; the same statement in JSON carries them in its "meta" (one more
// query, only then). A client without raw_query has no way to them.
py::object table_or_named_empty(py::object table, py::handle client, const std::string& statement) {
  using namespace pybind11::literals;
  if (py::len(table.attr("columns")) != 0 || !py::hasattr(client, "raw_query")) return table;
  py::object answer = client.attr("raw_query")(statement, "fmt"_a = "JSONCompact");
  py::object meta = module_attr("json").attr("loads")(answer)["meta"];
  py::list names;
  for (py::handle column : meta) names.append(column["name"]);
  return empty_table(names);
}

}  // namespace

py::list history_rows(py::handle client, const std::string& statement, const std::vector<std::string>& text_columns) {
  return records::query_records(client, statement, text_columns);
}

py::object history_frame(py::handle client, const std::string& statement,
                         const std::vector<std::string>& text_columns) {
  return table_or_named_empty(records::query_records_frame(client, statement, text_columns, py::handle(), {}),
                              client, statement);
}

// Fixed column names; the two times shown as local texts.
py::list equity_rows(py::handle client, const std::string& statement, const std::vector<std::string>&) {
  py::tuple names = equity_names();
  py::list rows = records::query_records(client, statement, {}, names);
  for (const char* column : {"trading_day", "update_time"}) {
    const records::ValueEdit edit = equity_edit(column);
    const py::str key(column);
    for (py::handle row : rows) row[key] = edit(row[key]);
  }
  return rows;
}

py::object equity_frame(py::handle client, const std::string& statement, const std::vector<std::string>&) {
  py::object table = records::query_records_frame(client, statement, {}, equity_names(), equity_edit);
  return py::len(table.attr("columns")) == 0 ? empty_table(equity_names()) : table;
}

}  // namespace pelmora::reads
