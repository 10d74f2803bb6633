// The subset run over fonts made from text descriptions: which characters, components,
// constraints and pairs stay, how they are renumbered, the directory forms and every failure.
// Every subset font made here is checked by the inspector and completed as the installer does.
#include "fontinst/scalable/SkfSubset.h"

#include "fontinst/scalable/SkfFont.h"
#include "fontinst/scalable/SkfHeader.h"
#include "tools/mkskf/SkfDescription.h"
#include "tools/skfdump/SkfDump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace karsel;
using namespace karsel::scalable;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const FontDate kDate{20, 12, 2026};

Bytes makeFont(const std::string& description)
{
    mkskf::BuildResult r = mkskf::buildFont(description);
    EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.error;
    return r.font;
}

fontinst::CharSet charSet(std::uint16_t first, std::vector<std::int16_t> ids)
{
    fontinst::CharSet s;
    s.firstCode = first;
    s.ids = std::move(ids);
    return s;
}

struct Subset {
    int result = 0;
    Bytes font;        // as the subset run wrote it
    std::string dump;  // the inspector's view of the completed font
    FontLayout layout; // of the written font
};

// Subsets, then checks the font with the inspector and completes its header.
Subset subset(const Bytes& source, const fontinst::CharSet& set, SubsetOptions options = {},
              std::size_t memory = kDefaultSubsetMemory)
{
    Subset s;
    SubsetOutcome o = subsetFont(source, set, options, kDate, memory);
    s.result = o.result;
    if (o.result != kSubsetOk) {
        EXPECT_TRUE(o.font.empty());
        return s;
    }
    s.font = o.font;
    const skfdump::DumpResult written = skfdump::dumpFont(o.font);
    EXPECT_TRUE(written.consistent) << written.text;
    EXPECT_FALSE(readLayout(o.font, s.layout));
    Bytes completed = o.font;
    const FontError e = completeHeader(completed);
    EXPECT_FALSE(e) << e.what << " at " << e.at;
    const skfdump::DumpResult dump = skfdump::dumpFont(completed);
    EXPECT_TRUE(dump.consistent) << dump.text;
    s.dump = dump.text;
    return s;
}

// A simple character line with one X zone on constraint `zone` (or none when zone is 0).
std::string simpleChar(int index, int id, int zone = 0, const std::string& outline = "abcd")
{
    std::string s =
        "char " + std::to_string(index) + " id=" + std::to_string(id) + " width=" + std::to_string(id % 700);
    if (zone)
        s += " x=0,50 zones=7:" + std::to_string(zone);
    return s + " outline=" + outline + "\n";
}

} // namespace

TEST(SkfSubset, AsciiSetOverA400CharacterFont)
{
    std::string d = "first 0\n";
    for (int i = 0; i < 400; ++i)
        d += simpleChar(i, 1000 + i);
    const Bytes source = makeFont(d);
    // Codes 32..126 take characters 200 upwards; the last six codes map nothing.
    std::vector<std::int16_t> ids;
    for (int code = 32; code <= 126; ++code)
        ids.push_back(static_cast<std::int16_t>(code <= 120 ? 1200 + code : -1));
    fontinst::CharSet set = charSet(32, ids);
    set.label = "Karsel ASCII";
    set.vendorId = {'G', 'L'};
    set.charSetId = {'A', '8'};
    const Subset s = subset(source, set, {true, true});
    ASSERT_EQ(s.result, kSubsetOk);
    EXPECT_EQ(s.layout.firstChar, 32);
    EXPECT_EQ(s.layout.layoutCount, 95); // before the header completion
    EXPECT_EQ(s.layout.totalChars, 95);
    EXPECT_EQ(s.layout.trackCount, 0);
    EXPECT_EQ(s.layout.pairCount, 0);
    EXPECT_THAT(s.dump, HasSubstr("layout-count 89\n")); // 32 .. 120 after completion
    EXPECT_THAT(s.dump, HasSubstr("char 32 id=1232 "));
    EXPECT_THAT(s.dump, HasSubstr("char 120 id=1320 "));
    EXPECT_THAT(s.dump, HasSubstr("date \"20 Dec 26\""));
    EXPECT_THAT(s.dump, HasSubstr("layout-name \"Karsel ASCII\""));
    EXPECT_THAT(s.dump, HasSubstr("vendor-id \"GL\" charset-id \"A8\""));
    EXPECT_THAT(s.dump, HasSubstr("directory form 2 entries 96"));
    EXPECT_THAT(s.dump, HasSubstr("pairs none"));
}

