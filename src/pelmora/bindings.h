// Registration entry points, one per source area; module.cpp calls them in
// the order the module defines its names.
#pragma once
#include <pybind11/pybind11.h>

namespace pelmora {
namespace py = pybind11;

// Helpers for tests and benchmarks, registered on the private submodule
// `pelmora.Pelmora._testing` (names start with "_").
void bind_records(py::module_& m);
void bind_statements(py::module_& m);
void bind_python_literal(py::module_& m);
void bind_guard(py::module_& m);
void bind_messages(py::module_& m);
void bind_write_lock(py::module_& m);

}  // namespace pelmora
