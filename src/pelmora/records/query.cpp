/*
 * Runs a statement on a ClickHouse client and turns the answer into records or a DataFrame,
 * preferring the client's Native bytes and falling back to client.query when there are none or the
 * Native decoding declines. ClientZones is handed to the decoders as their ZoneOf, so date-time
 * columns get the zone clickhouse-connect's query context picks. On the fallback path the records
 * come from build() over result_set; for a frame, each column's edit is then applied row by row
 * before pandas is called.
 */
#include "records/query.h"

#include <optional>

#include "core/python.h"
#include "records/answer.h"
#include "records/build.h"
#include "records/native.h"
#include "records/native_frame.h"

namespace pelmora::records {
namespace {

// clickhouse-connect's own choice of zone for a date-time column of this
// statement: the column's, the query's, the server's or the local one, as
// its query context decides.
class ClientZones {
 public:
  ClientZones(py::handle client, const std::string& statement) : client_(client), statement_(statement) {}

  // The query context and tzutil are fetched once, on the first date-time column, and reused; a
  // client without create_query_context declines, which sends the caller to the query path.
  std::optional<TimeZoneRule> operator()(py::handle name, const std::string& type_zone) {
    if (!context_) {
      py::object make = optional_attr(client_, "create_query_context");
      if (!make) return std::nullopt;
      context_ = make(py::arg("query") = statement_);
      tzutil_ = module_attr("clickhouse_connect").attr("driver").attr("tzutil");
    }
    // start_column must come before active_tz so the context resolves the zone for this column.
    context_.attr("start_column")(name);
    py::object declared = type_zone.empty() ? py::none() : tzutil_.attr("resolve_zone")(type_zone);
    py::object active = context_.attr("active_tz")(declared);
    TimeZoneRule rule;
    // No active zone gives the default rule, so the column is read naive.
    if (active.is_none()) return rule;
    rule.utc_equivalent = py::bool_(tzutil_.attr("is_utc_timezone")(active));
    rule.zone = std::move(active);
    return rule;
  }

 private:
  py::handle client_;
  // A reference to the caller's statement, so a ClientZones must not outlive it.
  const std::string& statement_;
  py::object context_, tzutil_;
};

std::optional<py::list> from_native(py::handle client, const std::string& statement,
                                    const std::vector<std::string>& text_columns, py::handle fixed_names) {
  NativeAnswer answer = native_answer(client, statement);
  if (!answer) return std::nullopt;
  ClientZones zones(client, statement);
  return native_records(answer, text_columns, fixed_names, std::ref(zones));
}

// The query path's records, and the names they carry.
struct QueriedRows {
  py::list rows;
  py::object names;
};
QueriedRows rows_by_query(py::handle client, const std::string& statement,
                          const std::vector<std::string>& text_columns, py::handle fixed_names) {
  py::object found = client.attr("query")(statement);
  py::object result_set = found.attr("result_set");
  // No rows gives null names, which query_records_frame takes as nothing to edit, ending in
  // pd.DataFrame([]).
  if (py::len(result_set) == 0) return {py::list(), py::object()};
  // Fixed names take the place of column_names, so edits are looked up and rows keyed by them.
  py::object names = fixed_names ? borrowed(fixed_names.ptr()) : found.attr("column_names");
  return {build(result_set, names, text_columns), names};
}

}  // namespace

py::list query_records(py::handle client, const std::string& statement, const std::vector<std::string>& text_columns,
                       py::handle fixed_names) {
  if (std::optional<py::list> rows = from_native(client, statement, text_columns, fixed_names)) return *rows;
  return rows_by_query(client, statement, text_columns, fixed_names).rows;
}


py::object query_records_frame(py::handle client, const std::string& statement,
                               const std::vector<std::string>& text_columns, py::handle fixed_names,
                               const ColumnEdits& edits) {
  if (NativeAnswer answer = native_answer(client, statement)) {
    ClientZones zones(client, statement);
    if (std::optional<py::object> frame = native_records_frame(answer, text_columns, fixed_names, std::ref(zones), edits)) {
      return *frame;
    }
  }
  // The rows' own path: the same records, edited, then the table of them.
  QueriedRows found = rows_by_query(client, statement, text_columns, fixed_names);
  if (found.names) {
    for (py::handle name : found.names) {
      const ValueEdit edit = edit_of(edits, name);
      if (!edit) continue;
      // Rows are indexed by column name, so each edit rewrites that column's value in every row in
      // place.
      for (py::handle row : found.rows) row[name] = edit(row[name]);
    }
  }
  return module_attr("pd").attr("DataFrame")(found.rows);
}

std::optional<py::object> query_values_frame(py::handle client, const std::string& statement) {
  NativeAnswer answer = native_answer(client, statement);
  if (!answer) return std::nullopt;
  ClientZones zones(client, statement);
  // No fallback here: nullopt goes back to the caller, whether the client gave no Native bytes or
  // a column type declined.
  return native_values_frame(answer, std::ref(zones));
}

}  // namespace pelmora::records
