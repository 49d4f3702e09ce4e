/*
 * Registers message_table on the module as _messages.
 */
#include "bindings.h"
#include "core/messages.h"

namespace pelmora {

void bind_messages(py::module_& m) {
  m.def("_messages", &message_table, "Every answer message by its constant's name, and the upload row limit.");
}

}  // namespace pelmora
