// Console input through a pipe and on a terminal, output ordering, type and cls off a terminal,
// and break keys.
#include "platform/Break.h"
#include "platform/Console.h"
#include "platform/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <chrono>
#include <string>
#include <unistd.h>

namespace karsel::console {
namespace {

// Replaces a standard descriptor with one end of a pipe for the life of the object.
class Redirect {
public:
    explicit Redirect(int target) : target_(target)
    {
        saved_ = dup(target);
        int p[2];
        if (pipe(p) != 0) std::abort();
        readEnd_ = p[0];
        writeEnd_ = p[1];
        dup2(target == 0 ? readEnd_ : writeEnd_, target);
    }
    ~Redirect()
    {
        dup2(saved_, target_);
        ::close(saved_);
        ::close(readEnd_);
        if (writeEnd_ >= 0) ::close(writeEnd_);
    }
    void feed(std::string_view s) { (void)!::write(writeEnd_, s.data(), s.size()); }
    void endInput()
    {
        ::close(writeEnd_);
        writeEnd_ = -1;
    }
    std::string drain()
    {
        fcntl(readEnd_, F_SETFL, O_NONBLOCK);
        std::string out;
        char buf[256];
        for (ssize_t n; (n = ::read(readEnd_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

private:
    int target_;
    int saved_;
    int readEnd_;
    int writeEnd_;
};

TEST(Console, KeysFromAPipeComeAsTheyAre)
{
    Redirect in(0);
    EXPECT_FALSE(keyWaiting());
    in.feed("a\r\n\x03");
    EXPECT_TRUE(keyWaiting());
    std::string got;
    for (int i = 0; i < 4; ++i) got += static_cast<char>(readKey().value_or('?'));
    EXPECT_EQ(got, "a\r\n\x03");
    in.endInput();
    EXPECT_FALSE(readKey().has_value());
}

TEST(Console, OutputKeepsItsOrderAndFlushesBeforeReads)
{
    Redirect out(1);
    Redirect in(0);
    write("first ");
    writeByte('x');
    in.feed("k");
    EXPECT_EQ(readKey(), 'k');
    EXPECT_EQ(out.drain(), "first x");
    clearScreen();  // not a terminal: nothing
    write("end");
    flush();
    EXPECT_EQ(out.drain(), "end");
}

TEST(Console, TypeCopiesAFile)
{
    karsel::testing::TestFolder t;
    t.put("LOG.TXT", "line 1\r\nline 2\r\n");
    Redirect out(1);
    EXPECT_EQ(typeFile("log.txt"), 0);
    flush();
    EXPECT_EQ(out.drain(), "line 1\r\nline 2\r\n");
    EXPECT_EQ(typeFile("missing.txt"), dos::err::fileNotFound);
}

TEST(Console, HandleReadsOfStandardInputUseThePipe)
{
    Redirect in(0);
    in.feed("xyz");
    std::uint8_t buf[8];
    auto r = dos::read(dos::stdIn, buf);
    EXPECT_EQ(r.value, 3u);
    EXPECT_EQ(dos::deviceInfo(dos::stdIn).value & 0x80, 0);  // a pipe is no device
}

// Types bytes into a pseudo-terminal once the reader waits in its key mode (canonical mode
// off), so the bytes meet the mode under test.
void typeLater(int master, std::string bytes)
{
    for (int i = 0; i < 1000; ++i) {
        termios mode{};
        if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    (void)!::write(master, bytes.data(), bytes.size());
}

TEST(Console, OnATerminalAKeyNeedsNoEnterAndIsNotEchoed)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int saved = dup(0);
    dup2(slave, 0);
    EXPECT_TRUE(inputIsTerminal());
    std::thread typist(typeLater, master, "k");
    EXPECT_EQ(readKey(), 'k');  // canonical mode would wait for a line end
    typist.join();
    termios mode{};
    tcgetattr(0, &mode);
    EXPECT_NE(mode.c_lflag & ICANON, 0u);  // the usual mode is back
    EXPECT_NE(mode.c_lflag & ECHO, 0u);
    fcntl(master, F_SETFL, O_NONBLOCK);
    char echoed[8];
    EXPECT_LE(::read(master, echoed, sizeof echoed), 0);  // nothing was echoed
    // A raw read gets Ctrl-C as a byte instead of a signal.
    std::thread ctrlC(typeLater, master, "\x03");
    EXPECT_EQ(readRawByte(), 3);
    ctrlC.join();
    dup2(saved, 0);
    ::close(saved);
    ::close(slave);
    ::close(master);
}

TEST(Console, OnATerminalAnEscapeSequenceIsOneKey)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int saved = dup(0);
    dup2(slave, 0);
    std::thread typist(typeLater, master, "\x1b[Ax\x1b\r");
    EXPECT_EQ(readKeyPress(), (keys::Key{0, true}));
    typist.join();
    EXPECT_EQ(readKeyPress(), (keys::Key{'x', false}));
    EXPECT_EQ(readKeyPress(), (keys::Key{keys::kEscape, false})); // Esc, then Enter
    EXPECT_TRUE(keyWaiting());                                    // the Enter read past it
    EXPECT_EQ(readKey(), '\r');
    // readKey passes a sequence over; Esc alone is Esc once the wait has passed.
    std::thread more(typeLater, master, "\x1bOPk");
    EXPECT_EQ(readKey(), 'k');
    more.join();
    std::thread esc(typeLater, master, "\x1b");
    EXPECT_EQ(readKey(), keys::kEscape);
    esc.join();
    dup2(saved, 0);
    ::close(saved);
    ::close(slave);
    ::close(master);
}

int seen[2];
void countBreak(ctrlbreak::Key key) { ++seen[key == ctrlbreak::Key::ctrlC ? 0 : 1]; }

TEST(Console, BreakKeysRunTheHandlerAtTheNextCall)
{
    seen[0] = seen[1] = 0;
    ASSERT_TRUE(ctrlbreak::install(ctrlbreak::Key::ctrlC, countBreak));
    ASSERT_TRUE(ctrlbreak::install(ctrlbreak::Key::ctrlBreak, countBreak));
    raise(SIGINT);
    raise(SIGQUIT);
    raise(SIGQUIT);
    EXPECT_EQ(seen[0], 0);
    ctrlbreak::poll();
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 1);  // breaks that arrive together count once, as one pending flag
    ctrlbreak::poll();
    EXPECT_EQ(seen[0], 1);
    EXPECT_TRUE(ctrlbreak::install(ctrlbreak::Key::ctrlC, nullptr));
    EXPECT_TRUE(ctrlbreak::install(ctrlbreak::Key::ctrlBreak, nullptr));
}

} // namespace
} // namespace karsel::console
