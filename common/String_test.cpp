// Length-prefixed strings: capacity cuts, 1-based positions, ordering, escapes, byte blocks.
#include "common/String.h"

#include <gtest/gtest.h>

#include <array>

#include "common/ByteStr.h"

namespace karsel::common {
namespace {

// Checks the string operations and the byte helpers against small literal inputs, many of them in
// tables that pair an input with its expected result. The loops stream the input into the failure
// text, so a broken row can be found without a debugger. Each test builds its own objects and
// shares no state with the others, so they can run in any order. Small capacities are chosen on
// purpose, to make the silent cut happen within a few characters.
TEST(String, CutsAtCapacity)
{
    String s("xy", 4);
    // Capacity 4 leaves room for two characters after "xy", so the final 'c' is dropped.
    Append(s, "abc");
    EXPECT_EQ(s, "xyab");
    AppendChar(s, 'z');
    EXPECT_EQ(s, "xyab");
    String big(std::string(300, 'q'));
    EXPECT_EQ(big.length(), 255u);
    String zero("abc", 0);
    EXPECT_TRUE(zero.empty());
    // The length byte comes first in the prefixed form, so four characters put 4 there.
    EXPECT_EQ(s.prefixed()[0], 4);
}

TEST(String, CharacterArrays)
{
    // The characters behind the NUL show that copying stops at the NUL and not at the array's
    // size; the next array has no NUL, so there the size must end the copy.
    const std::array<char, 6> withNul{'a', 'b', '\0', 'c', 'd', 'e'};
    const std::array<char, 3> noNul{'x', 'y', 'z'};
    String s(10);
    FromChars(s, withNul);
    EXPECT_EQ(s, "ab");
    FromChars(s, noNul);
    EXPECT_EQ(s, "xyz");
    String cut(2);
    FromChars(cut, noNul);
    EXPECT_EQ(cut, "xy");

    // Three bytes hold two characters and the NUL. Reading out.data() as a C string below relies
    // on that NUL replacing the last '#'.
    std::array<char, 3> out{'#', '#', '#'};
    ToChars(String("hello"), out);
    EXPECT_EQ(std::string(out.data()), "he");
    ToChars(String("hello"), std::span<char>());  // nothing to write into, nothing written
}

TEST(String, CompareTable)
{
    struct Case {
        const char* a;
        const char* b;
        int plain;
        int noCase;
    };
    // "a" against "B" changes sign between the columns: 0x61 is above 0x42, but 'A' is below 'B'.
    // The rows with \xff and \x80 pass only when bytes compare as unsigned values.
    const Case cases[] = {
        {"ab", "abc", -1, -1}, {"b", "abc", 1, 1},     {"", "", 0, 0},     {"abc", "abc", 0, 0},
        {"abc", "ab", 1, 1},   {"a", "B", 1, -1},      {"ABC", "abc", -1, 0}, {"\xff", "a", 1, 1},
        {"", "a", -1, -1},     {"x\x80", "x\x7f", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Compare(String(c.a), String(c.b)), c.plain) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareNoCase(String(c.a), String(c.b)), c.noCase) << c.a << " vs " << c.b;
    }
}

TEST(String, PosTable)
{
    struct Case {
        const char* pattern;
        const char* s;
        int pos;
        int noCase;
    };
    // "aa" occurs in "baaa" at 2 and at 3, and the first one counts. "abcd" is longer than the
    // text searched.
    const Case cases[] = {
        {"b", "abc", 2, 2},   {"z", "abc", -1, -1}, {"bc", "abc", 2, 2},  {"abcd", "abc", -1, -1},
        {"", "abc", -1, -1},  {"B", "abc", -1, 2},  {"aa", "baaa", 2, 2}, {"c", "abc", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pos(String(c.pattern), String(c.s)), c.pos) << c.pattern << " in " << c.s;
        EXPECT_EQ(PosNoCase(String(c.pattern), String(c.s)), c.noCase) << c.pattern << " in " << c.s;
    }
    EXPECT_EQ(PosChar('c', String("abc")), 3);
    EXPECT_EQ(PosChar('q', String("abc")), -1);
}

TEST(String, CopyInsertDeleteTable)
{
    struct CopyCase {
        const char* s;
        std::size_t pos, count, cap;
        const char* want;
    };
    // Position 4 of "abc" is just past the end and gives an empty result; position 0 is treated as
    // 1.
    const CopyCase copies[] = {
        {"abcdef", 2, 3, 255, "bcd"}, {"abcdef", 5, 10, 255, "ef"}, {"abc", 4, 1, 255, ""},
        {"abc", 1, 0, 255, ""},       {"abcdef", 1, 6, 2, "ab"},    {"abc", 0, 2, 255, "ab"},
    };
    for (const CopyCase& c : copies) {
        String dst(c.cap);
        Copy(dst, String(c.s), c.pos, c.count);
        EXPECT_EQ(dst, c.want) << c.s << " " << c.pos << " " << c.count;
    }

    struct EditCase {
        const char* s;
        std::size_t pos, count;
        const char* inserted;  // Insert("XY") at pos
        const char* deleted;   // Delete(pos, count)
    };
    // Deleting 5 from position 3 of "abc" removes min(5, 3 - 3 + 1) = 1 character. Position 9
    // appends on insertion but removes nothing on deletion.
    const EditCase edits[] = {
        {"abc", 1, 1, "XYabc", "bc"}, {"abc", 3, 5, "abXYc", "ab"}, {"abc", 4, 1, "abcXY", "abc"},
        {"abc", 9, 1, "abcXY", "abc"}, {"abc", 2, 0, "aXYbc", "abc"}, {"", 1, 1, "XY", ""},
    };
    for (const EditCase& c : edits) {
        String ins(c.s);
        Insert(ins, String("XY"), c.pos);
        EXPECT_EQ(ins, c.inserted) << c.s << " at " << c.pos;
        String del(c.s);
        Delete(del, c.pos, c.count);
        EXPECT_EQ(del, c.deleted) << c.s << " at " << c.pos;
    }
    String full("abcd", 4);
    Insert(full, String("XY"), 2);
    EXPECT_EQ(full, "aXYb");  // what does not fit falls off the end
    // "!aXYb" would need five characters, so the 'b' goes.
    InsertChar(full, '!', 1);
    EXPECT_EQ(full, "!aXY");
}

TEST(String, SourcesMayBeTheDestination)
{
    // Source and destination are one object here, so an operation that overwrote its source too
    // early would fail. The last step puts "ba" before position 2 of "ba": b + ba + a.
    String s("ab", 5);
    Concat(s, s, s);
    EXPECT_EQ(s, "abab");
    Copy(s, s, 2, 2);
    EXPECT_EQ(s, "ba");
    Insert(s, s, 2);
    EXPECT_EQ(s, "bbaa");
}

TEST(String, CaseTrimReplaceJustify)
{
    // The byte \xe4 lies outside a..z and must come through unchanged. The hex escape ends at 'Z',
    // which is no hex digit.
    String s("  a\xe4Z 1  ");
    UpperAscii(s);
    EXPECT_EQ(s, "  A\xe4Z 1  ");
    TrimRight(s);
    EXPECT_EQ(s, "  A\xe4Z 1");
    Trim(s);
    EXPECT_EQ(s, "A\xe4Z 1");
    ReplaceChar(s, ' ', '_');
    EXPECT_EQ(s, "A\xe4Z_1");
    String blanks("   ");
    Trim(blanks);
    EXPECT_TRUE(blanks.empty());

    struct Case {
        JustifyMode mode;
        const char* want;
    };
    // Two characters in a field of 5 leave 3 blanks: centring puts 3 / 2 = 1 in front and 2
    // behind.
    const Case cases[] = {{JustifyMode::asIs, "ab"}, {JustifyMode::centre, " ab  "}, {JustifyMode::right, "   ab"}};
    for (const Case& c : cases) {
        String field(5);
        Justify(field, String("ab"), c.mode);
        EXPECT_EQ(field, c.want);
    }
    // Without free space there is nothing to align, so even right alignment keeps the first
    // characters.
    String narrow(2);
    Justify(narrow, String("abcd"), JustifyMode::right);
    EXPECT_EQ(narrow, "ab");
}

TEST(String, ExpandEscapesTable)
{
    struct Case {
        const char* src;
        // A std::string and not a C string, because one expected result is a single character of
        // code 0.
        std::string want;
    };
    // The digits are decimal: 066 is 'B', and 321 - 256 = 65 is 'A'.
    const Case cases[] = {
        {"A\\066C", "ABC"},
        {"\\x12", "x12"},
        {"\\65", "A"},
        {"\\0651", "A1"},  // at most three digits
        {"\\321", std::string(1, '\x41')},  // 321 modulo 256
        {"\\\\", "\\"},
        {"ab\\", "ab"},  // a backslash at the very end stands for nothing
        {"a\\x", "ax"},  // near the end: still the character after it
        {"a\\xy", "axy"},
        {"\\0", std::string(1, '\0')},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        String dst;
        ExpandEscapes(dst, String(c.src));
        EXPECT_EQ(dst.str(), c.want) << c.src;
    }
    String small(2);
    ExpandEscapes(small, String("\\65\\66\\67"));
    EXPECT_EQ(small, "AB");
}

TEST(ByteStr, DirectionalCopiesScansAndCompare)
{
    // A low-first copy would read bytes it had already overwritten and give 1, 2, 1, 2, 1, 2.
    std::array<std::uint8_t, 6> up{1, 2, 3, 4, 5, 6};
    CopyBytesHL(up.data(), up.data() + 2, 4);  // moving up over itself needs the high-first copy
    EXPECT_EQ(up, (std::array<std::uint8_t, 6>{1, 2, 1, 2, 3, 4}));
    std::array<std::uint8_t, 6> down{1, 2, 3, 4, 5, 6};
    // Moving down is the mirror case: a high-first copy would give 5, 6, 5, 6, 5, 6.
    CopyBytesLH(down.data() + 2, down.data(), 4);
    EXPECT_EQ(down, (std::array<std::uint8_t, 6>{3, 4, 5, 6, 5, 6}));

    std::array<std::uint8_t, 5> b{' ', ' ', 'x', ' ', 'y'};
    EXPECT_EQ(ScanBytes(b.data(), 5, 'x', ScanMode::equal), 2u);
    EXPECT_EQ(ScanBytes(b.data(), 5, ' ', ScanMode::different), 2u);
    // A scan without a hit returns the full count.
    EXPECT_EQ(ScanBytes(b.data(), 5, 'q', ScanMode::equal), 5u);
    // A negative count scans downwards from the pointer, and the result is the distance walked:
    // from 'y' at index 4 to 'x' at index 2.
    EXPECT_EQ(ScanBytes(b.data() + 4, -5, 'x', ScanMode::equal), 2u);
    EXPECT_EQ(ScanBytes(b.data() + 3, -4, ' ', ScanMode::different), 1u);
    std::array<std::uint16_t, 3> w{7, 7, 9};
    EXPECT_EQ(ScanWords(w.data(), 3, 7, ScanMode::different), 2u);
    FillWords(w.data(), 3, 0x1234);
    EXPECT_EQ(w[2], 0x1234);
    FillBytes(b.data(), 5, 'a');
    EXPECT_EQ(b[4], 'a');

    // 0x80 is above 0x7f only as an unsigned byte; a signed comparison would turn the result
    // round.
    const std::uint8_t x[] = {1, 2, 0x80};
    const std::uint8_t y[] = {1, 2, 0x7f};
    EXPECT_EQ(CompBytes(x, y, 3), 1);
    EXPECT_EQ(CompBytes(y, x, 3), -1);
    EXPECT_EQ(CompBytes(x, y, 2), 0);
}

}  // namespace
}  // namespace karsel::common