TEST(SkfSubset, ComponentsOutsideTheSetAreAppendedAndRenumbered)
{
    // Character 5 is a compound of 1 (in the set) and 2 (not in it); 2 is itself a compound of
    // 3, which comes along as well.
    const std::string d = "first 1\n" + simpleChar(1, 501) +
                          "compound 2 id=502 width=9 args=0x3f,0x3c\n"
                          "component ref=3 x=b:1 y=b:2\n" +
                          simpleChar(3, 503) + simpleChar(4, 504) +
                          "compound 5 id=505 width=9 args=0x15,0x2c values=-1,2,300,4\n"
                          "component ref=1 x=w:-20 xscale=2 yscale=3 wide\n"
                          "component ref=2 y=w:7\n";
    const Bytes source = makeFont(d);
    // Small set: codes 65, 66; components 2 and 3 become 67 and 68 (relative 2 and 3, one byte).
    {
        const Subset s = subset(source, charSet(65, {505, 501}));
        ASSERT_EQ(s.result, kSubsetOk);
        EXPECT_EQ(s.layout.totalChars, 4);
        EXPECT_THAT(s.dump,
                    HasSubstr("compound 65 id=505 width=9 format=0x01 args=0x15,0x2c values=-1,2,300,4\n"
                              "    component ref=66 x=w:-20 xscale=2 yscale=3\n"
                              "    component ref=67 y=w:7\n"));
        EXPECT_THAT(s.dump, HasSubstr("compound 67 id=502"));
        EXPECT_THAT(s.dump, HasSubstr("    component ref=68 x=b:1 y=b:2\n"));
        EXPECT_THAT(s.dump, HasSubstr("char 68 id=503"));
    }
    // Wide set: codes 32..300; the component lands at 301, relative index 269: 16-bit.
    {
        std::vector<std::int16_t> ids(269, -1);
        ids[0] = 505;
        ids[268] = 501;
        const Subset s = subset(source, charSet(32, ids));
        ASSERT_EQ(s.result, kSubsetOk);
        EXPECT_THAT(s.dump, HasSubstr("    component ref=300 x=w:-20 xscale=2 yscale=3 wide\n"
                                      "    component ref=301 y=w:7 wide\n"));
        EXPECT_THAT(s.dump, HasSubstr("    component ref=302 x=b:1 y=b:2 wide\n"));
        EXPECT_EQ(s.layout.totalChars, 302 - 32 + 1);
        EXPECT_THAT(s.dump, HasSubstr("layout-count 256\n")); // characters reach past first + 256
    }
}

TEST(SkfSubset, DirectoryFormFollowsTheSizeOfTheThreeBytePass)
{
    // One big character; its outline length is tuned so that the 3-byte pass ends exactly at
    // 65535 and 65536 bytes.
    auto source = [](std::size_t outline) {
        return makeFont("first 0\n" + simpleChar(0, 100) +
                        simpleChar(1, 101, 0, std::string(2 * outline, 'e')));
    };
    const fontinst::CharSet set = charSet(0, {100, 101, -1});
    const Subset probe = subset(source(1000), set);
    ASSERT_EQ(probe.result, kSubsetOk);
    // The probe used the 2-byte form: its 3-byte pass was 4 bytes longer (one per entry).
    const std::size_t threeBytePass = probe.font.size() + 4;
    struct Case {
        std::size_t size;
        Byte form;
        std::size_t finished;
    };
    const Case cases[] = {{65535, 0, 65531}, {65536, 1, 65536}, {70000, 1, 70000}};
    for (const Case& c : cases) {
        const Subset s = subset(source(1000 + c.size - threeBytePass), set);
        ASSERT_EQ(s.result, kSubsetOk);
        EXPECT_EQ(s.font.size(), c.finished) << c.size;
        EXPECT_EQ(s.font[s.layout.directoryStart], c.form) << c.size;
        EXPECT_EQ(loadBE32(s.font.data() + kFontSizeAt), c.finished);
    }
}

