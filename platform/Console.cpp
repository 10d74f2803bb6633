// Console output through one buffer on standard output, and key input that works the same on a
// terminal (one key at a time, no echo) and through a pipe.
#include "platform/Console.h"
#include "platform/Break.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace karsel::console {
namespace {

struct Output {
    std::string pending;
    bool atExitSet = false;
    int error = 0;  // the errno of the first write to standard output that failed
};

Output& output()
{
    static Output o;
    return o;
}

// A closed pipe or a full disk does not stop the program: the first failure on standard
// output is kept, and the program reports it when it ends.
void writeAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (fd == 1 && output().error == 0) output().error = w < 0 ? errno : EIO;
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void flushAtExit() { flush(); }

void append(const char* p, std::size_t n)
{
    Output& o = output();
    if (!o.atExitSet) {
        o.atExitSet = true;
        std::atexit(flushAtExit);
    }
    o.pending.append(p, n);
    if (o.pending.size() >= 4096) flush();
}

// While a key is awaited the terminal is out of its usual mode; a signal that ends the program
// then must give the terminal its mode back first.
termios savedMode{};
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

extern "C" void restoreAndEnd(int sig)
{
    tcsetattr(0, TCSANOW, &savedMode);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Sets restoreAndEnd for those signals whose action is still the default one (ending the
// program); replaced[i] says which were set.
void guardTerminal(bool replaced[4])
{
    for (int i = 0; i < 4; ++i) {
        struct sigaction old{};
        replaced[i] = sigaction(kEndingSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_DFL;
        if (!replaced[i]) continue;
        struct sigaction sa{};
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = restoreAndEnd;
        sigaction(kEndingSignals[i], &sa, nullptr);
    }
}

void unguardTerminal(const bool replaced[4])
{
    for (int i = 0; i < 4; ++i)
        if (replaced[i]) signal(kEndingSignals[i], SIG_DFL);
}

// One byte from standard input; on a terminal without canonical mode and echo, with or
// without the terminal's signal keys.
std::optional<std::uint8_t> readOne(bool signals)
{
    ctrlbreak::poll();
    flush();
    termios saved{};
    bool tty = isatty(0) && tcgetattr(0, &saved) == 0;
    bool replaced[4] = {};
    if (tty) {
        savedMode = saved;
        guardTerminal(replaced);
        termios raw = saved;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        if (!signals) raw.c_lflag &= ~tcflag_t(ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    std::optional<std::uint8_t> result;
    for (;;) {
        unsigned char b = 0;
        ssize_t r = ::read(0, &b, 1);
        if (r == 1) {
            result = b;
            break;
        }
        if (r < 0 && errno == EINTR) {
            ctrlbreak::poll();
            continue;
        }
        break;
    }
    if (tty) {
        tcsetattr(0, TCSANOW, &saved);
        unguardTerminal(replaced);
    }
    return result;
}

} // namespace

void write(std::string_view text)
{
    ctrlbreak::poll();
    append(text.data(), text.size());
}

void write(std::span<const std::uint8_t> bytes) { write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())); }

void writeByte(std::uint8_t b)
{
    char c = static_cast<char>(b);
    write(std::string_view(&c, 1));
}

void flush()
{
    Output& o = output();
    if (o.pending.empty()) return;
    std::string out;
    out.swap(o.pending);
    writeAll(1, out.data(), out.size());
}

void writeError(std::string_view text)
{
    flush();
    writeAll(2, text.data(), text.size());
}

int outputError() { return output().error; }

std::optional<std::uint8_t> readKey() { return readOne(true); }
std::optional<std::uint8_t> readRawByte() { return readOne(false); }

bool keyWaiting()
{
    ctrlbreak::poll();
    flush();
    pollfd p{0, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

bool inputIsTerminal() { return isatty(0) != 0; }
bool outputIsTerminal() { return isatty(1) != 0; }

void clearScreen()
{
    if (outputIsTerminal()) write("\x1b[2J\x1b[H");
}

dos::Error typeFile(std::string_view dosName)
{
    auto h = dos::open(dosName, dos::access::read);
    if (!h.ok()) return h.error;
    std::uint8_t buffer[4096];
    dos::Error result = dos::err::none;
    for (;;) {
        auto r = dos::read(h.value, buffer);
        if (!r.ok()) {
            result = r.error;
            break;
        }
        if (r.value == 0) break;
        write(std::span<const std::uint8_t>(buffer, r.value));
    }
    dos::Error closed = dos::close(h.value);
    return result ? result : closed;
}

} // namespace karsel::console
