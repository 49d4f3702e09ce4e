// Registration entry points, one per source area; module.cpp calls them in
// the order the module defines its names.
#pragma once
#include <pybind11/pybind11.h>

namespace pelmora {
namespace py = pybind11;

// Private helpers for tests and benchmarks (names start with "_").
void bind_records(py::module_& m);
void bind_statements(py::module_& m);
void bind_python_literal(py::module_& m);
void bind_guard(py::module_& m);
void bind_write_lock(py::module_& m);

// The module's private part for tests only (pelmora.Pelmora._testing), made
// by whichever registration asks first.
inline py::module_ testing_module(py::module_& m) {
  if (py::hasattr(m, "_testing")) return m.attr("_testing").cast<py::module_>();
  return m.def_submodule("_testing", "Hooks for the library's own tests; not part of its interface.");
}

}  // namespace pelmora
