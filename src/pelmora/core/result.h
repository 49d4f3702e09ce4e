// Result dictionaries: "code" first, then "msg" and/or "data".
#pragma once
#include <pybind11/pybind11.h>
#include <string_view>

#include "core/messages.h"

namespace pelmora {
namespace py = pybind11;

py::dict result(int code, py::handle msg);
py::dict result(int code, std::string_view msg);
py::dict result(int code, std::string_view msg, py::handle data);
// {"code": code, "data": data}: a success that carries no "msg".
py::dict data_result(int code, py::handle data);
// {"code": 1, "msg": msg}: the answer of a caught store or cache failure.
py::dict failure(const py::str& msg);

// The initialisation check every method makes: login + connect_tag must be 0.
bool usable(py::handle self);
py::dict init_failed();

// repr() of the error a caught exception carries.
py::str error_repr(const py::error_already_set& e);

}  // namespace pelmora
