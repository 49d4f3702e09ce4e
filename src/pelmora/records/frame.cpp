/*
 * Turns one column's Python values into a numpy array and gathers such arrays into a pandas
 * DataFrame. column_array picks the dtype from infer_column: ints become int64, or uint64 once a
 * value overflows int64; floats become float64 with None as NaN; bools become a bool array;
 * anything else becomes an object array. frame_of builds the frame keyed by position without
 * copying, then sets the real column names, so duplicate names never have to serve as dict keys.
 */
#include "records/frame.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/python.h"
#include "records/column_type.h"

namespace pelmora::records {
namespace {

// Allocates an array of values.size() elements of T and fills every slot with convert applied to
// the matching value.
template <typename T, typename Convert>
py::object filled(const std::vector<py::object>& values, Convert&& convert) {
  py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
  T* out = array.mutable_data();
  for (size_t i = 0; i < values.size(); ++i) out[i] = convert(values[i].ptr());
  return std::move(array);
}

// Only ints, no int needing both int64 and uint64: whether one is above int64.
bool above_int64(const std::vector<py::object>& values) {
  for (const py::object& value : values) {
    int overflow = 0;
    // overflow becomes 1 above int64 and -1 below it. Either one returns true, because the rule
    // above leaves uint64 as the only wider target: 2**63 sets 1 and picks uint64.
    PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (PyErr_Occurred()) throw_pending();
    if (overflow != 0) return true;
  }
  return false;
}

py::object int_array(const std::vector<py::object>& values) {
  if (above_int64(values)) {
    return filled<uint64_t>(values, [](PyObject* v) { return PyLong_AsUnsignedLongLong(v); });
  }
  return filled<int64_t>(values, [](PyObject* v) { return PyLong_AsLongLong(v); });
}

double float_of(PyObject* value) {
  // Exact floats take the fast path. None becomes NaN, so a column with NULLs stays float64. Float
  // subclasses read their double directly, while ints go through PyLong_AsDouble, whose -1.0 with
  // a pending error marks a failure such as an int too large for a double.
  if (PyFloat_CheckExact(value)) return PyFloat_AS_DOUBLE(value);
  if (value == Py_None) return std::numeric_limits<double>::quiet_NaN();
  const double d = PyFloat_Check(value) ? PyFloat_AS_DOUBLE(value) : PyLong_AsDouble(value);
  if (d == -1.0 && PyErr_Occurred()) throw_pending();
  return d;
}

py::object object_array(const std::vector<py::object>& values) {
  py::array array(py::dtype("O"), py::array::ShapeContainer{static_cast<py::ssize_t>(values.size())});
  auto* out = static_cast<PyObject**>(array.mutable_data());
  for (size_t i = 0; i < values.size(); ++i) {
    // Each slot holds an owned reference. The array takes a new reference to the value and only
    // then releases whatever the slot held before.
    PyObject* old = out[i];
    Py_INCREF(values[i].ptr());
    out[i] = values[i].ptr();
    Py_XDECREF(old);
  }
  return std::move(array);
}

}  // namespace

py::object column_array(const std::vector<py::object>& values) {
  // An empty column skips inference and gets an empty object array.
  if (values.empty()) return object_array(values);
  switch (infer_column(values).type) {
    case ColumnType::Int:
      return int_array(values);
    case ColumnType::Float:
      return filled<double>(values, float_of);
    case ColumnType::Bool:
      return filled<bool>(values, [](PyObject* v) { return v == Py_True; });
    default:
      return object_array(values);
  }
}

py::object frame_of(py::handle keys, std::vector<py::object> arrays) {
  py::dict by_position;
  // Keyed by position 0..n-1, so two columns with the same name still get separate arrays. The
  // names are assigned afterwards as a plain list.
  for (size_t i = 0; i < arrays.size(); ++i) by_position[py::int_(i)] = std::move(arrays[i]);
  py::object frame = module_attr("pd").attr("DataFrame")(by_position, py::arg("copy") = false);
  frame.attr("columns") = py::list(borrowed(keys.ptr()));
  return frame;
}

}  // namespace pelmora::records
