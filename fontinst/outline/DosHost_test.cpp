// Date texts and the creation time field made from the platform clock.
#include "fontinst/outline/DosHost.h"

#include <gtest/gtest.h>

namespace karsel::outline {
namespace {

TEST(DosHost, DateTextsAndCreationTime)
{
    dos::Date d{1989, 6, 21, 3};
    dos::Time t{10, 22, 8, 0};
    EXPECT_EQ(sessionDateText(d, t), "Wed Jun 21 10:22:08 1989");
    EXPECT_EQ(sessionDateText(dos::Date{2026, 12, 5, 6}, dos::Time{0, 0, 0, 0}), "Sat Dec  5 00:00:00 2026");
    EXPECT_EQ(headerDateText(dos::Date{2026, 12, 5, 6}), "05 Dec 26");
    EXPECT_EQ(headerDateText(dos::Date{2000, 1, 31, 1}), "31 Jan 00");

    struct Case {
        dos::Date date;
        dos::Time time;
        std::uint32_t want;
    } cases[] = {
        {{1980, 1, 1, 2}, {0, 0, 0, 0}, 0},
        {{1980, 1, 1, 2}, {0, 0, 1, 0}, 3},             // 1 / 0.262144 = 3.8
        {{1980, 3, 1, 6}, {0, 0, 0, 0}, 19775390},      // 60 days: 1980 is a leap year
        {{1989, 6, 21, 3}, {10, 22, 8, 0}, 1140193664}, // 298894928 s
        {{2026, 12, 20, 0}, {0, 0, 0, 0}, 1359146473},  // 1482192000 s, modulo 2^32
    };
    for (const Case& c : cases)
        EXPECT_EQ(headerCreationTime(c.date, c.time), c.want) << c.date.year << "-" << int(c.date.month);
}

} // namespace
} // namespace karsel::outline