TEST(SkfSubset, TwoCodesForOneIdentifierGetTwoRecords)
{
    const std::string d = "first 0\n" + simpleChar(0, 700) + simpleChar(1, 701) +
                          "compound 2 id=702 width=1 args=0x3f,0x3c\ncomponent ref=0 x=b:0 y=b:0\n"
                          "pairs format=0x03\npair 0 1 -7\npair 1 0 8\n";
    const Subset s = subset(makeFont(d), charSet(10, {700, 701, 700, 702}));
    ASSERT_EQ(s.result, kSubsetOk);
    EXPECT_THAT(s.dump, HasSubstr("char 10 id=700"));
    EXPECT_THAT(s.dump, HasSubstr("char 12 id=700"));
    EXPECT_THAT(s.dump, HasSubstr("  10 at "));
    EXPECT_THAT(s.dump, HasSubstr("  12 at "));
    // Components and pairs refer to the lower index.
    EXPECT_THAT(s.dump, HasSubstr("    component ref=10 "));
    EXPECT_THAT(s.dump, HasSubstr("  pair 10 11 -7\n  pair 11 10 8\n"));
}

TEST(SkfSubset, PairsAreSelectedSortedAndWidenedWhenNeeded)
{
    // Characters 0..5, and two absent ones at the end of the directory.
    std::string d = "first 0\ntotal 8\n";
    for (int i = 0; i < 6; ++i)
        d += simpleChar(i, 900 + i);
    // Pairs on source indices; 5 and 7 are outside the subset. Two pairs share their indices.
    d += "pairs format=0x00 value=77\n"
         "pair 3 1 1\npair 0 2 2\npair 1 5 3\npair 3 0 4\npair 0 2 5\npair 2 2 6\npair 7 0 9\n";
    const Bytes source = makeFont(d);
    // Subset indices: 900->40, 901->43, 902->41, 903->42.
    {
        const Subset s = subset(source, charSet(40, {900, 902, 903, 901}));
        ASSERT_EQ(s.result, kSubsetOk);
        EXPECT_THAT(
            s.dump,
            HasSubstr("pairs format=0x00 value=77 count 5\n"
                      "  pair 40 41 5\n  pair 40 41 2\n  pair 41 41 6\n  pair 42 40 4\n  pair 42 43 1\n"));
        EXPECT_EQ(s.layout.pairCount, 5);
    }
    // Indices above 255 no longer fit the one-byte form: the block switches to 16-bit indices.
    {
        std::vector<std::int16_t> ids(300, -1);
        ids[0] = 900;
        ids[299] = 902;
        const Subset s = subset(source, charSet(10, ids));
        ASSERT_EQ(s.result, kSubsetOk);
        EXPECT_THAT(s.dump, HasSubstr("pairs format=0x02 value=77 count 3\n"
                                      "  pair 10 309 5\n  pair 10 309 2\n  pair 309 309 6\n"));
    }
    // Dropped pairs leave no block at all; dropped tracks leave a count of 0.
    {
        const Subset s = subset(makeFont(d + "tracks 2 a1b2c3\n"), charSet(40, {900}), {true, true});
        ASSERT_EQ(s.result, kSubsetOk);
        EXPECT_THAT(s.dump, HasSubstr("pairs none"));
        EXPECT_THAT(s.dump, HasSubstr("tracks 0 bytes \n"));
        EXPECT_THAT(s.dump, HasSubstr("track-count 0\n"));
        const Subset kept = subset(makeFont(d + "tracks 2 a1b2c3\n"), charSet(40, {900}));
        EXPECT_THAT(kept.dump, HasSubstr("tracks 3 bytes a1b2c3\n"));
        EXPECT_THAT(kept.dump, HasSubstr("track-count 2\n"));
    }
}

