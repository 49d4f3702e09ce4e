/*
 * Thin helpers over the CPython API: they keep the module for later attribute lookups, read
 * attributes that may be missing, set frame columns, classify caught errors and format doubles.
 */
#include "core/python.h"

#include <pybind11/gil_safe_call_once.h>

#include <memory>

namespace pelmora {

namespace {
// Set once at import and kept for the life of the interpreter (the storage is
// never destroyed, so no reference is dropped after finalization).
py::gil_safe_call_once_and_store<py::module_>& module_storage() {
  PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<py::module_> storage;
  return storage;
}
}  // namespace

void set_module(py::module_ m) {
  // Only the first call stores its module; any later call keeps the one already stored.
  module_storage().call_once_and_store_result([&] { return std::move(m); });
}

py::object module_attr(const char* name) { return module_storage().get_stored().attr(name); }

py::object optional_attr(py::handle owner, const char* name) {
  // PyObject_GetAttrString returns a new reference or null, hence the steal.
  py::object value = py::reinterpret_steal<py::object>(PyObject_GetAttrString(owner.ptr(), name));
  if (!value) {
    // Only AttributeError means "no such attribute"; any other error propagates.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
    PyErr_Clear();
  }
  return value;
}

void set_column(py::handle frame, const char* name, py::handle value) {
  // The borrowed extra reference is held for the length of the call, as pandas' chained-assignment
  // check expects from a caller.
  const py::object held = py::reinterpret_borrow<py::object>(frame);
  if (PyObject_SetItem(held.ptr(), py::str(name).ptr(), value.ptr()) != 0) throw py::error_already_set();
}

bool is_exception(const py::error_already_set& e) { return e.matches(PyExc_Exception); }

std::string double_text(double value, char format, int precision, int flags) {
  std::unique_ptr<char, decltype(&PyMem_Free)> text(PyOS_double_to_string(value, format, precision, flags, nullptr),
                                                   &PyMem_Free);
  // Null means the interpreter has set an error, which is thrown as it stands.
  if (!text) throw py::error_already_set();
  // The text is copied into the std::string before unique_ptr frees the buffer with PyMem_Free.
  return text.get();
}

}  // namespace pelmora
