// Byte order helpers and the bounds-checked reader and writer.
#include "base/Bytes.h"

#include <gtest/gtest.h>

using namespace karsel;

TEST(Bytes, LoadsAndStoresBothOrders)
{
    Byte b[4] = {};
    // Little-endian puts the low byte at the lowest address, so b starts 0x34, 0x12.
    storeLE16(b, 0x1234);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(loadLE16(b), 0x1234);
    storeBE24(b, 0xABCDEF);
    EXPECT_EQ(b[0], 0xAB);
    // Three bytes are written, 0xAB, 0xCD, 0xEF, and b[3] is left alone.
    EXPECT_EQ(b[2], 0xEF);
    EXPECT_EQ(loadBE24(b), 0xABCDEFu);
    storeLE32(b, 0xDEADBEEF);
    EXPECT_EQ(loadLE32(b), 0xDEADBEEFu);
    storeBE32(b, 0xDEADBEEF);
    EXPECT_EQ(b[0], 0xDE);
    EXPECT_EQ(loadBE32(b), 0xDEADBEEFu);
}

TEST(Bytes, ReaderFailsStickyPastTheEnd)
{
    const Bytes data = {1, 2, 3};
    ByteReader r(data);
    EXPECT_EQ(r.le16(), 0x0201);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.le16(), 0);  // only one byte left
    EXPECT_FALSE(r.ok());
    // The failed le16 did not move the position, so byte 3 is still unread, but has() tests the
    // sticky flag before the range.
    EXPECT_EQ(r.u8(), 0);  // stays failed
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(Bytes, WriterPatchesOnlyWhatWasWritten)
{
    ByteWriter w;
    w.le16(0xAAAA);
    w.be24(0x010203);
    w.putLE16(0, 0x1122);
    EXPECT_TRUE(w.ok());
    w.putLE32(3, 0);  // would run past the end
    EXPECT_FALSE(w.ok());
    // Five bytes are written, so a four-byte patch at 3 does not fit. It is refused whole, and
    // even the two bytes in range keep their values.
    EXPECT_EQ(w.data(), (Bytes{0x22, 0x11, 1, 2, 3}));
}
