// Serialises the writers that replace an account's data (the signal upload
// with its replication, the signal delete, the status switch) across objects
// and processes: one lock per account in the central cache, through
// redis-py's own Lock, held for as long as the write runs.
#pragma once
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {
namespace py = pybind11;

// The lock's term (seconds), renewed every third of it while the write runs:
// a writer that died frees the account at most this long after.
inline constexpr double kWriteLockHold = 60.0;
// Waited at most this long for another writer of the account.
inline constexpr double kWriteLockWait = 5.0;

// The term locks are taken for: kWriteLockHold unless a test shortened it
// (_set_write_lock_term, on the module's private _testing part).
double write_lock_term();
// Sets the term of the locks made from now on; returns the previous one.
double set_write_lock_term(double seconds);

class AccountWriteLock {
 public:
  // Takes the lock of each account through self.copy_redis_conn (the central
  // cache whatever env is), in sorted order so two writers never wait on each
  // other. A central cache that does not answer leaves the write unlocked:
  // the switch must still stop an account's trading while the cache is down.
  // A lock this object's running write holds already (the upload's
  // replication) is left to that write. Any other failure raises, with the
  // locks taken so far released.
  AccountWriteLock(py::handle self, std::vector<std::string> accounts);
  AccountWriteLock(const AccountWriteLock&) = delete;
  AccountWriteLock& operator=(const AccountWriteLock&) = delete;
  ~AccountWriteLock();

  // Another writer held an account's lock for the whole wait.
  bool busy() const { return busy_; }

 private:
  // The locks taken, released when it goes: also when the constructor
  // raises half-way, which runs no destructor of the object itself.
  struct Held {
    std::vector<py::object> locks;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held();
  };
  class Renewal;

  Held held_;
  std::unique_ptr<Renewal> renewal_;  // stopped before the locks are released
  bool busy_ = false;
};

}  // namespace pelmora
