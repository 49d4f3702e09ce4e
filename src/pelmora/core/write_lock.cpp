#include "core/write_lock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/python.h"

namespace pelmora {

namespace {
using namespace pybind11::literals;

constexpr std::string_view kLockPrefix = "pelmora:write:";

constexpr const char* kLocksAttr = "_write_locks";

std::atomic<double> term{kWriteLockHold};

// Locks a running write of this process holds (under the GIL): a nested
// writer of the same object takes them neither again nor away.
std::vector<PyObject*> in_use;

bool is_in_use(py::handle lock) { return std::find(in_use.begin(), in_use.end(), lock.ptr()) != in_use.end(); }

bool matches(const py::error_already_set& e, const char* name) {
  return e.matches(module_attr("redis").attr("exceptions").attr(name));
}

// The object's lock of an account, made once and kept on the object: its
// token lets a write that could not release it (the cache went away) take it
// up again on the next call instead of waiting for it to expire.
py::object lock_of(py::handle self, py::handle cache, const std::string& account) {
  py::object locks = py::getattr(self, kLocksAttr, py::none());
  if (locks.is_none()) {
    locks = py::dict();
    self.attr(kLocksAttr) = locks;
  }
  py::str key(account);
  if (!locks.contains(key))
    locks[key] = cache.attr("lock")(std::string(kLockPrefix) + account, "timeout"_a = write_lock_term(),
                                    "blocking_timeout"_a = kWriteLockWait, "thread_local"_a = false);
  return locks[key];
}

}  // namespace

double write_lock_term() { return term.load(); }

double set_write_lock_term(double seconds) {
  if (!(seconds > 0)) throw py::value_error("the term must be a positive number of seconds");
  return term.exchange(seconds);
}

// Renews the locks' term every third of it, from its own thread, until it
// goes: a write stalled on the store keeps its account as long as it runs.
class AccountWriteLock::Renewal {
 public:
  Renewal(const std::vector<py::object>& locks, double every)
      : thread_([this, &locks, every] { run(locks, std::chrono::duration<double>(every)); }) {}
  Renewal(const Renewal&) = delete;
  Renewal& operator=(const Renewal&) = delete;
  ~Renewal() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      stop_ = true;
    }
    stopped_.notify_one();
    py::gil_scoped_release unlocked;  // the thread may be waiting for the GIL
    thread_.join();
  }

 private:
  void run(const std::vector<py::object>& locks, std::chrono::duration<double> every) {
    std::unique_lock<std::mutex> guard(mutex_);
    while (!stopped_.wait_for(guard, every, [this] { return stop_; })) {
      guard.unlock();
      {
        py::gil_scoped_acquire gil;
        for (const py::object& lock : locks) {
          try {
            lock.attr("reacquire")();
          } catch (...) {
            // Lost, or the cache away for now: the write goes on as it would
            // without the cache, and the next round tries again.
          }
        }
      }
      guard.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread thread_;  // last: runs on the members above
};

AccountWriteLock::Held::~Held() {
  for (auto lock = locks.rbegin(); lock != locks.rend(); ++lock) {
    if (auto at = std::find(in_use.begin(), in_use.end(), lock->ptr()); at != in_use.end()) in_use.erase(at);
    try {
      lock->attr("release")();
    } catch (py::error_already_set& e) {
      // A lock that expired or a cache gone away frees itself after its term.
      if (!matches(e, "RedisError")) e.discard_as_unraisable("releasing an account's write lock");
    }
  }
}

AccountWriteLock::AccountWriteLock(py::handle self, std::vector<std::string> accounts) {
  std::sort(accounts.begin(), accounts.end());
  accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
  py::object cache = self.attr("copy_redis_conn");
  for (const std::string& account : accounts) {
    py::object lock = lock_of(self, cache, account);
    if (is_in_use(lock)) continue;
    try {
      if (py::bool_(lock.attr("owned")())) {
        lock.attr("reacquire")();
      } else if (!py::bool_(lock.attr("acquire")())) {
        busy_ = true;
        return;
      }
    } catch (py::error_already_set& e) {
      if (!matches(e, "ConnectionError") && !matches(e, "TimeoutError")) throw;
      continue;  // the cache does not answer: this account goes unlocked
    }
    in_use.push_back(lock.ptr());
    held_.locks.push_back(std::move(lock));
  }
  if (!held_.locks.empty()) renewal_ = std::make_unique<Renewal>(held_.locks, write_lock_term() / 3);
}

AccountWriteLock::~AccountWriteLock() = default;

}  // namespace pelmora
