/*
 * Decodes a Native result into a table and builds row dicts from it one column at a time. decode
 * reads the table, resolves the column names and which of them are text columns, and checks the
 * names. record_column turns one column's values into record cells through a CellWriter set for
 * its inferred type. native_records builds every column this way, dropping each column's decoded
 * bytes once its cells exist, then assembles the dicts row by row.
 */
#include "records/native.h"

#include <algorithm>

#include "records/cells.h"
#include "records/column_type.h"
#include "records/writer.h"

namespace pelmora::records {
namespace {

bool mentions(const std::vector<std::string>& text_columns, py::handle key) {
  // True only for a str key whose UTF-8 form equals an entry of text_columns. A key that cannot be
  // encoded clears the error and counts as not mentioned.
  if (!PyUnicode_Check(key.ptr())) return false;
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(key.ptr(), &size);
  if (utf8 == nullptr) {
    PyErr_Clear();
    return false;
  }
  const std::string_view name(utf8, static_cast<size_t>(size));
  return std::find(text_columns.begin(), text_columns.end(), name) != text_columns.end();
}

}  // namespace

std::optional<Decoded> decode(NativeAnswer& answer, const std::vector<std::string>& text_columns,
                              py::handle fixed_names, const ZoneOf& zone_of) {
  // Only text columns show a date-time's zone: the epoch numbers are the same in every zone.
  auto shows_zone = [&text_columns](py::handle key) { return mentions(text_columns, key); };
  std::optional<NativeTable> table = native_table(answer.reader(), fixed_names, shows_zone, zone_of, answer.block_info());
  if (!table) return std::nullopt;
  Decoded d{std::move(*table), {}, {}};
  // An empty result skips reading and checking the names. rows is forced to 0, so a result that
  // has rows but no columns also reads as empty.
  if (d.table.rows == 0 || d.table.columns.empty()) {
    d.table.rows = 0;
    return d;
  }
  d.names = read_columns(d.table.keys.ptr());
  d.is_text = text_flags(d.names, text_columns);
  require_unique(d.names);
  return d;
}

std::vector<py::object> record_column(const Decoded& decoded, size_t c) {
  const std::vector<py::object> values = decoded.table.values(c);
  const InferredColumn type = infer_column(values);
  // The Decimal type is fetched only for Object columns. Every other column hands the encoder a
  // null pointer.
  const py::object decimal = type.type == ColumnType::Object ? decimal_type() : py::object();
  ObjectEncoder objects(decimal.ptr());
  CellWriter writer(type, decoded.is_text[c], &objects);
  GcPause pause;
  std::vector<py::object> out;
  out.reserve(values.size());
  for (const py::object& value : values) out.push_back(writer(value.ptr()));
  return out;
}

std::optional<py::list> native_records(NativeAnswer& answer, const std::vector<std::string>& text_columns,
                                       py::handle fixed_names, const ZoneOf& zone_of) {
  std::optional<Decoded> d = decode(answer, text_columns, fixed_names, zone_of);
  if (!d) return std::nullopt;
  if (d->table.rows == 0) return py::list();
  std::vector<std::vector<py::object>> columns;
  columns.reserve(d->table.columns.size());
  for (size_t c = 0; c < d->table.columns.size(); ++c) {
    columns.push_back(record_column(*d, c));
    // A column's decoded bytes go as soon as its cells exist, so only one column is ever held in
    // both forms.
    d->table.columns[c].forget();
  }
  // The cell for row r and column c is read from the column-major vectors built above.
  return record_dicts(d->names, d->table.rows, [&columns](size_t r, size_t c) { return columns[c][r]; });
}

}  // namespace pelmora::records
