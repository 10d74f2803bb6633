// The .MP path and the run-time resource selection.
#include "menucomp/MpPath.h"

#include <gtest/gtest.h>

using namespace karsel;
using namespace karsel::menucomp;

TEST(MpPath, NameFromSourceBehindTarget)
{
    struct Case {
        const char* source;
        const char* target;
        const char* expected;
    };
    // The dot in "/home/a.b/seed" belongs to a folder, so it must not be taken for the start of an
    // extension. "A:MENU.MU" is cut after the colon, and its empty target adds no separator.
    // "/tmp/out" gains '\' even though its own separators are '/'.
    const Case cases[] = {
        {"D:\\SRC\\KARSEL.MU", "E:\\MENUS", "E:\\MENUS\\KARSEL.MP"},
        {"D:\\SRC\\KARSEL.MU", "E:\\MENUS\\", "E:\\MENUS\\KARSEL.MP"},
        {"A:MENU.MU", "", "MENU.MP"},
        {"custom", "out", "out\\custom.MP"},
        {"/home/a.b/seed.mu", "/tmp/out/", "/tmp/out/seed.MP"},
        {"/home/a.b/seed", "/tmp/out", "/tmp/out\\seed.MP"},
        {"KARSEL.MU", "", "KARSEL.MP"},
    };
    for (const Case& c : cases) {
        const common::String path = BuildMpPath(common::String(c.source), common::String(c.target));
        EXPECT_EQ(path.view(), c.expected) << c.source << " + " << c.target;
    }
}

TEST(MpPath, RunTimeResources)
{
    // Type 8 passes with id 1 alone, while types 9 and 10 refuse just id 0.
    EXPECT_TRUE(IsRunTimeResource(1, 8));
    EXPECT_FALSE(IsRunTimeResource(2, 8));
    EXPECT_FALSE(IsRunTimeResource(0, 9));
    EXPECT_TRUE(IsRunTimeResource(1, 9));
    // The highest 16-bit id would fail here if ids were compared as signed positive numbers.
    EXPECT_TRUE(IsRunTimeResource(0xFFFF, 9));
    EXPECT_FALSE(IsRunTimeResource(0, 10));
    EXPECT_TRUE(IsRunTimeResource(16001, 10));
    EXPECT_FALSE(IsRunTimeResource(1, 11));
}
