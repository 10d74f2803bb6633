// Ctrl-C and Ctrl-Break as SIGINT and SIGQUIT: the signal notes the break, poll() runs the
// program's handler outside the signal.
#include "platform/Break.h"
#include "platform/TerminalMode.h"

#include <csignal>
#include <initializer_list>

namespace karsel::ctrlbreak {
namespace {

volatile std::sig_atomic_t pending[2] = {0, 0};
Handler handlers[2] = {nullptr, nullptr};

int signalOf(Key key) { return key == Key::ctrlC ? SIGINT : SIGQUIT; }
int indexOf(Key key) { return key == Key::ctrlC ? 0 : 1; }

extern "C" void noteBreak(int sig) { pending[sig == SIGINT ? 0 : 1] = 1; }

} // namespace

bool install(Key key, Handler handler)
{
    handlers[indexOf(key)] = handler;
    pending[indexOf(key)] = 0;
    // The host's default ends the program, with the terminal given back first.
    if (!handler) return terminal::endOnSignal(signalOf(key));
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait for a key is interrupted, so the handler runs while it waits.
    sa.sa_handler = noteBreak;
    return sigaction(signalOf(key), &sa, nullptr) == 0;
}

void poll()
{
    for (Key key : {Key::ctrlC, Key::ctrlBreak}) {
        int i = indexOf(key);
        if (!pending[i]) continue;
        pending[i] = 0;
        if (handlers[i]) handlers[i](key);
    }
}

} // namespace karsel::ctrlbreak
