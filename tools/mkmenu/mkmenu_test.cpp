// mkmenu: description errors and the layout of the seed it builds.
#include <gtest/gtest.h>

#include "menutool/GlblDefault.h"
#include "menutool/TextBlock.h"
#include "tools/mkmenu/SeedFixture.h"

namespace karsel::mkmenu {
namespace {

using namespace karsel::menutool;

// Checks the seed builder by feeding it short descriptions and reading the resulting bytes back.
// This helper runs the parser and the layout through seedFromText; on failure it records the
// message and returns an empty image, so a test that goes on needs its own size checks. The tests
// compare raw container fields, decoded header records and the text listing with values worked out
// by hand.
SeedImage build(std::string_view text)
{
    std::string error;
    std::optional<SeedImage> image = seedFromText(text, error);
    EXPECT_TRUE(image) << error;
    return image ? *image : SeedImage{};
}

// The messages are compared in full. Some come from the parser and others, such as the unknown
// sentence or the missing submenu, from the layout, and both kinds must name the right line.
TEST(mkmenu, DescriptionErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frobnicate 1\n", "line 1: unknown statement frobnicate"},
        {"menu\n", "line 1: a menu belongs to base or to a tree"},
        {"tree 700\npick \"x\"\n", "line 2: a pick belongs to a menu"},
        {"tree 700\nmenu\npick x\n", "line 3: expected a quoted string, not x"},
        {"tree 700\nmenu\npick \"x\" query 70000\n", "line 3: bad number 70000"},
        {"tree 700\nmenu\npick \"x\" sentence \"No;Such\"\n", "line 3: unknown sentence No;Such"},
        {"tree 700\nmenu\npick \"x\" sub 1\n", "line 3: sub names a menu that the tree lacks"},
        {"tree 700\nmenu\npick \"x\" data 0102\n", "line 3: command data is 12 bytes (24 hex digits)"},
        {"tree 700\nmenu\npick \"x\n", "line 3: unterminated string"},
        {"tree 700\nmenu shares 0\n",
         "line 2: a menu shares the picks of an earlier menu and has none of its own"},
        {"chartable TOOLONGNAME\n", "line 1: a character set name has 1 to 8 characters"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(seedFromText(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // Nine trees are one too many, so the error belongs to the ninth line.
    std::string many;
    for (int i = 0; i < 9; ++i)
        many += "tree " + std::to_string(i) + "\n";
    std::string error;
    EXPECT_FALSE(seedFromText(many, error));
    EXPECT_EQ(error, "line 9: at most 8 trees");
}

TEST(mkmenu, ContainerAndSections)
{
    const SeedImage image = build("kind 0xFE01\n"
                                  "resource 9 1 \"run\"\n"
                                  "tree 700\nmenu\npick \"x\"\n");
    const Bytes& f = image.file;
    // The loads below read the first 8 bytes: directory offset (4), resource count (2) and kind
    // (2).
    ASSERT_GE(f.size(), 8u);
    const std::uint32_t dirOffset = loadLE32(&f[0]);
    const std::uint16_t count = loadLE16(&f[4]);
    EXPECT_EQ(loadLE16(&f[6]), 0xFE01);
    // Fatal on mismatch, since the loop below reads four directory entries.
    ASSERT_EQ(count, 4); // header, defaults, character table, the extra resource
    struct Entry {
        std::uint16_t id, type;
        std::uint32_t length;
    };
    // The defaults carry a two-byte length word before their 442 bytes, the character table is a
    // bare 101-byte descriptor, and "run" takes 3 bytes.
    const Entry expected[] = {{0, 9, 296}, {16001, 10, 2 + 442}, {1, 8, 101}, {1, 9, 3}};
    // Resources lie without gaps after the 8-byte start: 8, 304, 748, 849, and the directory at
    // 852.
    std::uint32_t at = 8;
    for (std::size_t i = 0; i < 4; ++i) {
        const Byte* e = &f[dirOffset + 12 * i];
        EXPECT_EQ(loadLE16(e), expected[i].id);
        EXPECT_EQ(loadLE16(e + 2), expected[i].type);
        EXPECT_EQ(loadLE32(e + 4), at);
        EXPECT_EQ(loadLE32(e + 8), expected[i].length);
        at += expected[i].length;
    }
    EXPECT_EQ(at, dirOffset);
    // The header resource is the header that the layout reports, and the menu sections start
    // right after the directory.
    EXPECT_EQ(decodeHeader(std::span<const Byte>(f).subspan(8, 296)), image.header);
    // Four directory entries of 12 bytes each stand between the directory's start and the first
    // section.
    EXPECT_EQ(image.header.sentenceNamesOffset, dirOffset + 12 * 4);
    EXPECT_EQ(loadLE16(&f[8 + 296]), 442);
    EXPECT_EQ(image.header.treeCount, 1);
    // Entry 0 is the base, which exists even when the description has none, so the first tree is
    // entry 1.
    const TreeEntry& t = image.header.trees[1];
    EXPECT_EQ(t.treeId, 700);
    EXPECT_EQ(t.menuCount, 1);
    EXPECT_EQ(t.pickAreaSize, 28);
    // The pick area of the last tree is the last section, so it must end with the file.
    EXPECT_EQ(t.pickAreaOffset + t.pickAreaSize, f.size());
    EXPECT_EQ(t.descriptionsSize, 1); // just the leading 0 byte
}

// Covers names that share a hash, names that differ just in case, and an explicit key. The
// expected order is by key, not by position in the description.
TEST(mkmenu, SentenceTableSortedWithCollisionNumbers)
{
    const SeedImage image =
        build("sentence \"Zeta;Last\"\n"
              "sentence \"Edit;BA\" template 3\n"
              "sentence \"Edit;AB\"\n"
              "sentence \"edit;ab\"\n" // folds to the same name: a third name of this hash
              "sentence \"Raw\" key 0x0001\n");
    const MenuFileHeader& h = image.header;
    ASSERT_EQ(h.sentenceCount, 5);
    std::vector<SentenceEntry> table;
    for (std::size_t k = 0; k < 5; ++k)
        table.push_back(*decodeSentenceEntry(
            std::span<const Byte>(image.file).subspan(h.sentenceTableOffset + 10 * k, 10)));
    // Strictly less, so this also proves that the keys are distinct.
    for (std::size_t k = 1; k < table.size(); ++k)
        EXPECT_LT(table[k - 1].key, table[k].key);
    EXPECT_EQ(table[0].key, 1);
    // "EDIT;BA" and "EDIT;AB" have the same hash, which is what forces the collision numbers here.
    std::string s = "EDIT;BA";
    const std::uint16_t hash = nameHash(s, GlblDefault::plainUpperCaseMap());
    // Numbered in the order given: Edit;BA n = 0, Edit;AB n = 1, edit;ab n = 2.
    EXPECT_EQ(table[1].key, hash);
    EXPECT_EQ(table[1].templateMenu, 3);
    EXPECT_EQ(table[2].key, hash + 1);
    EXPECT_EQ(table[3].key, hash + 2);
    const std::span<const Byte> names(image.file.data() + h.sentenceNamesOffset, h.sentenceNamesSize);
    // The name id is an offset into the names section, and the stored name keeps its original
    // case.
    EXPECT_EQ(stringInSection(names, table[2].nameId), "Edit;AB");
}

// Checks that an `upper` pair is added to the plain map rather than replacing it, and that a byte
// can be set at the record's last position, 499 of 500.
TEST(mkmenu, UpperCaseMapAndCharacterTable)
{
    const SeedImage image = build("upper 0x84 0x8E\nchartable INTL\ndefaults 500\ndefaults-byte 499 7\n");
    ASSERT_EQ(image.defaults.size(), 500u);
    EXPECT_EQ(image.defaults[kUpperCaseMapOffset + 0x84], 0x8E);
    EXPECT_EQ(image.defaults[kUpperCaseMapOffset + 'a'], 'A');
    EXPECT_EQ(image.defaults[499], 7);
    // A national character table carries its 1280 bytes of tables.
    const std::uint32_t dir = loadLE32(&image.file[0]);
    // Skips two 12-byte entries, header and defaults, to reach the character table's; its length
    // field is at offset 8.
    EXPECT_EQ(loadLE32(&image.file[dir + 24 + 8]), 101u + 1280u);
}

// Leaving out the defaults must shorten the directory, and a sharing menu must reuse picks instead
// of copying them.
TEST(mkmenu, OmittedResourcesAndSharedPicks)
{
    const SeedImage image = build("omit defaults\ntree 700\nmenu\npick \"a\"\npick \"b\"\nmenu shares 0\n");
    EXPECT_EQ(loadLE16(&image.file[4]), 2); // header and character table only
    const TreeEntry& t = image.header.trees[1];
    // Menu records take 10 bytes, so the second one starts at offset 10.
    const auto second = decodeMenuRec(std::span<const Byte>(image.file).subspan(t.menuDirOffset + 10, 10));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pickOffset, 0);
    EXPECT_EQ(second->pickCount, 2);
    // Two picks of 28 bytes; a copy for the second menu would give 112.
    EXPECT_EQ(t.pickAreaSize, 56);
}

} // namespace
} // namespace karsel::mkmenu

#include "tools/mkmenu/SeedDump.h"

namespace karsel::mkmenu {
namespace {

// Looks for fragments of the listing, so lines may be added without breaking it. Command data
// given in lower-case hex is expected in upper case.
TEST(mkmenu, DumpListsEveryRecordWithItsStrings)
{
    const SeedImage image =
        build("sentence \"File;Save\" template 0\n"
              "base\nmenu\npick \"T\" data 0102030405060708090a0b0c\n"
              "tree 700\nmenu\npick \"Save\" desc \"Write \\\"it\\\"\" sentence \"File;Save\" query 3\n");
    const std::optional<std::string> listing = dumpSeed(image.file);
    ASSERT_TRUE(listing);
    // Submenu 65535 means none, and 83 is 'S', the default hot key taken from "Save". A quote
    // inside a string is listed as a backslash and its decimal code, 034.
    for (const char* line : {
             "sentence 1: key=",
             "name \"File;Save\"\n",
             "entry 0: tree id=0,",
             "command data=0102030405060708090A0B0C\n",
             "entry 1: tree id=700,",
             "    pick 1: flags=1028, template word=256,",
             "query value=3, submenu=65535, hot-key position=1, hot-key character=83,",
             "      name \"Save\", description \"Write \\034it\\034\"\n",
         })
        EXPECT_NE(listing->find(line), std::string::npos) << line << "\n" << *listing;
    // Three bytes cannot even hold the container's 8-byte start.
    EXPECT_FALSE(dumpSeed(Bytes{1, 2, 3}));
}

} // namespace
} // namespace karsel::mkmenu