TEST(SkfSubset, ConstraintsKeptThroughParentChainsAndRenumbered)
{
    // X group: 2 unused, 3 used only as the parent of 5's parent 4, 6 unused, 7 used directly.
    // Y group: 2 used, 3 unused.
    const std::string d = "first 0\n"
                          "xconstraint flags=0x08 byte1=0x12\n"
                          "xconstraint flags=0x0a byte1=0x13 parent=1 rest=00\n"
                          "xconstraint flags=0x0a byte1=0x14 parent=3\n"
                          "xconstraint flags=0x3a byte1=0x15 parent=4 rest=c1c2c3\n"
                          "xconstraint flags=0x08 byte1=0x16\n"
                          "xconstraint flags=0x88 byte1=0x17 rest=d1d2\n"
                          "yconstraint flags=0x08 byte1=0x18 rest=00\n"
                          "yconstraint flags=0x08 byte1=0x19\n"
                          "char 0 id=10 width=1 x=0,5,9 y=3 zones=1:5,2:7,3:2 outline=00\n"
                          "char 1 id=11 width=1 x=0,5 zones=1:6 outline=00\n";
    const Subset s = subset(makeFont(d), charSet(0, {10}));
    ASSERT_EQ(s.result, kSubsetOk);
    EXPECT_THAT(s.dump, HasSubstr("constraints x 4 y 1\n"
                                  "  xconstraint 2 flags=0x0a byte1=0x13 parent=1 rest=00\n"
                                  "  xconstraint 3 flags=0x0a byte1=0x14 parent=2 rest=00\n"
                                  "  xconstraint 4 flags=0x3a byte1=0x15 parent=3 rest=c1c2c3\n"
                                  "  xconstraint 5 flags=0x88 byte1=0x17 rest=d1d2\n"
                                  "  yconstraint 2 flags=0x08 byte1=0x18 rest=00\n"));
    EXPECT_THAT(s.dump, HasSubstr("zones=1:4,2:5,3:2 "));
}

TEST(SkfSubset, WideParentNumbersNarrowWhenRenumberedBelow256)
{
    // 300 X constraints in two chains: 269 down to 2, and 301 down to 270.
    std::string d = "first 0\n";
    for (int n = 2; n < 302; ++n) {
        const int parent = n == 2 || n == 270 ? 1 : n - 1;
        d += "xconstraint flags=" + std::string(parent >= 256 ? "0x0b" : "0x0a") +
             " byte1=" + std::to_string(n % 200) + " parent=" + std::to_string(parent) + "\n";
    }
    d += "char 0 id=10 width=1 x=0,5 zones=1:280 outline=00\n";
    d += "char 1 id=11 width=1 x=0,5,9 zones=1:269,2:301 outline=00\n";
    const Bytes source = makeFont(d);
    // 270..280 become 2..12: every parent fits one byte again.
    const Subset narrow = subset(source, charSet(0, {10}));
    ASSERT_EQ(narrow.result, kSubsetOk);
    EXPECT_THAT(narrow.dump,
                HasSubstr("constraints x 11 y 0\n  xconstraint 2 flags=0x0a byte1=0x46 parent=1 rest=00\n"));
    EXPECT_THAT(narrow.dump, HasSubstr("  xconstraint 12 flags=0x0a byte1=0x50 parent=11 rest=00\n"));
    EXPECT_THAT(narrow.dump, HasSubstr("zones=1:12 "));
    EXPECT_THAT(narrow.dump, Not(HasSubstr("flags=0x0b")));
    // Everything kept: the numbers stay, and parents of 256 and above stay 16-bit.
    const Subset all = subset(source, charSet(0, {11}));
    ASSERT_EQ(all.result, kSubsetOk);
    EXPECT_THAT(all.dump, HasSubstr("  xconstraint 257 flags=0x0b byte1=0x39 parent=256 rest=00\n"));
    EXPECT_THAT(all.dump, HasSubstr("  xconstraint 301 flags=0x0b byte1=0x65 parent=300 rest=00\n"));
    EXPECT_THAT(all.dump, HasSubstr("zones=1:269,2:301 "));
}

