// Terminal key sequences split into keys: arrows, function keys and Alt keys are one key each,
// Esc is an ESC that nothing follows, and the bytes after a key are keys of their own.
#include "platform/KeySequence.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace karsel::keys {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The keys as text: a character as itself, Esc as "<esc>", a sequence key as "<seq>".
std::string shown(const std::vector<Key>& keys)
{
    std::string out;
    for (const Key& k : keys) {
        if (k.sequence) out += "<seq>";
        else if (k.code == kEscape) out += "<esc>";
        else out += static_cast<char>(k.code);
    }
    return out;
}

TEST(KeySequence, BytesThatArriveTogetherSplitIntoKeys)
{
    // 32 bytes are one key, the rest are keys of their own.
    const std::string overlong = "\x1b[" + std::string(40, '1') + "A";
    const std::string overlongKeys = "<seq>" + std::string(10, '1') + "A";
    struct Case {
        const char* what;
        std::string_view bytes;
        const char* keys;
    } cases[] = {
        {"plain keys", "ab\n", "ab\n"},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "<seq><seq><seq><seq>"},
        {"keypad form of an arrow", "\x1bOA", "<seq>"},
        {"function keys F1 and F5", "\x1bOP\x1b[15~", "<seq><seq>"},
        {"Linux console F1", "\x1b[[A", "<seq>"},
        {"modified key", "\x1b[1;5C", "<seq>"},
        {"Alt with a letter", "\x1bx", "<seq>"},
        {"keys after a sequence", "\x1b[Ay\n", "<seq>y\n"},
        {"lone Esc at the end", "ab\x1b", "ab<esc>"},
        {"Esc before Enter", "\x1b\n", "<esc>\n"},
        {"two Esc keys", "\x1b\x1b", "<esc><esc>"},
        {"Esc before an arrow", "\x1b\x1b[A", "<esc><seq>"},
        {"sequence begun, then a pause", "\x1b[1;", "<seq>"},
        {"control byte ends a sequence", "\x1b[1\n", "<seq>\n"},
        {"byte above 126 ends a sequence", "\x1b[\xc3z", "<seq>\xc3z"},
        {"Linux console form cut short", "\x1b[[\n", "<seq>\n"},
        {"overlong sequence cut", overlong, overlongKeys.c_str()},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(splitKeys(bytesOf(c.bytes))), c.keys) << c.what;
}

TEST(KeySequence, AResultNeverLooksPastTheByteThatDecidedIt)
{
    EXPECT_EQ(scanSequence(bytesOf("\x1b")), (ScanResult{Scan::more, 1}));
    EXPECT_EQ(scanSequence(bytesOf("\x1b[")), (ScanResult{Scan::more, 2}));
    EXPECT_EQ(scanSequence(bytesOf("\x1b[A")), (ScanResult{Scan::sequence, 3}));
    EXPECT_EQ(scanSequence(bytesOf("\x1b[1\r")), (ScanResult{Scan::sequence, 3}));
    EXPECT_EQ(scanSequence(bytesOf("\x1b\r")), (ScanResult{Scan::escape, 1}));
    EXPECT_EQ(scanSequence(bytesOf("x")), (ScanResult{Scan::escape, 1}));
    EXPECT_EQ(scanSequence({}), (ScanResult{Scan::escape, 1}));
}

} // namespace
} // namespace karsel::keys
