/*
 * Registers the records functions on the extension module: row dicts from a query result, from raw
 * Native bytes or from a statement run on a client, and pandas DataFrames of the same. The
 * Native-bytes entry points wrap the bytes in a NativeAnswer and pass a zone rule that leaves
 * every date-time naive with UTC fields. Their optional results go through or_none, so a decode
 * that declines (nullopt) reaches Python as None.
 */
#include <pybind11/stl.h>

#include "bindings.h"
#include "records/build.h"
#include "records/native.h"
#include "records/native_frame.h"
#include "records/query.h"

namespace pelmora {
namespace {

records::NativeAnswer answer_of(const py::bytes& data) { return records::NativeAnswer(data, false); }

// Native bytes alone: date-times shown naive (UTC fields).
std::optional<records::TimeZoneRule> naive(py::handle, const std::string&) { return records::TimeZoneRule{}; }

// Converts an optional result for Python: an empty optional becomes None, and a present value is
// moved into a py::object, so T must convert to py::object.
template <typename T>
py::object or_none(std::optional<T> value) {
  if (!value) return py::none();
  return std::move(*value);
}

py::object native_records(const py::bytes& data, const std::vector<std::string>& text_columns) {
  records::NativeAnswer answer = answer_of(data);
  return or_none(records::native_records(answer, text_columns, py::handle(), naive));
}

// Two NativeAnswer objects over the same bytes: each table decode reads through an answer of its
// own rather than sharing one.
py::tuple native_frames(const py::bytes& data, const std::vector<std::string>& text_columns) {
  records::NativeAnswer rows = answer_of(data);
  records::NativeAnswer values = answer_of(data);
  // The rows' frame takes text_columns and no column edits ({}). The values frame takes neither
  // and shows every date-time's zone, which the naive rule here leaves unset.
  return py::make_tuple(or_none(records::native_records_frame(rows, text_columns, py::handle(), naive, {})),
                        or_none(records::native_values_frame(values, naive)));
}

}  // namespace

void bind_records(py::module_& m) {
  m.def("_history_records", &records::build, py::arg("result_set"), py::arg("column_names"),
        py::arg("text_columns") = std::vector<std::string>{},
        "Row dicts of a query result, as the pandas DataFrame -> to_json(records) -> json.loads "
        "pipeline gives them; text_columns are turned into str() first.");
  m.def("_native_records", &native_records, py::arg("data"), py::arg("text_columns") = std::vector<std::string>{},
        "The same rows from ClickHouse Native bytes; None when a column type is not decoded natively.");
  m.def("_native_frames", &native_frames, py::arg("data"), py::arg("text_columns") = std::vector<std::string>{},
        "The tables of Native bytes: (the rows' DataFrame, the result's DataFrame), each None when a column "
        "type is not decoded natively.");
  m.def(
      "_query_frame",
      [](py::handle client, const std::string& statement, const std::vector<std::string>& text_columns) {
        // No fixed names and no column edits, so the frame's column names are the result's own.
        return records::query_records_frame(client, statement, text_columns, py::handle(), {});
      },
      py::arg("client"), py::arg("statement"), py::arg("text_columns") = std::vector<std::string>{},
      "pd.DataFrame of _query_records' rows, as the history reads make it with as_frame=True.");
  m.def(
      "_values_frame",
      [](py::handle client, const std::string& statement) {
        // A nullopt from the values path becomes None, as the docstring below states.
        return or_none(records::query_values_frame(client, statement));
      },
      py::arg("client"), py::arg("statement"),
      "pd.DataFrame(result_set, columns=column_names) of a statement, from its Native columns; None when the "
      "client or a column type takes the query path.");
  m.def(
      "_query_records",
      [](py::handle client, const std::string& statement, const std::vector<std::string>& text_columns) {
        // The text_columns default is empty, so no column is turned into str() unless it is named.
        return records::query_records(client, statement, text_columns);
      },
      py::arg("client"), py::arg("statement"), py::arg("text_columns") = std::vector<std::string>{},
      "The rows of a statement run on a clickhouse-connect client, as the history reads get them.");
}

}  // namespace pelmora
