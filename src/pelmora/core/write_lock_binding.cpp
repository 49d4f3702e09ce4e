/*
 * Exposes set_write_lock_term to Python as the private _set_write_lock_term, so tests can shorten
 * the lock term.
 */
#include "bindings.h"
#include "core/write_lock.h"

namespace pelmora {

void bind_write_lock(py::module_& m) {
  m.def("_set_write_lock_term", &set_write_lock_term, py::arg("seconds"),
        "Sets the term (seconds) of the account write locks made from now on, renewed every third "
        "of it while a write runs; returns the previous term. For tests: the library's is 60.");
}

}  // namespace pelmora
