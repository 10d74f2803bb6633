// The console layer over the host's console bytes.
#include "common/Terminal.h"

#include <array>
#include <optional>

#include "common/FastConv.h"
#include "common/Host.h"

namespace karsel::common {

namespace {
// Turns program characters into console bytes and keys into program characters, with one code for
// the end of a line in both directions. Output goes through WriteChar, which handles the special
// codes; input goes through ReadChar, and ReadLine builds its editing and echo on these two. The
// tab width, the last character read and the push-back flag live in one state shared by all
// callers.
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kErase = 127;
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kNotWritable = 255;

struct TerminalState {
    std::uint8_t tabWidth = 8;
    std::uint8_t last = ' ';
    bool pushedBack = false;
};
TerminalState& state()
{
    // Built on the first call with its default values, so the state is usable even before
    // InitTerminal.
    static TerminalState s;
    return s;
}

void put(std::uint8_t c) { host::writeConsole(std::span<const std::uint8_t>(&c, 1)); }
}  // namespace

void InitTerminal() { state() = TerminalState{}; }

void SetTabWidth(std::uint8_t width) { state().tabWidth = width; }

void WriteChar(std::uint8_t c)
{
    if (c == kEndOfLine) {
        static constexpr std::array<std::uint8_t, 2> kCrLf{kReturn, kLineFeed};
        host::writeConsole(kCrLf);
    } else if (c == kErase) {
        static constexpr std::array<std::uint8_t, 3> kRubOut{kBackspace, ' ', kBackspace};
        host::writeConsole(kRubOut);
    } else if (c != kNotWritable) {
        put(c);
    }
}

void WriteString(const String& s) { WriteString(s.view()); }

void WriteString(std::string_view s)
{
    for (char c : s) WriteChar(static_cast<std::uint8_t>(c));
}

void WriteLineEnd() { WriteChar(kEndOfLine); }

void WriteNumber(std::uint16_t value)
{
    // Five digits are enough for the largest value, 65535.
    String digits(5);
    WordToStr(value, digits);
    WriteString(digits);
}

void WriteMessage(std::string_view text, const String& fileName)
{
    if (text.size() > kMessageWidth) text = text.substr(0, kMessageWidth);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    WriteString(text);
    WriteChar(' ');
    WriteString(fileName);
    WriteLineEnd();
}

bool KeyPressed() { return host::keyWaiting(); }

void ReadChar(std::uint8_t& c)
{
    TerminalState& st = state();
    if (st.pushedBack) {
        st.pushedBack = false;
        c = st.last;
        return;
    }
    // Must be taken before st.last is overwritten below; it lets a carriage return and line feed
    // pair count as a single line end.
    const bool afterLineEnd = st.last == kEndOfLine;
    std::optional<std::uint8_t> key = host::readKey();
    if (key == kLineFeed && afterLineEnd) key = host::readKey();
    c = key.value_or(kEndOfLine);
    if (c == kReturn) c = kEndOfLine;
    st.last = c;
}

// Sets a flag only, so two calls in a row still give the character back once.
void PushBack() { state().pushedBack = true; }

void ReadLine(String& s)
{
    const std::size_t n = s.capacity();
    const std::uint8_t tabWidth = state().tabWidth;
    std::array<std::uint8_t, String::kMaxCapacity + 1> line{};
    // Index 0 stays unused: p is the 1-based position of the next character, and p - 1 characters
    // are held.
    std::size_t p = 1;
    for (;;) {
        std::uint8_t c = 0;
        ReadChar(c);
        if (c == kEndOfLine || c == kEscape) break;
        if (c == kBackspace) {
            if (p > 1) {
                WriteChar(kErase);
                --p;
            }
        } else if (c == kTab) {
            if (tabWidth == 0 || p > n) {
                WriteChar(kBell);
                continue;
            }
            // Blanks run to the next tab stop or to the capacity. With width 8 and three
            // characters typed, p goes from 4 to 9, which is five blanks.
            do {
                line[p++] = ' ';
                WriteChar(' ');
            } while ((p - 1) % tabWidth != 0 && p <= n);
        } else if (p > n) {
            WriteChar(kBell);
        } else {
            line[p++] = c;
            WriteChar(c);
        }
    }
    s.assign(std::string_view(reinterpret_cast<const char*>(line.data() + 1), p - 1));
}

}  // namespace karsel::common
