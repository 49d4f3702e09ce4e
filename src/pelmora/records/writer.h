// Row dictionaries from cells, by each column's inferred type: the one place
// the value rules are applied, whether the cells came from Python rows or
// from Native columns.
#pragma once
#include <vector>

#include "core/py_ref.h"
#include "records/cells.h"
#include "records/column_type.h"
#include "records/input.h"
#include "records/object.h"

namespace pelmora::records {

// The cyclic collector paused while the rows are made: hundreds of
// thousands of new dicts would otherwise set off collections that walk all
// of them again and again; nothing made here forms a cycle.
class GcPause {
 public:
  GcPause() : was_enabled_(PyGC_Disable() != 0) {}
  ~GcPause() {
    if (was_enabled_) PyGC_Enable();
  }
  GcPause(const GcPause&) = delete;
  GcPause& operator=(const GcPause&) = delete;

 private:
  bool was_enabled_;
};

py::object new_row_dict(Py_ssize_t width);

// decimal.Decimal as currently imported.
py::object decimal_type();

// One dict per row, keyed by the column names (the same key objects in
// every row); `cell(r, c)` gives the record value of row r, column c.
template <typename Cell>
py::list record_dicts(const Columns& columns, size_t rows, Cell&& cell) {
  const auto width = static_cast<Py_ssize_t>(columns.keys.size());
  GcPause pause;
  py::object result = checked(PyList_New(static_cast<Py_ssize_t>(rows)));
  for (size_t r = 0; r < rows; ++r) {
    py::object dict = new_row_dict(width);
    for (Py_ssize_t c = 0; c < width; ++c) {
      py::object value = cell(r, static_cast<size_t>(c));
      if (PyDict_SetItem(dict.ptr(), columns.keys[c].ptr(), value.ptr()) < 0) throw_pending();
    }
    PyList_SET_ITEM(result.ptr(), static_cast<Py_ssize_t>(r), dict.release().ptr());
  }
  return py::reinterpret_steal<py::list>(result.release().ptr());
}

class RecordWriter {
 public:
  RecordWriter(const Columns& columns, const std::vector<InferredColumn>& types, const std::vector<bool>& is_text);
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // One dict per row; `cell(r, c)` gives the borrowed value of row r, column c.
  template <typename Cell>
  py::list write(size_t rows, Cell&& cell) {
    try {
      return record_dicts(columns_, rows, [&](size_t r, size_t c) { return writers_[c](cell(r, c)); });
    } catch (py::error_already_set&) {
      // Row by row met a bad cell; name the first one column by column, as the
      // Native reads do (they write whole columns), so both paths agree.
      GcPause pause;
      for (size_t c = 0; c < writers_.size(); ++c) {
        for (size_t r = 0; r < rows; ++r) writers_[c](cell(r, c));
      }
      throw;
    }
  }

 private:
  const Columns& columns_;
  py::object decimal_;
  ObjectEncoder objects_;
  std::vector<CellWriter> writers_;
};

}  // namespace pelmora::records
