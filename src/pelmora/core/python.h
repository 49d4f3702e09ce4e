// The module's own namespace: the Python modules it uses (pandas, redis, ...)
// and the server constants are looked up there at call time, so callers and
// tests can substitute any of them.
#pragma once
#include <pybind11/pybind11.h>

#include <string>

namespace pelmora {
namespace py = pybind11;

void set_module(py::module_ m);
py::object module_attr(const char* name);

// self.<name>(args...) through ordinary attribute lookup, as a caller's
// override or a subclass expects.
template <typename... Args>
py::object call_method(py::handle self, const char* name, Args&&... args) {
  return self.attr(name)(std::forward<Args>(args)...);
}

// frame[name] = value on a pandas frame. pandas 2.x and 3.0 count the frame's
// references to tell `df[a][b] = v` from `df[a] = v`, and a C caller holds one
// fewer than a Python caller's variable does: one more is held for the call,
// or each column set here would warn of a chained assignment.
void set_column(py::handle frame, const char* name, py::handle value);

// Attribute `name` of `owner`, or null when it has none.
py::object optional_attr(py::handle owner, const char* name);

// True when a caught Python error is an Exception (not KeyboardInterrupt,
// SystemExit, ...): only those become result dictionaries.
bool is_exception(const py::error_already_set& e);

// The interpreter's text of a double (PyOS_double_to_string); the defaults
// give float's repr.
std::string double_text(double value, char format = 'r', int precision = 0, int flags = Py_DTSF_ADD_DOT_0);

}  // namespace pelmora
