// Outline font loading and saving: formats, limits, item widths, O1/O2, scrambling, memory.
#include "fontinst/outline/OutlineFont.h"
#include "fontinst/outline/TestLogPort.h"

#include <gtest/gtest.h>

namespace karsel::outline {
namespace {

// A small C2. font: three characters with identifiers, two pairs, one track.
OutlineFont sampleFont(std::uint16_t flags = flag::kIds | flag::kPairs | flag::kTracks)
{
    OutlineFont f;
    // The size counts 16-bit words: 143 words are 286 bytes, the shortest body that still holds
    // the key selector. ScramblingFollowsTheFixedKey drops it to 142 to lose the selector.
    f.headerSection = SectionHeader{{'F', 'H'}, 143, 0, 0};
    f.setText(hdr::kFormat, 8, "C2.1");
    f.setText(hdr::kTypeface, 4, "ABCD");
    f.setText(hdr::kFontName, 70, "N");
    f.setU16(hdr::kResolution, 1000);
    f.setU16(hdr::kFlags, flags);
    f.setU16(hdr::kCharCount, 3);
    f.setU16(hdr::kKeySelector, 0x2B17);
    f.pairs = {{0, 1, -20}, {2, 1, 7}};
    f.tracks = {{{1, 2, 3, 4}}};
    // Counted in words, so it has to match the four values of the track above.
    f.trackSection.itemSize = 4;
    for (std::uint16_t i = 0; i < 3; ++i)
        f.directory.push_back({static_cast<std::uint16_t>(500 + i), i, static_cast<std::uint16_t>(65 + i)});
    // Three little-endian words of 0xE300, one for each character, since the directory positions
    // are 0, 1 and 2.
    f.outline = {0x00, 0xE3, 0x00, 0xE3, 0x00, 0xE3};
    // Runs last because section sizes and positions follow from the contents. A test that changes
    // the contents or an item size afterwards has to call it again, unless it means to set the
    // layout by hand.
    layoutSections(f);
    return f;
}

// Member order matters: the log is built on the port and the memory table on the log, so each has
// to be declared before its user. The lambda holds this, so a copied fixture would still write to
// the first one's console string.
struct Fixture {
    StringLogPort port;
    ErrorLog log{port};
    std::string console;
    MemoryTable memory{log, [this](std::string_view s) { console += s; }};
};

void expectSameFont(const OutlineFont& a, const OutlineFont& b)
{
    EXPECT_EQ(a.header, b.header);
    // The size checks are ASSERTs so that the loops below never index past the shorter list. A
    // failing ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(a.pairs.size(), b.pairs.size());
    for (std::size_t i = 0; i < a.pairs.size(); ++i) {
        EXPECT_EQ(a.pairs[i].first, b.pairs[i].first);
        EXPECT_EQ(a.pairs[i].second, b.pairs[i].second);
        EXPECT_EQ(a.pairs[i].adjust, b.pairs[i].adjust);
    }
    ASSERT_EQ(a.directory.size(), b.directory.size());
    for (std::size_t i = 0; i < a.directory.size(); ++i) {
        EXPECT_EQ(a.directory[i].setWidth, b.directory[i].setWidth);
        EXPECT_EQ(a.directory[i].position, b.directory[i].position);
        EXPECT_EQ(a.directory[i].id, b.directory[i].id);
    }
    ASSERT_EQ(a.tracks.size(), b.tracks.size());
    EXPECT_EQ(a.outline, b.outline);
}

TEST(OutlineFont, SaveThenLoadGivesTheSameFont)
{
    // A pair has three fields, so a 2-word item has to pack what a 3-word item can store one field
    // to a word. Both forms must give back the same values, the negative adjustment -20 included.
    for (std::uint16_t pairItem : {2, 3}) {
        Fixture fx;
        OutlineFont f = sampleFont();
        f.pairSection.itemSize = pairItem;
        layoutSections(f);
        BufferFontFile out;
        ASSERT_TRUE(saveFont(out, f, fx.log));
        // Stored outline words are scrambled.
        std::size_t at = std::size_t{f.u32(hdr::kOutlinePos)} * 2 + 8;
        // Positions in the header count words, so the value is doubled for a byte offset and 8
        // more bytes skip the section's own header. Stored plain, the first bytes 00 E3 would read
        // as 0xE300. The key always has its low bit set, so the first word is sure to differ.
        EXPECT_NE(loadLE16(out.data().data() + at), 0xE300);
        BufferFontFile in(out.data());
        auto back = loadFont(in, fx.log, fx.memory);
        ASSERT_TRUE(back.has_value());
        expectSameFont(f, *back);
        EXPECT_EQ(fx.log.count(), 0);
        // The loaded font takes a single block from the table, however many sections it has.
        EXPECT_EQ(fx.memory.blocks(), 1);
    }
}

TEST(OutlineFont, DirectoryItemSizesWidenAndNarrow)
{
    // Sizes are in words: two for width and position, one more for an identifier, and one more
    // when positions need 32 bits.
    EXPECT_EQ(directoryItemSize(0, false), 2);
    EXPECT_EQ(directoryItemSize(flag::kIds, false), 3);
    EXPECT_EQ(directoryItemSize(0, true), 3);
    EXPECT_EQ(directoryItemSize(flag::kIds, true), 4);
    struct Case {
        std::uint16_t flags, itemSize;
        std::uint32_t position;
        std::uint16_t wantId;
    } cases[] = {
        {0, 2, 500, 0},
        {flag::kIds, 3, 500, 67},
        {0, 3, 70000, 0},
        {flag::kIds, 4, 70000, 67},
        {0, 4, 70000, 0},           // a fourth word without the identifier flag is not an identifier
        {flag::kIds, 9, 70000, 67}, // wider items: the words after the fourth are skipped
    };
    for (const Case& c : cases) {
        Fixture fx;
        OutlineFont f = sampleFont(c.flags);
        f.directory[2].position = c.position;
        f.dirSection.itemSize = c.itemSize;
        // Section sizes count words over all three entries: items of 9 words give 27.
        f.dirSection.size = static_cast<std::uint16_t>(c.itemSize * 3);
        // The outline has to move with the directory: 4 words of section header plus its data.
        // With 3-word items that is 4 + 9 = 13 words after the directory's start. It is set by
        // hand because layoutSections() picks the item size itself.
        f.setU32(hdr::kOutlinePos, f.u32(hdr::kDirPos) + 4 + f.dirSection.size);
        BufferFontFile in(*fontBytes(f));
        auto back = loadFont(in, fx.log, fx.memory);
        ASSERT_TRUE(back) << c.itemSize;
        EXPECT_EQ(back->directory[2].position, c.position);
        EXPECT_EQ(back->directory[2].setWidth, 502);
        EXPECT_EQ(back->directory[2].id, c.wantId);
        EXPECT_EQ(back->outline, f.outline);
    }
}

TEST(OutlineFont, HugeItemSizesAreNotReadWhole)
{
    // 20000 pair items of 65535 words would need 2.6 GB read at once; they are read one by
    // one and the file ends long before.
    Fixture fx;
    auto bytes = *fontBytes(sampleFont());
    std::size_t pairs = std::size_t{loadLE32(bytes.data() + 8 + hdr::kPairPos)} * 2;
    // Within the section's 8-byte header, offset 4 holds the words per item and offset 6 the
    // number of items.
    storeLE16(bytes.data() + pairs + 4, 65535);
    storeLE16(bytes.data() + pairs + 6, 20000);
    BufferFontFile in(bytes);
    EXPECT_FALSE(loadFont(in, fx.log, fx.memory));
    // The message shows a small read meeting the end of the file; reading the section whole would
    // have asked for 2,621,400,000 bytes.
    EXPECT_NE(fx.port.log.find("Error (117): *** READ ERROR. 8 bytes requested, 0 bytes read"),
              std::string::npos)
        << fx.port.log;
}

TEST(OutlineFont, OldC1HeaderTakesCountFromDirectory)
{
    Fixture fx;
    OutlineFont f = sampleFont();
    f.setText(hdr::kFormat, 8, "C1.0");
    // A wrong count on purpose: the three directory entries must win over it.
    f.setU16(hdr::kCharCount, 99);
    auto bytes = fontBytes(f);
    ASSERT_TRUE(bytes);
    BufferFontFile in(*bytes);
    auto back = loadFont(in, fx.log, fx.memory);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->u16(hdr::kCharCount), 3);
    EXPECT_EQ(back->u16(hdr::kKeySelector), 0);
    EXPECT_EQ(back->outline, f.outline); // a C1.0 key has no selector
}

TEST(OutlineFont, FormatAndPositionChecks)
{
    struct Case {
        const char* format;
        std::uint32_t dirPos; // 0: keep
        bool loads;
    } cases[] = {
        {"C2.", 0, true},   {"C2.9xyz", 0, true}, {"C1.0", 0, true},
        {"C1.1", 0, false}, {"C3.0", 0, false},   {"C2.", 1000001, false},
    };
    for (const Case& c : cases) {
        Fixture fx;
        OutlineFont f = sampleFont();
        f.setText(hdr::kFormat, 8, "C2."); // so the writer accepts it
        auto bytes = fontBytes(f);
        ASSERT_TRUE(bytes);
        // All eight bytes are cleared first so that a format shorter than the old text leaves no
        // remains behind it. The field starts at byte 8, right after the first section header.
        for (std::size_t i = 0; i < 8; ++i)
            (*bytes)[8 + i] = 0;
        for (std::size_t i = 0; c.format[i] != 0; ++i)
            (*bytes)[8 + i] = static_cast<Byte>(c.format[i]);
        if (c.dirPos != 0)
            storeLE32(bytes->data() + 8 + hdr::kDirPos, c.dirPos);
        BufferFontFile in(*bytes);
        // Only success is checked, not the outline: the bytes were scrambled for C2., and the C1.0
        // case would unscramble them with a key that has no selector.
        EXPECT_EQ(loadFont(in, fx.log, fx.memory).has_value(), c.loads) << c.format << " " << c.dirPos;
        if (!c.loads) {
            // A bad format and a position over the limit end in the same error 114.
            EXPECT_NE(fx.port.log.find("Error (114): *** Incorrect font format"), std::string::npos);
        }
    }
    // A position of exactly 1000000 passes the check (and then the read comes up short).
    Fixture fx;
    auto bytes = fontBytes(sampleFont());
    // In bytes this is 2,000,000, far past the end of this small file, so the section header read
    // gets nothing.
    storeLE32(bytes->data() + 8 + hdr::kDirPos, 1000000);
    BufferFontFile in(*bytes);
    EXPECT_FALSE(loadFont(in, fx.log, fx.memory));
    EXPECT_NE(fx.port.log.find("Error (117): *** READ ERROR. 8 bytes requested, 0 bytes read"),
              std::string::npos);
}

TEST(OutlineFont, OneByteOverTheBlockGives119Then120)
{
    // The outline is counted in words, so the next size over the limit is 2 bytes more: 128002
    // against 128000.
    for (std::size_t extra : {0, 2}) {
        Fixture fx;
        OutlineFont f = sampleFont();
        // pairs 2×6 + tracks 1×8 + directory 3×8 = 44 bytes besides the outline data.
        f.outline.assign(kMaxBlockBytes - 44 + extra, 0);
        layoutSections(f);
        auto bytes = fontBytes(f);
        BufferFontFile in(*bytes);
        bool loaded = loadFont(in, fx.log, fx.memory).has_value();
        // The limit is on the block in memory, not on the file. An outline of 127956 bytes is
        // 63978 words, so the file's directory items take 3 words, 6 bytes, while the block counts
        // 8 for each entry.
        EXPECT_EQ(loaded, extra == 0);
        if (extra != 0) {
            std::size_t e119 = fx.port.log.find(
                "Error (119): *** Insufficient memory. 128002 bytes required, 128000 bytes available");
            std::size_t e120 = fx.port.log.find(
                "Error (120): *** Internal Memory Allocation Error. Allocating 128002 bytes");
            // Both must be found before their order is compared: npos is the largest value, so a
            // missing error 120 would pass the comparison.
            ASSERT_NE(e119, std::string::npos);
            ASSERT_NE(e120, std::string::npos);
            EXPECT_LT(e119, e120);
        }
    }
}

TEST(OutlineFont, O2FromMoreThan65535Words)
{
    // 131070 bytes are 65535 words, the most a 16-bit count can hold; 131072 bytes are 65536.
    for (std::size_t bytes : {131070u, 131072u}) {
        OutlineFont f = sampleFont(flag::kIds);
        f.outline.assign(bytes, 0);
        // This still fits 16 bits, so the wider directory item comes from the outline's size and
        // not from a position.
        f.directory[2].position = 65535;
        layoutSections(f);
        bool o2 = bytes > 131070;
        EXPECT_TRUE(f.outlineSection.is(o2 ? "O2" : "O1")) << bytes;
        EXPECT_EQ(f.dirSection.itemSize, o2 ? 4 : 3);
        auto out = fontBytes(f);
        ASSERT_TRUE(out);
        std::size_t at = std::size_t{f.u32(hdr::kOutlinePos)} * 2;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->data() + at), 2), o2 ? "O2" : "O1");
        // The count is split into a low word at offset 2 and a high word at offset 4. For 65536
        // words they are 0 and 1; for O1 the high word has to be 0.
        std::uint32_t words = loadLE16(out->data() + at + 2) | std::uint32_t{loadLE16(out->data() + at + 4)}
                                                                   << 16;
        EXPECT_EQ(words, bytes / 2);
        EXPECT_EQ(out->size(), at + 8 + bytes);
    }
}

