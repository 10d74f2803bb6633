// Console output through one buffer on standard output, and key input that works the same on a
// terminal (one key at a time, no echo) and through a pipe.
#include "platform/Console.h"
#include "platform/Break.h"
#include "platform/TerminalMode.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <utility>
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

// How long the rest of an escape sequence may take to follow its ESC: a terminal sends a
// key's bytes together, a person cannot type a second key this fast.
constexpr int kSequenceWaitMs = 50;

// A byte read past a key (the one after an Esc), given to the next read first.
std::optional<std::uint8_t> unread;

// Keeps the terminal (when input is one) in a key mode while a key is read.
class KeyMode {
public:
    explicit KeyMode(terminal::Mode mode) : mode_(mode), terminal_(terminal::setMode(mode)) {}
    ~KeyMode()
    {
        if (terminal_) (void)terminal::setMode(terminal::Mode::usual);
    }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;
    [[nodiscard]] bool terminal() const { return terminal_; }

    // The next byte of standard input, after the byte read past the last key. A break that
    // arrives meanwhile runs the program's handler with the terminal in its usual mode; the
    // wait goes on when the handler returns.
    [[nodiscard]] std::optional<std::uint8_t> nextByte() const
    {
        if (unread) return std::exchange(unread, std::nullopt);
        for (;;) {
            unsigned char b = 0;
            ssize_t r = ::read(0, &b, 1);
            if (r == 1) return b;
            if (r < 0 && errno == EINTR) {
                if (terminal_) (void)terminal::setMode(terminal::Mode::usual);
                ctrlbreak::poll();
                if (terminal_) (void)terminal::setMode(mode_);
                continue;
            }
            return std::nullopt;
        }
    }

private:
    terminal::Mode mode_;
    bool terminal_;
};

// A byte that arrives within the wait of an escape sequence; nothing after a pause.
std::optional<std::uint8_t> followingByte()
{
    pollfd p{0, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, kSequenceWaitMs);
    while (r < 0 && errno == EINTR);
    if (r <= 0 || (p.revents & POLLIN) == 0) return std::nullopt;
    unsigned char b = 0;
    ssize_t n;
    do n = ::read(0, &b, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1) return std::nullopt;
    return b;
}

std::optional<keys::Key> readOneKey(terminal::Mode mode)
{
    ctrlbreak::poll();
    flush();
    KeyMode keyMode(mode);
    auto b = keyMode.nextByte();
    if (!b) return std::nullopt;
    // Only a terminal sends a key's escape sequence; from a pipe every byte is what it is.
    if (*b != keys::kEscape || !keyMode.terminal() || mode == terminal::Mode::rawKeys) return keys::Key{*b, false};
    return keys::finishKey(followingByte, unread);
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

std::optional<keys::Key> readKeyPress() { return readOneKey(terminal::Mode::keys); }

std::optional<std::uint8_t> readKey()
{
    for (;;) {
        auto key = readKeyPress();
        if (!key) return std::nullopt;
        if (!key->sequence) return key->code;
    }
}

std::optional<std::uint8_t> readRawByte()
{
    auto key = readOneKey(terminal::Mode::rawKeys);
    if (!key) return std::nullopt;
    return key->code;
}

bool keyWaiting()
{
    ctrlbreak::poll();
    flush();
    if (unread) return true;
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
