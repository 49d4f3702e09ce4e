/*
 * Runs self.my_task on its own thread, waits at most three seconds for it, and prints its value,
 * its error or a time-out message. The worker and the waiting thread share an Outcome: the worker
 * fills it under its mutex and then notifies. The waiter polls in 100 ms steps so that Python
 * signals are checked between them. Both the wait and my_task's sleep release the GIL, so the
 * worker can take it to call the task.
 */
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "account/account.h"
#include "core/messages.h"
#include "core/python.h"

namespace pelmora::account {

namespace {
constexpr auto kTaskSleep = std::chrono::seconds(10);
constexpr auto kWaitLimit = std::chrono::seconds(3);
constexpr auto kSignalCheck = std::chrono::milliseconds(100);

// What the worker hands back: the task's value or the error it raised.
struct Outcome {
  std::mutex mu;
  std::condition_variable done_cv;
  // Set under mu and used as done_cv's predicate, so a notification sent before the wait begins is
  // not lost.
  bool done = false;
  py::object value;
  std::optional<py::error_already_set> error;
};

// A C++ failure of the task, as the RuntimeError pybind11 would raise for it.
py::error_already_set runtime_error(const char* what) {
  // Sets the interpreter's error indicator so that the error_already_set built next captures it as
  // a RuntimeError.
  PyErr_SetString(PyExc_RuntimeError, what);
  return py::error_already_set();
}
}  // namespace

py::str my_task(py::object) {
  {
    // The sleep holds no GIL, so the waiting thread can take it to check signals.
    py::gil_scoped_release nogil;
    std::this_thread::sleep_for(kTaskSleep);
  }
  return py::str(kTaskDone.data(), kTaskDone.size());
}

py::object run_with_timeout(py::object self) {
  try {
    auto outcome = std::make_shared<Outcome>();
    py::object task = self.attr("my_task");
    std::thread worker([outcome, task]() mutable {
      // The worker is a new C++ thread and must hold the GIL before touching any Python object.
      py::gil_scoped_acquire gil;
      py::object value;
      std::optional<py::error_already_set> error;
      try {
        value = task();
      } catch (py::error_already_set& e) {
        error = std::move(e);
      } catch (const std::exception& e) {
        error = runtime_error(e.what());
      }
      // Drops the task while the GIL is still held; the lambda's copy would otherwise be released
      // after the acquire guard ends, without the GIL.
      task = py::object();
      {
        std::lock_guard<std::mutex> lock(outcome->mu);
        outcome->value = std::move(value);
        outcome->error = std::move(error);
        outcome->done = true;
      }
      outcome->done_cv.notify_all();
    });

    bool in_time = false;
    std::optional<py::error_already_set> interrupted;
    {
      py::gil_scoped_release nogil;
      const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
      std::unique_lock<std::mutex> lock(outcome->mu);
      // Waits in short steps so that Ctrl-C is seen while waiting.
      while (!interrupted) {
        // Example: with 2.95 s gone, the step ends at the deadline rather than 100 ms later.
        const auto step = std::min(deadline, std::chrono::steady_clock::now() + kSignalCheck);
        in_time = outcome->done_cv.wait_until(lock, step, [&] { return outcome->done; });
        if (in_time || std::chrono::steady_clock::now() >= deadline) break;
        // The mutex is released before taking the GIL. The worker holds the GIL while it locks mu,
        // so taking them in the other order could deadlock.
        lock.unlock();
        {
          py::gil_scoped_acquire gil;
          // A negative return means a signal handler raised, for example KeyboardInterrupt;
          // emplace captures that error so the loop stops.
          if (PyErr_CheckSignals() < 0) interrupted.emplace();
        }
        lock.lock();
      }
      lock.unlock();
      // The task is waited for in every case, finished or not, interrupted or not.
      worker.join();
    }
    // Rethrown only after the join. KeyboardInterrupt is not an Exception, so the catch below
    // passes it on.
    if (interrupted) throw std::move(*interrupted);
    if (!in_time) {
      py::print(kTaskTimedOut);
    } else if (outcome->error) {
      // Errors that are not Exceptions, such as SystemExit, propagate; ordinary ones are printed
      // with kTaskFailed.
      if (!is_exception(*outcome->error)) throw std::move(*outcome->error);
      py::print(py::make_tuple(py::str(kTaskFailed.data(), kTaskFailed.size()), outcome->error->value()));
    } else {
      py::print(outcome->value);
    }
  } catch (py::error_already_set& e) {
    // Same rule as for the task's own error: only Exception subclasses are printed, and everything
    // else propagates.
    if (!is_exception(e)) throw;
    py::print(py::make_tuple(py::str(kTaskFailed.data(), kTaskFailed.size()), e.value()));
  }
  return py::none();
}

}  // namespace pelmora::account
