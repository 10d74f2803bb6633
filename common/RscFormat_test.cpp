// The resource container's bytes: header, directory, kind check, first match, builder.
#include "common/RscFormat.h"

#include <gtest/gtest.h>

namespace karsel::common {
namespace {

// Checks the container format through its public functions, with expected bytes and offsets worked
// out by hand. The kind check runs from a table, the builder's output is parsed back and compared
// entry by entry, and a small valid file is then cut or altered so that ParseRscFile meets each
// refusal separately.
TEST(RscFormat, KindCheckTable)
{
    struct Case {
        std::uint16_t stored, expected;
        bool accepted;
    };
    // The pair 0x00DA, 0x00DA passes by equality alone, since its high byte is 0. The last row
    // shows that the wildcard needs the whole expected value 0x00DA, not just a low byte of 0xDA.
    const Case cases[] = {
        {0xDA01, 0xDA01, true},  {0xFE01, 0x00DA, true},  {0xFE01, 0xDA01, false}, {0x00DA, 0x00DA, true},
        {0xDA77, 0x00DA, true},  {0xFD00, 0x00DA, true},  {0xDB01, 0x00DA, false}, {0x01DA, 0x00DA, false},
        {0xDA02, 0xDA01, false}, {0x1234, 0x1234, true},  {0xDA01, 0x01DA, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RscKindAccepted(c.stored, c.expected), c.accepted) << std::hex << c.stored << " " << c.expected;
}

TEST(RscFormat, BuilderLayoutAndParseRoundTrip)
{
    RscFileBuilder empty(kMenuFileKind);
    const Bytes e = empty.finish();
    // Directory offset 8, count 0, then the kind with its low byte first.
    EXPECT_EQ(e, (Bytes{8, 0, 0, 0, 0, 0, 0x01, 0xDA}));

    RscFileBuilder b(kMenuFileKind);
    const Bytes three{1, 2, 3};
    const Bytes five{4, 5, 6, 7, 8};
    b.add(7, 9, three);
    b.add(7, 9, five);  // same id and type: the first one is found
    b.addValue(16001, three);
    const Bytes file = b.finish();
    // The value takes 5 bytes, its 2-byte count plus 3, so the total is 57.
    ASSERT_EQ(file.size(), 8u + 3 + 5 + 5 + 3 * 12);
    const std::optional<RscImage> image = ParseRscFile(file, kAnyMenuKind);
    ASSERT_TRUE(image);
    // Header 8 plus 13 data bytes puts the directory at 21.
    EXPECT_EQ(image->header, (RscHeader{21, 3, kMenuFileKind}));
    ASSERT_EQ(image->entries.size(), 3u);
    EXPECT_EQ(image->entries[0], (RscEntry{7, 9, 8, 3}));
    EXPECT_EQ(image->entries[1], (RscEntry{7, 9, 11, 5}));
    EXPECT_EQ(image->entries[2], (RscEntry{16001, kValueType, 16, 5}));
    EXPECT_EQ(FindRscEntry(image->entries, 7, 9), 0u);
    EXPECT_EQ(FindRscEntry(image->entries, 9, 7), std::nullopt);
    const std::span<const Byte> value = RscEntryBytes(file, image->entries[2]);
    EXPECT_EQ(Bytes(value.begin(), value.end()), (Bytes{3, 0, 1, 2, 3}));
}

TEST(RscFormat, RefusesShortAndForeignFiles)
{
    // This file is 22 bytes long: header 8, data 2, one entry of 12. Dropping its last byte leaves
    // 11 for the directory, less than one entry.
    RscFileBuilder b(kMenuFileKind);
    b.add(1, 1, Bytes{9, 9});
    Bytes file = b.finish();
    EXPECT_FALSE(ParseRscFile(std::span<const Byte>(file).first(7), kMenuFileKind));  // short header
    EXPECT_FALSE(ParseRscFile(file, 0x1234));                                          // kind refused
    EXPECT_FALSE(ParseRscFile(std::span<const Byte>(file).first(file.size() - 1), kMenuFileKind));  // short directory
    // Overwrites only the directory offset; kind and count stay valid, so the refusal comes from
    // the offset.
    storeLE32(file.data(), 0xFFFFFFF0);
    EXPECT_FALSE(ParseRscFile(file, kMenuFileKind));  // directory beyond the end

    // An entry pointing past the end gives what the file holds, and is reported as outside.
    const RscEntry outside{1, 1, 8, 100};
    EXPECT_FALSE(RscEntryInside(outside, file.size()));
    EXPECT_EQ(RscEntryBytes(file, outside).size(), file.size() - 8);
    EXPECT_TRUE(RscEntryBytes(file, RscEntry{1, 1, 0xFFFFFFFF, 0xFFFFFFFF}).empty());
    // In 32 bits this end would wrap to 1 and seem to lie inside the 22 bytes.
    EXPECT_FALSE(RscEntryInside(RscEntry{1, 1, 0xFFFFFFFF, 2}, file.size()));
}

}  // namespace
}  // namespace karsel::common