TEST(OutlineFont, ShortReadsWritesAndBadFormats)
{
    Fixture fx;
    auto bytes = *fontBytes(sampleFont());
    // Half of the sample's six outline bytes are gone, which gives the 6 requested and 3 read
    // below.
    Bytes cut(bytes.begin(), bytes.end() - 3);
    BufferFontFile in(cut);
    EXPECT_FALSE(loadFont(in, fx.log, fx.memory));
    EXPECT_NE(fx.port.log.find("Error (117): *** READ ERROR. 6 bytes requested, 3 bytes read"),
              std::string::npos);

    BufferFontFile out;
    out.setWriteLimit(100);
    EXPECT_FALSE(saveFont(out, sampleFont(), fx.log));
    // The requested count is the whole file, so the font goes out in one write.
    EXPECT_NE(fx.port.log.find("Error (118): *** WRITE ERROR. " + std::to_string(bytes.size()) +
                               " bytes requested, 100 bytes written"),
              std::string::npos);

    OutlineFont bad = sampleFont();
    bad.setText(hdr::kFormat, 8, "XX");
    BufferFontFile out2;
    EXPECT_FALSE(saveFont(out2, bad, fx.log));
    EXPECT_NE(fx.port.log.find("Error (116): *** Incorrect font format"), std::string::npos);
    // The format is checked before anything is written.
    EXPECT_TRUE(out2.data().empty());
}

