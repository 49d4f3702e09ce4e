/*
 * Builds pandas DataFrames straight from Native bytes. native_records_frame gives the records'
 * table: a column becomes an array from its decoded bytes where straight_array allows it, and
 * otherwise from its record cells, passed through the column's edit when there is one.
 * native_values_frame gives the query result's table, with every date-time zoned. Each column's
 * decoded bytes are released as soon as its array exists.
 */
#include "records/native_frame.h"

#include "core/python.h"
#include "records/arrays.h"
#include "records/frame.h"
#include "records/native.h"

namespace pelmora::records {

ValueEdit edit_of(const ColumnEdits& edits, py::handle name) {
  // The edit is looked up by the column's str() name. With no edits at all, the result is an empty
  // ValueEdit.
  return edits ? edits(py::str(name).cast<std::string>()) : ValueEdit();
}

std::optional<py::object> native_records_frame(NativeAnswer& answer, const std::vector<std::string>& text_columns,
                                               py::handle fixed_names, const ZoneOf& zone_of,
                                               const ColumnEdits& edits) {
  std::optional<Decoded> d = decode(answer, text_columns, fixed_names, zone_of);
  if (!d) return std::nullopt;
  // An empty records result gives a DataFrame with no columns at all.
  if (d->table.rows == 0) return module_attr("pd").attr("DataFrame")(py::list());
  std::vector<py::object> arrays;
  // Starts empty and is shared by every straight_array call across the columns.
  py::object text_dtype;
  for (size_t c = 0; c < d->table.columns.size(); ++c) {
    // An edited column keeps its values, to be edited one by one.
    const ValueEdit edit = edit_of(edits, d->names.keys[c]);
    py::object array;
    // Edited columns skip straight_array. An empty array from it means the column needs its record
    // cells instead.
    if (!edit) array = straight_array(d->table.columns[c], CellValues::Records, d->is_text[c], text_dtype);
    if (!array) {
      std::vector<py::object> values = record_column(*d, c);
      if (edit) {
        for (py::object& value : values) value = edit(value);
      }
      array = column_array(values);
    }
    d->table.columns[c].forget();
    arrays.push_back(std::move(array));
  }
  return frame_of(d->table.keys, std::move(arrays));
}

std::optional<py::object> native_values_frame(NativeAnswer& answer, const ZoneOf& zone_of) {
  // Every date-time shows its zone here, as the query result's values do.
  auto every_column = [](py::handle) { return true; };
  std::optional<NativeTable> table = native_table(answer.reader(), py::handle(), every_column, zone_of, answer.block_info());
  if (!table) return std::nullopt;
  if (table->rows == 0 || table->columns.empty()) {
    // Unlike the records frame, the empty values frame keeps the column names.
    return module_attr("pd").attr("DataFrame")(py::list(), py::arg("columns") = py::list(table->keys));
  }
  std::vector<py::object> arrays;
  py::object text_dtype;
  for (size_t c = 0; c < table->columns.size(); ++c) {
    py::object array = straight_array(table->columns[c], CellValues::Query, false, text_dtype);
    // Where straight_array declines, the table's own values go to column_array without any record
    // conversion.
    arrays.push_back(array ? std::move(array) : column_array(table->values(c)));
    table->columns[c].forget();
  }
  return frame_of(table->keys, std::move(arrays));
}

}  // namespace pelmora::records
