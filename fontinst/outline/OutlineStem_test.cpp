// File stems of the outline installer: subsequence order, padding, neighbours, digits, safety.
#include "fontinst/outline/OutlineStem.h"

#include <gtest/gtest.h>

namespace karsel::outline {
namespace {

UsedStems usedOf(std::initializer_list<const char*> stems)
{
    UsedStems u;
    for (const char* s : stems)
        u.add(s);
    return u;
}

TEST(OutlineStem, Choices)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> used;
        const char* want;
    } cases[] = {
        {"Delta", {}, "Delt"},
        {"Delta", {"Delt"}, "Dela"},
        {"Delta", {"Delt", "DELA"}, "Deta"},
        {"Delta", {"Delt", "Dela", "Deta"}, "Dlta"},
        {"Delta", {"Delt", "Dela", "Deta", "Dlta"}, "elta"},
        {"X", {}, "X000"},
        {"Ab", {}, "Ab00"},
        {"New Face", {}, "New_"},
        {"Roman Bold Italic", {}, "Roma"}, // only the first eight characters
        // Every choice of AB00 taken: the halfway stem between AB00 and AD00.
        {"AB", {"AB00", "AD00"}, "AC00"},
        // The halfway stem keeps the other characters as listed.
        {"X", {"Dutc", "Orio", "X000"}, "Iutc"},
        // No room between neighbours: the digit stems.
        {"AB", {"AB00", "AC00"}, "0000"},
        {"AB", {"AB00", "AC00", "0000", "1000"}, "9000"}, // halfway between 1000 and AB00
        // Unsafe characters never make a stem.
        {"a.b\\c/d:e", {}, "abcd"},
        {"*?\"'", {}, "0000"},
    };
    for (const Case& c : cases) {
        auto got = chooseOutlineStem(c.name, usedOf(c.used));
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, c.want) << c.name;
    }
}

TEST(OutlineStem, UsedStemsArePaddedSortedAndCaseBlind)
{
    UsedStems u = usedOf({"zz", "AD00", "ab00"});
    EXPECT_EQ(u.sorted(), (std::vector<std::string>{"ab00", "AD00", "zz00"}));
    EXPECT_TRUE(u.contains("AB00"));
    EXPECT_FALSE(u.contains("AC00"));
    EXPECT_EQ(*chooseOutlineStem("ab", u), "ac00"); // the listed stem ab00, one character raised
    EXPECT_TRUE(isStemSafe("A_1~"));
    for (const char* bad : {"a b", "a.b", "a\\b", "a:b", "a*", "a?", "a\"", "a'", "", "a\x01"})
        EXPECT_FALSE(isStemSafe(bad)) << bad;
}

} // namespace
} // namespace karsel::outline