TEST(SkfSubset, FailuresGiveTheirResultCodes)
{
    const std::string good = "first 0\nxconstraint flags=0x08\n" + simpleChar(0, 10, 2) + simpleChar(1, 11);
    struct Case {
        const char* name;
        std::string description;
        fontinst::CharSet set;
        SubsetOptions options;
        std::size_t memory;
        int result;
    };
    const Case cases[] = {
        {"identifier missing", good, charSet(0, {10, 12}), {}, kDefaultSubsetMemory, kSubsetCharMissing},
        {"empty set", good, charSet(0, {}), {}, kDefaultSubsetMemory, kSubsetCharSetBad},
        {"source platform",
         good,
         charSet(0, {10}),
         {false, false, 2, 1},
         kDefaultSubsetMemory,
         kSubsetBadPlatform},
        {"subset platform",
         good,
         charSet(0, {10}),
         {false, false, 1, 0},
         kDefaultSubsetMemory,
         kSubsetBadPlatform},
        {"out of memory", good, charSet(0, {10}), {}, 4096, kSubsetNoMemory},
        {"bad flags",
         "first 0\nxconstraint flags=0x09 rest=0000\n" + simpleChar(0, 10),
         charSet(0, {10}),
         {},
         kDefaultSubsetMemory,
         kSubsetSourceBad},
        {"zone beyond the table",
         "first 0\n" + simpleChar(0, 10, 3),
         charSet(0, {10}),
         {},
         kDefaultSubsetMemory,
         kSubsetSourceBad},
        {"position code 0",
         "first 0\n" + simpleChar(0, 10) + "compound 1 id=11 width=1\ncomponent ref=0 x=zero y=b:1\n",
         charSet(0, {11}),
         {},
         kDefaultSubsetMemory,
         kSubsetSourceBad},
        {"component of an absent character",
         "first 0\n" + simpleChar(0, 10) + "compound 2 id=11 width=1\ncomponent ref=1\n",
         charSet(0, {11}),
         {},
         kDefaultSubsetMemory,
         kSubsetSourceBad},
    };
    for (const Case& c : cases) {
        const Subset s = subset(makeFont(c.description), c.set, c.options, c.memory);
        EXPECT_EQ(s.result, c.result) << c.name;
    }
}

TEST(SkfSubset, DamagedSourcesAreBadInputNeverACrash)
{
    const Bytes source = makeFont("first 0\nxconstraint flags=0x0a parent=1\n" + simpleChar(0, 10, 2) +
                                  "compound 1 id=11 width=1\ncomponent ref=0 x=b:1 y=b:1\n" +
                                  "pairs format=0x00\npair 0 1 3\n");
    const fontinst::CharSet set = charSet(0, {10, 11});
    ASSERT_EQ(subset(source, set).result, kSubsetOk);
    // Every truncation, and every single-byte change, gives a result and no crash.
    for (std::size_t n = 0; n < source.size(); n += 7) {
        const Bytes cut(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(subsetFont(cut, set, {}, kDate).result, kSubsetOk) << n;
    }
    for (std::size_t i = 0; i < source.size(); ++i) {
        Bytes bent = source;
        bent[i] ^= 0x5A;
        const SubsetOutcome o = subsetFont(bent, set, {}, kDate);
        if (o.result != kSubsetOk)
            continue;
        // A bent source that still reads as a font gives a subset font; when the source was
        // consistent, so is its subset.
        FontLayout l;
        EXPECT_FALSE(readLayout(o.font, l)) << i;
        if (skfdump::dumpFont(bent, true).consistent) {
            const skfdump::DumpResult d = skfdump::dumpFont(o.font);
            EXPECT_TRUE(d.consistent) << i << "\n" << d.text;
        }
    }
}

TEST(SkfSubset, SubsettingASubsetAgainChangesNothing)
{
    // Read, write, read: the subset of a subset font with the same set is the same font.
    const std::string d = "first 0\n"
                          "xconstraint flags=0x08\nxconstraint flags=0x0a parent=2\nxconstraint flags=0x08\n"
                          "yconstraint flags=0x3a parent=1 rest=000000\n"
                          "char 0 id=10 width=5 x=0,4,9 y=2 zones=1:3,2:2,3:2 outline=0102\n"
                          "char 1 id=11 width=6 x=0,4 zones=1:4 outline=03\n"
                          "compound 2 id=12 width=7 args=0x14,0x08 values=1,-2,3,4,5\n"
                          "component ref=0 x=b:1 y=w:-5 xscale=3\ncomponent ref=3\n"
                          "char 3 id=13 width=8 outline=04\n"
                          "tracks 1 aabb\npairs format=0x01 value=0\npair 0 2 -1\npair 2 0 1\npair 3 0 2\n";
    const fontinst::CharSet set = charSet(97, {12, -1, 10, 12});
    const Subset once = subset(makeFont(d), set);
    ASSERT_EQ(once.result, kSubsetOk);
    const Subset twice = subset(once.font, set);
    ASSERT_EQ(twice.result, kSubsetOk);
    EXPECT_EQ(twice.font, once.font);
}