TEST(OutlineFont, ScramblingFollowsTheFixedKey)
{
    OutlineFont f = sampleFont();
    // T = "ABCD" + "N" = 65+66+67+68+78; S = 0x2B17.
    std::uint16_t t = 344;
    // The product is cut to 16 bits before the XOR: 0x2B17 * 40503 leaves 0x73F1, and XOR with 344
    // (0x0158) gives 0x72A9, which is odd already.
    std::uint16_t x = static_cast<std::uint16_t>((t ^ static_cast<std::uint16_t>(0x2B17u * 40503u)) | 1);
    EXPECT_EQ(scrambleKey(f), x);
    Bytes data = {0, 0, 0, 0};
    scrambleOutline(data, x);
    EXPECT_EQ(loadLE16(data.data()), x);
    // The first word is XORed with the key itself, and each step makes the next key modulo 65536:
    // 0x72A9 leads to 0xFA36. Zero data lets the keys show.
    EXPECT_EQ(loadLE16(data.data() + 2), static_cast<std::uint16_t>(std::uint32_t{x} * 25173u + 13849u));
    // XOR undoes itself, so the same call scrambles and unscrambles.
    scrambleOutline(data, x);
    EXPECT_EQ(data, Bytes(4, 0));
    // A body shorter than 286 bytes has no selector.
    f.headerSection.size = 142;
    EXPECT_EQ(scrambleKey(f), static_cast<std::uint16_t>(t | 1));
}

