// Number to text and text to number, with their statuses.
#include "common/NumConv.h"

#include <gtest/gtest.h>

#include "common/FastConv.h"

namespace karsel::common {
namespace {

// The capacity of the target string decides the outcome: a form that fits is written whole, and
// one that does not leaves the string empty instead of a cut-off number.
TEST(NumConv, DecimalFormsAreAllOrNothing)
{
    struct Case {
        std::uint32_t value;
        std::size_t cap;
        const char* word;    // WordToStr of the low 16 bits
        const char* dword;   // DblWdToStr
    };
    // 4294967295 has 65535 in its low 16 bits. At capacity 9 those five digits fit, while the ten
    // digits of the full value do not.
    const Case cases[] = {
        {0, 5, "0", "0"},
        {12345, 4, "", ""},
        {12345, 5, "12345", "12345"},
        {65535, 255, "65535", "65535"},
        {4294967295u, 10, "65535", "4294967295"},
        {4294967295u, 9, "65535", ""},
    };
    for (const Case& c : cases) {
        String w(c.cap);
        WordToStr(static_cast<std::uint16_t>(c.value), w);
        EXPECT_EQ(w, c.word) << c.value;
        String d(c.cap);
        DblWdToStr(c.value, d);
        EXPECT_EQ(d, c.dword) << c.value;
    }
    struct IntCase {
        std::int16_t value;
        std::size_t cap;
        const char* want;
        NumStatus status;
    };
    // The sign takes a place too: -32768 needs six characters, so capacity 5 gives range, while
    // 32767 fits in exactly five.
    const IntCase ints[] = {
        {-32768, 6, "-32768", NumStatus::ok}, {-32768, 5, "", NumStatus::range}, {-1, 2, "-1", NumStatus::ok},
        {0, 1, "0", NumStatus::ok},           {32767, 5, "32767", NumStatus::ok},
    };
    for (const IntCase& c : ints) {
        String s(c.cap);
        EXPECT_EQ(IntToText(c.value, s), c.status) << c.value;
        EXPECT_EQ(s, c.want) << c.value;
    }
    String small(4);
    EXPECT_EQ(CardToText(12345, small), NumStatus::range);
    EXPECT_EQ(CardToText(1234, small), NumStatus::ok);

    // AppendCard formats into a scratch string of five, enough for 65535, and only the append
    // cuts. With capacity 4 and two characters taken, 1234 leaves 12.
    String line("n=", 4);
    AppendCard(line, 1234);
    EXPECT_EQ(line, "n=12");
}

TEST(NumConv, TextToCardTable)
{
    struct Case {
        const char* text;
        std::uint16_t value;
        NumStatus status;
        const char* after;  // the caller's string afterwards
    };
    // For 4294967301 the accumulator goes 4, 42, 429, 4294, 42949, 429496 and then stands still,
    // being past 65535. A bad character keeps the digits before it, so 4x2 gives 4.
    const Case cases[] = {
        {" +42 ", 42, NumStatus::ok, "42"},
        {"4x2", 4, NumStatus::notNumber, "4x2"},
        {"70000", 0, NumStatus::range, "70000"},
        {"65535", 65535, NumStatus::ok, "65535"},
        {"65536", 0, NumStatus::range, "65536"},
        {"", 0, NumStatus::notNumber, ""},
        {"   ", 0, NumStatus::notNumber, ""},
        {"+", 0, NumStatus::notNumber, ""},
        {"++1", 0, NumStatus::notNumber, "+1"},
        {"-5", 0, NumStatus::notNumber, "-5"},
        {"007", 7, NumStatus::ok, "007"},
        {"4294967301", 0, NumStatus::range, "4294967301"},  // would wrap to 5 in 32 bits
        {"1 2", 1, NumStatus::notNumber, "1 2"},
    };
    for (const Case& c : cases) {
        // Built afresh for each row because TextToCard edits its argument.
        String s(c.text);
        const CardResult r = TextToCard(s);
        EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(r.status, c.status) << '"' << c.text << '"';
        EXPECT_EQ(s, c.after) << '"' << c.text << '"';
    }
}

TEST(NumConv, TextToIntTable)
{
    struct Case {
        const char* text;
        std::int16_t value;
        NumStatus status;
    };
    // -40000 and -70000 reach -32768 by two routes: 40000 is a valid cardinal above the limit,
    // whereas 70000 comes back from TextToCard as range with value 0.
    const Case cases[] = {
        {"-32768", -32768, NumStatus::ok}, {"40000", 32767, NumStatus::range}, {"32767", 32767, NumStatus::ok},
        {"32768", 32767, NumStatus::range}, {"-40000", -32768, NumStatus::range}, {"-70000", -32768, NumStatus::range},
        {"-0", 0, NumStatus::ok},          {"-", 0, NumStatus::notNumber},     {"12a", 12, NumStatus::notNumber},
        {"-12a", -12, NumStatus::notNumber},
    };
    for (const Case& c : cases) {
        String s(c.text);
        const IntResult r = TextToInt(s);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.status, c.status) << c.text;
    }
}

}  // namespace
}  // namespace karsel::common
