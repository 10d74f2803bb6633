// Field codings of the scalable fonts: the access key, scrambled words, 3-byte offsets, the
// 1-or-2-byte index coding and the constraint flags rule.
#include "fontinst/scalable/SkfFont.h"

#include <gtest/gtest.h>

using namespace karsel;
using namespace karsel::scalable;

// Checks the field codings against literal stored bytes as well as by reading back what was
// written, so a change made alike to a reader and its writer still shows. No fixture is shared;
// each test builds its own key, buffer or table of cases. The tables hold the values on either
// side of each change of form.
TEST(SkfFont, KeyIsTheSumOfHeaderBytes20To93XorConstant)
{
    Bytes header(100, 0);
    EXPECT_EQ(accessKeyOf(header).value, 0x5AC3);
    header[19] = 0xFF; // outside the keyed range
    header[94] = 0xFF;
    header[20] = 0x01;
    header[93] = 0x02;
    EXPECT_EQ(accessKeyOf(header).value, 0x5AC3 ^ 3);
    for (std::size_t i = 20; i < 94; ++i)
        header[i] = 0xFF; // 74 * 255 = 18870
    EXPECT_EQ(accessKeyOf(header).value, 18870 ^ 0x5AC3);
}

TEST(SkfFont, ScrambledFieldsStoreAsDescribed)
{
    const AccessKey k{0x1234};
    Byte b[3];
    storeWord(b, 0xABCD, k);
    EXPECT_EQ(b[0], 0xCD ^ 0x34);
    EXPECT_EQ(b[1], 0xAB ^ 0x12);
    EXPECT_EQ(loadWord(b, k), 0xABCD);
    storeOffset(b, 0x0A0B0C, k);
    EXPECT_EQ(b[0], 0x0B ^ 0x34); // middle byte, XOR the key's low byte
    EXPECT_EQ(b[1], 0x0A);        // high byte, plain
    EXPECT_EQ(b[2], 0x0C ^ 0x12); // low byte, XOR the key's high byte
    EXPECT_EQ(loadOffset(b, k), 0x0A0B0Cu);
}

TEST(SkfFont, IndexCodingRoundTripsAtItsBoundaries)
{
    const AccessKey k{0x00A5};
    struct Case {
        std::uint16_t value;
        std::size_t length;
        Byte first; // plain first byte
    };
    // One byte covers 0 to 247. From 248 the value less 248 is split over two bytes, its high part
    // added to 0xF8: 503 leaves 255, so 0xF8, while 504 leaves 256, so 0xF9.
    const Case cases[] = {{0, 1, 0},      {247, 1, 247},  {248, 2, 0xF8},
                          {503, 2, 0xF8}, {504, 2, 0xF9}, {2295, 2, 0xFF}};
    for (const Case& c : cases) {
        ByteWriter out;
        FontWriter w(out, k);
        w.index(c.value);
        ASSERT_TRUE(w.ok());
        ASSERT_EQ(out.size(), c.length) << c.value;
        EXPECT_EQ(out.data()[0] ^ 0xA5, c.first) << c.value;
        FontCursor r(out.data(), k);
        EXPECT_EQ(r.index(), c.value);
        EXPECT_TRUE(r.ok());
    }
    ByteWriter out;
    FontWriter w(out, k);
    w.index(2296);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(out.size(), 0u);
}

TEST(SkfFont, ConstraintFlagsRuleAndEntryLength)
{
    struct Case {
        Byte flags;
        bool valid;
        std::size_t length;
    };
    // The length is 2 plus one for each set bit except bit 6: 0x0B has three, giving 5, and 0x48
    // counts only bit 3, giving 3. It is defined for refused flags too.
    const Case cases[] = {
        {0x08, true, 3},  {0x0A, true, 4},  {0x0B, true, 5},  {0x38, true, 5},  {0xBF, true, 9},
        {0x00, false, 2}, {0x09, false, 4}, {0x18, false, 4}, {0xC8, false, 4}, {0x48, true, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(constraintFlagsValid(c.flags), c.valid) << int(c.flags);
        EXPECT_EQ(constraintEntryLength(c.flags), c.length) << int(c.flags);
    }
}

TEST(SkfFont, ZoneIntervalsFollowTheFirstNonNegativeCoordinate)
{
    struct Case {
        std::vector<std::int16_t> coords;
        std::size_t intervals;
    };
    // Each result is the number of coordinates, plus one unless the first non-negative one is 0:
    // {0, 10} gives 2, {5, 10} gives 3.
    const Case cases[] = {
        {{}, 1}, {{0, 10}, 2}, {{5, 10}, 3}, {{-4, 0, 9}, 3}, {{-4, 3}, 3}, {{-4, -2}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoneIntervals(c.coords), c.intervals);
}
