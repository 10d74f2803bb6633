// The new menu builder over in-memory seeds: the copied part, the order of the trees, string
// groups, menu and pick records with the template rule, and writing the result back.
#include "menutool/SAMenuClone.h"

#include <gtest/gtest.h>

#include "menutool/MenuSpecReader.h"
#include "menutool/MenuSpecWriter.h"
#include "menutool/SAMenuUI.h"
#include "menutool/TextBlock.h"
#include "tools/mkmenu/SeedFixture.h"

namespace karsel::menutool {
namespace {

// Base menu 0 carries the command data of Basics, 1 of File;Open (its first pick links to
// base menu 2), 2 of File;Save. The tree with id 700 is entry 2 of 3.
constexpr std::string_view kSeed =
    "sentence \"Basics;\" template 0\n"
    "sentence \"File;Open\" template 1\n"
    "sentence \"File;Save\" template 2\n"
    "sentence \"File;Gone\" template none\n"
    "base\n"
    "menu template-byte 3\n"
    "pick \"basics\" data 0102030405060708090a0b0c template-word 0x0201 flags 0x0021\n"
    "menu template-byte 9\n"
    "pick \"open\" data 1112131415161718191a1b1c template-word 0x0302 flags 0x0044 link 2\n"
    "menu template-byte 5\n"
    "pick \"save\" data 2122232425262728292a2b2c\n"
    "tree 600\n"
    "menu\n"
    "pick \"six\" desc \"first tree\" sub 1\n"
    "menu\n"
    "pick \"below six\"\n"
    "tree 700\n"
    "menu\n"
    "pick \"old root\" desc \"replaced\"\n"
    "tree 800\n"
    "menu\n"
    "pick \"eight\" desc \"third tree\"\n";

struct Built {
    std::unique_ptr<mkmenu::OpenSeed> seed;
    MemoryTarget target;
    MenuFileHeader header;
    std::vector<unsigned> progress;
    bool ok = false;
};

// Parses `spec` against the seed and builds the new file image; the header resource of the
// image is patched here as the resource manager would.
std::unique_ptr<Built> build(std::string_view seedText, std::string_view spec)
{
    auto b = std::make_unique<Built>();
    std::string error;
    b->seed = mkmenu::openSeedText(seedText, error);
    EXPECT_TRUE(b->seed) << error;
    if (!b->seed) return b;
    SeedMenu& seed = b->seed->seed;
    const std::uint16_t basics = nameToKey(seed, "Basics", "");
    MenuSpecReader reader(std::span<const Byte>(reinterpret_cast<const Byte*>(spec.data()), spec.size()),
                          [&seed](std::string_view g, std::string_view c) { return nameToKey(seed, g, c); }, basics);
    EXPECT_EQ(reader.readTree(), MenuSpecReader::Outcome::Parsed) << reader.report();
    SAMenuClone clone(seed, b->target, [&b](unsigned m) { b->progress.push_back(m); });
    b->ok = clone.build(reader.menus(), reader.pool(), static_cast<std::uint16_t>(reader.menuCount()));
    b->header = clone.newHeader();
    return b;
}

std::span<const Byte> section(const Bytes& file, std::uint32_t offset, std::size_t size)
{
    return std::span<const Byte>(file).subspan(offset, size);
}

std::vector<Byte> bytesOf(std::span<const Byte> s) { return {s.begin(), s.end()}; }

// The new image opened as a seed of its own (the header taken from the builder).
struct Reopened {
    MemorySource source;
    SeedMenu seed;
    Reopened(const Built& b)
        : source(b.target.bytes()), seed(source, b.header, GlblDefault(b.seed->image.defaults))
    {
        seed.selectTree();
    }
};

class StringOutput final : public SpecOutput {
public:
    [[nodiscard]] bool write(std::string_view text) override
    {
        out += text;
        return true;
    }
    std::string out;
};

TEST(SAMenuClone, CopiesTheSeedAndReordersTheTrees)
{
    const auto b = build(kSeed, "( \"New root\" \"its text\" )");
    ASSERT_TRUE(b->ok);
    const Bytes& seedFile = b->seed->image.file;
    const Bytes& out = b->target.bytes();
    const MenuFileHeader& old = b->seed->image.header;
    const TreeEntry& base = old.trees[0];
    const std::size_t kept = base.pickAreaOffset + base.pickAreaSize;
    ASSERT_GE(out.size(), kept);
    EXPECT_EQ(bytesOf(section(out, 0, kept)), bytesOf(section(seedFile, 0, kept)));

    // Entry 1 is the rebuilt tree 700, then 600 and 800 in their former order.
    EXPECT_EQ(b->header.treeCount, 3);
    EXPECT_EQ(b->header.trees[0], old.trees[0]);
    EXPECT_EQ(b->header.trees[1].treeId, 700);
    const std::pair<int, int> moved[] = {{2, 1}, {3, 3}};
    for (auto [to, from] : moved) {
        const TreeEntry& n = b->header.trees[to];
        const TreeEntry& o = old.trees[from];
        EXPECT_EQ(n.treeId, o.treeId);
        EXPECT_EQ(n.menuCount, o.menuCount);
        EXPECT_EQ(n.namesSize, o.namesSize);
        EXPECT_EQ(n.pickAreaSize, o.pickAreaSize);
        EXPECT_EQ(n.reserved, o.reserved);
        EXPECT_EQ(bytesOf(section(out, n.namesOffset, n.namesSize)), bytesOf(section(seedFile, o.namesOffset, o.namesSize)));
        EXPECT_EQ(bytesOf(section(out, n.descriptionsOffset, n.descriptionsSize)),
                  bytesOf(section(seedFile, o.descriptionsOffset, o.descriptionsSize)));
        EXPECT_EQ(bytesOf(section(out, n.menuDirOffset, 10u * n.menuCount)),
                  bytesOf(section(seedFile, o.menuDirOffset, 10u * o.menuCount)));
        EXPECT_EQ(bytesOf(section(out, n.pickAreaOffset, n.pickAreaSize)),
                  bytesOf(section(seedFile, o.pickAreaOffset, o.pickAreaSize)));
    }
    // The new tree comes last: names, descriptions, directory, picks.
    const TreeEntry& t = b->header.trees[1];
    EXPECT_GT(t.namesOffset, b->header.trees[3].pickAreaOffset);
    EXPECT_EQ(t.menuCount, 1);
    EXPECT_EQ(t.pickAreaOffset, t.menuDirOffset + 10);
    EXPECT_EQ(t.pickAreaOffset + t.pickAreaSize, out.size());

}

TEST(SAMenuClone, PickRecordsAndTemplates)
{
    const auto b = build(kSeed,
                         "(\r\n"
                         " \"~Plain\" stay ?=4\r\n"           // the Basics default
                         "      DISPLAY-ONLY\r\n"
                         " \"Op~en\" {/ file;open} ?=9\r\n"  // template with a submenu of its own
                         "      \"opens\"\r\n"
                         " \"Save\" {/ File;Save} goup\r\n"   // a tree submenu as well
                         "      STATUS-ONLY\r\n"
                         " (\r\n"
                         "  \"Inner~~q\"\r\n"
                         " )\r\n"
                         ")\r\n");
    ASSERT_TRUE(b->ok);
    const Bytes& out = b->target.bytes();
    const TreeEntry& t = b->header.trees[1];
    const std::uint16_t n0 = b->header.trees[0].menuCount;
    ASSERT_EQ(n0, 3);
    ASSERT_EQ(t.menuCount, 2);
    const MenuRec root = *decodeMenuRec(section(out, t.menuDirOffset, 10));
    EXPECT_EQ(root.pickCount, 3);
    EXPECT_EQ(root.pickOffset, 0);
    EXPECT_EQ(root.width, 6);  // "Plain" and "Open" have 5 and 4 characters
    EXPECT_EQ(root.templateByte, 9);
    EXPECT_EQ(root.word0, 1);
    EXPECT_EQ(root.byte3, 1);
    std::vector<PickRec> picks;
    for (int i = 0; i < 3; ++i) picks.push_back(*decodePickRec(section(out, t.pickAreaOffset + 28 * i, 28)));

    const std::array<Byte, 12> basicsData = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(picks[0].flags, kFlagStay | 0x0020);
    EXPECT_EQ(picks[0].templateWord, 0x0201);
    EXPECT_EQ(picks[0].commandData, basicsData);
    EXPECT_EQ(picks[0].submenu, kNone);
    EXPECT_EQ(picks[0].queryValue, 4);
    EXPECT_EQ(picks[0].hotKeyPos, 1);
    EXPECT_EQ(picks[0].hotKeyChar, 'P');
    EXPECT_EQ(picks[0].descriptionId, 0);

    EXPECT_EQ(picks[1].flags, kFlagQuit | kFlagHasDescription | 0x0040 | kFlagTemplateSubmenu);
    EXPECT_EQ(picks[1].submenu, 2);  // the template pick's link into the base menus
    EXPECT_EQ(picks[1].templateWord, 0x0302);
    EXPECT_EQ(picks[1].commandData[0], 0x11);
    EXPECT_EQ(picks[1].hotKeyPos, 3);
    EXPECT_EQ(picks[1].hotKeyChar, 'E');
    EXPECT_EQ(picks[1].descriptionId, 1);

    EXPECT_EQ(picks[2].flags, kFlagGoUp | kFlagStatusOnly | kFlagSubmenu);
    EXPECT_EQ(picks[2].submenu, n0 + 1);
    EXPECT_EQ(picks[2].templateWord, kNoTemplateWord);
    EXPECT_EQ(picks[2].commandData[11], 0x2c);

    const MenuRec inner = *decodeMenuRec(section(out, t.menuDirOffset + 10, 10));
    EXPECT_EQ(inner.pickOffset, 3 * 28);
    EXPECT_EQ(inner.width, 6);
    EXPECT_EQ(inner.templateByte, 3);
    const PickRec q = *decodePickRec(section(out, t.pickAreaOffset + 84, 28));
    EXPECT_EQ(q.hotKeyPos, 6);
    EXPECT_EQ(q.hotKeyChar, 'q');

    // Both strings passes then both menus, each walk depth first.
    EXPECT_EQ(b->progress, (std::vector<unsigned>{0, 1, 0, 1, 0, 1}));
}

TEST(SAMenuClone, BoundaryTrees)
{
    // No descriptions at all: the descriptions group stays at offset 0 with size 1.
    auto b = build(kSeed, "( \"a\" DISPLAY-ONLY \"b\" STATUS-ONLY )");
    ASSERT_TRUE(b->ok);
    EXPECT_EQ(b->header.trees[1].descriptionsOffset, 0u);
    EXPECT_EQ(b->header.trees[1].descriptionsSize, 1);
    EXPECT_EQ(b->header.trees[1].namesSize, 1 + 2 + 2);

    // Empty names: id 0, and the width is 1 without reading the container header.
    b = build(kSeed, "( \"\" \"\" )");
    ASSERT_TRUE(b->ok);
    EXPECT_EQ(b->header.trees[1].namesOffset, 0u);
    const TreeEntry& t = b->header.trees[1];
    const MenuRec rec = *decodeMenuRec(section(b->target.bytes(), t.menuDirOffset, 10));
    EXPECT_EQ(rec.width, 1);

    // A submenu given twice: the replaced menu keeps its number and its record stays zero.
    b = build(kSeed, "( \"a\" ( \"first\" ) ( \"second\" ) )");
    ASSERT_TRUE(b->ok);
    const TreeEntry& twice = b->header.trees[1];
    ASSERT_EQ(twice.menuCount, 3);
    EXPECT_EQ(bytesOf(section(b->target.bytes(), twice.menuDirOffset + 10, 10)), Bytes(10, 0));
    const PickRec a = *decodePickRec(section(b->target.bytes(), twice.pickAreaOffset, 28));
    EXPECT_EQ(a.submenu, 3 + 2);
    EXPECT_EQ(twice.pickAreaSize, 2 * 28);
}

TEST(SAMenuClone, BasicsMissingFromTheSeed)
{
    const std::string seed = "sentence \"File;Open\" template 0\nbase\nmenu\npick \"x\" data 0102030405060708090a0b0c\n"
                             "tree 700\nmenu\npick \"old\"\n";
    const auto b = build(seed, "( \"a\" )");
    ASSERT_TRUE(b->ok);
    const TreeEntry& t = b->header.trees[1];
    const PickRec p = *decodePickRec(section(b->target.bytes(), t.pickAreaOffset, 28));
    EXPECT_EQ(p.sentenceKey, kNone);
    EXPECT_EQ(p.templateWord, kNoTemplateWord);
    EXPECT_EQ(p.commandData, (std::array<Byte, 12>{}));
    EXPECT_EQ(p.flags, kFlagQuit | kFlagHasDescription);
}

TEST(SAMenuClone, WritingTheNewTreeGivesTheTextBack)
{
    // The first line of a pick: the quoted name padded to 25, the action, the query and the
    // sentence when it has a command.
    const auto line = [](int depth, std::string name, std::string rest) {
        std::string l(depth, ' ');
        l += "\"" + name + "\" ";
        if (name.size() < 25) l += std::string(25 - name.size(), ' ');
        return l + rest + "\r\n";
    };
    const std::string spec = "(\r\n" + line(1, "Alpha", "Quit  ?=0") + "      \"first pick of the root\"\r\n" +
                             " (\r\n" + line(2, "Be~ta", "Stay  ?=12   {/ File;Open}") +
                             "       \"with a \\034quote\\034\"\r\n" +
                             line(2, "Gamma~~z", "GoUp  ?=12345 {/ File;Save}") + "       DISPLAY-ONLY\r\n" +
                             " )\r\n" + line(1, "A name longer than twenty-five", "Stay  ?=0") +
                             "      STATUS-ONLY\r\n" + ")\r\n";
    const auto b = build(kSeed, spec);
    ASSERT_TRUE(b->ok);
    Reopened again(*b);
    EXPECT_EQ(again.seed.selectedEntry(), 1u);
    StringOutput text;
    ASSERT_EQ(writeMenuSpec(again.seed, text), WriteOutcome::written);
    EXPECT_EQ(text.out, spec);
}

}  // namespace
}  // namespace karsel::menutool
