// A thread that takes no signals: they are blocked while it is made, so it starts with them
// blocked, and the program's own thread gets every one.
#include "platform/Worker.h"

#include <csignal>
#include <pthread.h>
#include <system_error>

namespace karsel::platform {

bool Worker::start(std::function<void()> work)
{
    if (thread_.joinable())
        return false;
    sigset_t all, before;
    sigfillset(&all);
    if (pthread_sigmask(SIG_BLOCK, &all, &before) != 0)
        return false;
    bool started = true;
    try {
        thread_ = std::thread(std::move(work));
    } catch (const std::system_error&) {
        started = false;
    }
    (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

void Worker::join()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace karsel::platform
