// Replication: an accepted upload repeated for the copy account.
#include "core/python.h"
#include "core/statement.h"
#include "core/write_lock.h"
#include "signals/publish.h"
#include "signals/signals.h"

namespace pelmora::signals {

py::object fun_replicate_save(py::object self, py::object tmp_mat, py::object continuous_holding) {
  if (!copy_paired(self)) return py::int_(0);
  // Within an upload its lock holds the copy account already.
  const AccountWriteLock lock(self, {text_of(self.attr("copy_account_id"))});
  if (lock.busy()) return py::int_(1);
  set_column(tmp_mat, "account_id", self.attr("copy_account_id"));
  // The copy's hash is always written; its rows keep the main upload's user and times.
  publish(self, tmp_mat, kCopySide, true, py::bool_(continuous_holding), {});
  return py::int_(0);
}

}  // namespace pelmora::signals
