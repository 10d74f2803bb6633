// A second thread of a program, for work that makes no DOS, console or break calls: the signals
// of the break keys and of the program's end stay with the program's own thread, where the
// layer handles them between calls.
#pragma once

#include <functional>
#include <thread>

namespace karsel::platform {

class Worker {
  public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { join(); }

    // Runs `work` on a new thread that takes no signals; false when no thread could be made.
    [[nodiscard]] bool start(std::function<void()> work);
    // Waits until the work has returned (at once when none was started).
    void join();

  private:
    std::thread thread_;
};

} // namespace karsel::platform
