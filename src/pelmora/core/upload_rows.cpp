/*
 * Builds the code-2 messages an upload returns before it writes anything. The row and byte limit
 * messages fill their templates with the count and the limit. unwritable_cell walks each given
 * column of the table cell by cell, in the order given, and tests each value against the column's
 * kind through fits. It names the first cell that fails, with its index label and a shortened
 * repr.
 */
#include "core/upload_rows.h"

#include <cmath>

#include "core/python_literal.h"

namespace pelmora {

namespace {

// The number of characters of a value's repr kept in a message; a longer repr is cut to 60 and
// followed by "...", so 63 characters in all.
constexpr std::size_t kShownValue = 60;

// numpy scalars as the plain value they stand for, as the literal writer writes them.
py::object plain(py::handle value) {
  // str, int and float, with their subclasses (bool among them), pass as they are; anything else
  // is asked for its numpy item, and is kept itself when that gives an empty object.
  if (PyUnicode_Check(value.ptr()) || PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr()))
    return py::reinterpret_borrow<py::object>(value);
  if (py::object item = numpy_item(value)) return item;
  return py::reinterpret_borrow<py::object>(value);
}

bool fits(py::handle raw, ColumnKind kind, bool hash_refuses_nulls) {
  py::object value = plain(raw);
  PyObject* v = value.ptr();
  if (PyUnicode_Check(v)) return true;
  // With the hash refusing nulls, None, booleans and non-finite floats pass here, so the hash's
  // own error reports them; a str has already passed above.
  if (hash_refuses_nulls && (v == Py_None || PyBool_Check(v) || (PyFloat_Check(v) && !std::isfinite(PyFloat_AS_DOUBLE(v)))))
    return true;
  // Checked before int because bool is an int subclass; only a Text column refuses it.
  if (PyBool_Check(v)) return kind != ColumnKind::Text;
  if (PyLong_Check(v)) {
    int overflow = 0;
    // Only the overflow flag matters: an int outside the signed 64-bit range, e.g. 2**63, sets it
    // and the cell fails.
    PyLong_AsLongLongAndOverflow(v, &overflow);
    return overflow == 0;
  }
  if (PyFloat_Check(v)) {
    const double d = PyFloat_AS_DOUBLE(v);
    if (kind == ColumnKind::Float) return true;
    // The store turns a float beyond 64 bits into -2**63 without a word.
    if (kind == ColumnKind::Integer) return d >= -0x1p63 && d < 0x1p63;
    return std::isfinite(d);
  }
  return false;  // None, containers and every other object have no literal a column takes
}

std::string shown(py::handle value) {
  std::string text = py::repr(value).cast<std::string>();
  if (text.size() > kShownValue) text = text.substr(0, kShownValue) + "...";
  return text;
}

}  // namespace

std::string too_many_rows(std::size_t rows) {
  return filled(kTooManyRows, {{"n", std::to_string(rows)}, {"limit", std::to_string(kMaxUploadRows)}});
}

std::string too_many_bytes(std::size_t bytes) {
  return filled(kTooManyBytes, {{"n", std::to_string(bytes)}, {"limit", std::to_string(kMaxUploadBytes)}});
}

std::string unwritable_cell(py::handle table, std::initializer_list<UploadColumn> columns,
                            bool hash_refuses_nulls) {
  // Labels as a list, so row i's label is found at the same position as its value in each column's
  // list.
  py::list labels = table.attr("index").attr("tolist")();
  for (const UploadColumn& column : columns) {
    py::list values = table[py::str(column.name)].attr("tolist")();
    for (size_t i = 0; i < values.size(); ++i) {
      if (fits(values[i], column.kind, hash_refuses_nulls)) continue;
      return filled(kUnwritable, {{"col", std::string(column.name)},
                                  {"label", py::str(labels[i]).cast<std::string>()},
                                  {"value", shown(values[i])}});
    }
  }
  return {};
}

}  // namespace pelmora
