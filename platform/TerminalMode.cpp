// The one owner of the terminal's mode: the console asks for its key modes here, and exit and
// the ending signals give the terminal back here.
#include "platform/TerminalMode.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace karsel::terminal {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Written before the signal handlers that read them are set, and each kept consistent for a
// handler that interrupts a change: `changed` is set before the terminal leaves its usual mode.
termios usualMode{};
int terminalFd = -1; // a descriptor of the terminal that was changed, even if input moves
dev_t terminalDevice = 0;
volatile std::sig_atomic_t armed = 0;
volatile std::sig_atomic_t changed = 0;

// Drops what was typed and not read, and gives the terminal its usual mode. Only calls that
// may run in a signal handler.
void giveBack()
{
    if (!armed) return;
    tcflush(terminalFd, TCIFLUSH);
    if (changed) {
        tcsetattr(terminalFd, TCSANOW, &usualMode);
        changed = 0;
    }
}

void giveBackAtExit() { giveBack(); }

// The action was reset to the default as the handler began (SA_RESETHAND); the signal raised
// again is delivered as soon as the handler returns, and ends the program as it would have.
extern "C" void giveBackAndEnd(int sig)
{
    const int savedErrno = errno;
    giveBack();
    raise(sig);
    errno = savedErrno;
}

bool setEndingAction(int sig)
{
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = giveBackAndEnd;
    sa.sa_flags = SA_RESETHAND;
    return sigaction(sig, &sa, nullptr) == 0;
}

dev_t deviceOf(int fd)
{
    struct stat st{};
    return fstat(fd, &st) == 0 ? st.st_rdev : dev_t(0);
}

// Gives the terminal back at exit and at the signals that end the program, from the first
// change of a run on. A signal the program handles itself (a break key) or ignores keeps its
// action; the program's own handler ends through exit.
void setRestoration()
{
    static bool set = false;
    if (set) return;
    set = true;
    std::atexit(giveBackAtExit);
    for (int sig : kEndingSignals) {
        struct sigaction old{};
        if (sigaction(sig, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL)
            (void)setEndingAction(sig);
    }
}

// Saves the usual mode of standard input's terminal and sets its restoration up. When
// standard input has become another terminal since, the first one is given back first.
bool arm()
{
    if (armed && deviceOf(0) == terminalDevice) return true;
    if (armed) {
        giveBack();
        armed = 0;
        ::close(terminalFd);
    }
    int fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return false;
    if (tcgetattr(fd, &usualMode) != 0) {
        ::close(fd);
        return false;
    }
    terminalFd = fd;
    terminalDevice = deviceOf(fd);
    armed = 1;
    setRestoration();
    return true;
}

} // namespace

bool setMode(Mode mode)
{
    if (mode == Mode::usual) {
        if (armed && changed) {
            tcsetattr(terminalFd, TCSANOW, &usualMode);
            changed = 0;
        }
        return armed || isatty(0);
    }
    if (!isatty(0) || !arm()) return false;
    termios wanted = usualMode;
    wanted.c_lflag &= ~tcflag_t(ICANON | ECHO);
    // Enter is the carriage return it sends, as a DOS key read gives it, not a line feed.
    wanted.c_iflag &= ~tcflag_t(ICRNL);
    if (mode == Mode::rawKeys) wanted.c_lflag &= ~tcflag_t(ISIG);
    wanted.c_cc[VMIN] = 1;
    wanted.c_cc[VTIME] = 0;
    changed = 1;
    return tcsetattr(terminalFd, TCSANOW, &wanted) == 0;
}

bool endOnSignal(int sig) { return setEndingAction(sig); }

} // namespace karsel::terminal