TEST(OutlineFont, MemoryTableLimitsAndReleaseFrom)
{
    Fixture fx;
    for (int i = 0; i < kMaxBlocks; ++i)
        ASSERT_TRUE(fx.memory.allocate(1000));
    EXPECT_FALSE(fx.memory.allocate(1000));
    // The address is in hexadecimal: 4E20 is 20000, the 20 blocks of 1000 bytes already given out.
    EXPECT_NE(
        fx.port.log.find("Error (120): *** Internal Memory Allocation Error. Allocating 1000 bytes, at 4E20"),
        std::string::npos);
    EXPECT_TRUE(fx.memory.releaseFrom(5));
    EXPECT_EQ(fx.memory.blocks(), 5);
    // Only blocks 0 to 4 are left, so 7 is out of range. The failure is told twice, on the console
    // and in the log.
    EXPECT_FALSE(fx.memory.releaseFrom(7));
    EXPECT_EQ(fx.console, "    ***DEALLOC FAILED***\n");
    EXPECT_NE(fx.port.log.find("Error (121): *** Internal Memory De-allocation Error at 7"),
              std::string::npos);
    EXPECT_FALSE(fx.memory.allocate(kMaxBlockBytes + 1));
    // The size limit holds for each block alone: the five blocks still held do not lessen it.
    EXPECT_TRUE(fx.memory.allocate(kMaxBlockBytes));
}

} // namespace
} // namespace karsel::outline
