// The seed reader and the sentence lookups, over seeds built in memory.
#include "menutool/SAMUIFile.h"

#include <gtest/gtest.h>

#include <map>

#include "menutool/SAMenuUI.h"
#include "tools/mkmenu/SeedFixture.h"

namespace karsel::menutool {
namespace {

// Turns menu text into a seed held in memory, with its tree already selected: no test here calls
// selectTree. It gives null when the text cannot be built, so a caller must assert the result
// before using it.
std::unique_ptr<mkmenu::OpenSeed> open(std::string_view text)
{
    std::string error;
    std::unique_ptr<mkmenu::OpenSeed> s = mkmenu::openSeedText(text, error);
    // ASSERT_TRUE would not compile here, because its bare return needs a void function.
    EXPECT_TRUE(s) << error;
    return s;
}

TEST(SAMUIFile, TreeSelection)
{
    struct Case {
        const char* trees;
        std::size_t entry;
    };
    // Entries are numbered from 1 in text order and searched from the last down to 2. In the third
    // case entry 3 is met first, so entry 1 with the same id is not considered; in the last, entry
    // 1 is reached only as the fallback.
    const Case cases[] = {
        {"tree 100\nmenu\ntree 700\nmenu\ntree 300\nmenu\n", 2},
        {"tree 100\nmenu\ntree 200\nmenu\n", 1},               // no 700: entry 1
        {"tree 700\nmenu\ntree 5\nmenu\ntree 700\nmenu\n", 3}, // highest first
        {"tree 700\nmenu\n", 1},
    };
    for (const Case& c : cases) {
        auto s = open(c.trees);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->seed.selectedEntry(), c.entry) << c.trees;
    }
}

TEST(SAMUIFile, LoadsMenusAndStrings)
{
    auto s = open("base\nmenu\npick \"Base\"\n"
                  "tree 700\n"
                  "menu\n"
                  "pick \"Open\" desc \"Open a file\" stay query 7 sub 1 hot 2 \"P\"\n"
                  "pick \"Into base\" link 0 status-only\n"
                  "menu\n"
                  "pick \"Inner\" goup\n");
    ASSERT_TRUE(s);
    // One base menu puts the selected tree's menus at global indexes 1 and 2, while loadMenuEntry
    // and the submenu field count from 0 within the tree.
    EXPECT_EQ(s->seed.baseMenuCount(), 1);
    const MenuEntry root = s->seed.loadMenuEntry(0);
    ASSERT_EQ(root.pickCount, 2);
    EXPECT_EQ(root.width, 10); // "Into base" plus one
    // From here on this name hides the open helper for the rest of the test.
    const PickEntry& open = root.picks[0];
    EXPECT_EQ(open.exitAction, ExitAction::Stay);
    EXPECT_EQ(open.queryValue, 7);
    EXPECT_EQ(open.submenu, 1);
    EXPECT_EQ(open.hotKeyPos, 2);
    EXPECT_EQ(open.hotKeyChar, 'P');
    EXPECT_TRUE(open.hasDescription);
    EXPECT_EQ(s->seed.getString(StringGroup::Names, open.name), "Open");
    EXPECT_EQ(s->seed.getString(StringGroup::Descriptions, open.description), "Open a file");
    EXPECT_EQ(root.picks[1].submenu, kNone); // a base menu is not part of the tree
    EXPECT_TRUE(root.picks[1].statusOnly);
    EXPECT_EQ(s->seed.loadMenuEntry(1).picks[0].exitAction, ExitAction::GoUp);
    // Global index 0 is the base menu.
    EXPECT_EQ(s->seed.loadMenu(0).pickCount, 1u);
    // String id 0 is empty and costs no read.
    const std::size_t reads = s->source.reads();
    EXPECT_EQ(s->seed.getString(StringGroup::Names, 0), "");
    EXPECT_EQ(s->source.reads(), reads);
}

TEST(SAMUIFile, HostileMenuRecords)
{
    // The record claims 40 picks while only 20 follow, so both numbers exceed the 16 that a loaded
    // menu can hold.
    std::string text = "tree 700\nmenu count 40\n";
    for (int i = 0; i < 20; ++i)
        text += "pick \"P" + std::to_string(i) + "\"\n";
    text += "menu\npick \"x\"\n";
    auto s = open(text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->seed.loadMenu(0).pickCount, 16u); // never more than 16 picks
    // A menu beyond the directory, and string ids beyond the group, read as what is there.
    const LoadedMenu far = s->seed.loadMenu(60000);
    // The directory read finds no bytes at that index, so the record keeps its default count.
    EXPECT_EQ(far.rec.pickCount, 0);
    EXPECT_EQ(s->seed.getString(StringGroup::Names, 65000), "");
}

TEST(SAMenuUI, SentenceLookups)
{
    // Templates are global menu indexes, so 0 and 1 name the two base menus. The long name has 27
    // + 1 + 27 = 55 characters, exactly the comparison limit, so a 56th character makes no
    // difference to the lookup.
    auto s = open("sentence \"Basics;\" template none\n"
                  "sentence \"File;Save\" template 0\n"
                  "sentence \"Edit;AB\"\n"
                  "sentence \"Edit;BA\" template 1\n" // the same hash as Edit;AB
                  "sentence \"Plain\"\n"
                  "sentence \"Group-name-longer-than-25ch;Command-longer-than-25-char\"\n"
                  "base\nmenu\npick \"t\"\nmenu\npick \"u\"\n"
                  "tree 700\nmenu\npick \"x\"\n");
    ASSERT_TRUE(s);
    SeedMenu& seed = s->seed;
    const std::uint16_t ab = nameToKey(seed, "Edit", "AB");
    const std::uint16_t ba = nameToKey(seed, "edit", "ba");
    ASSERT_NE(ab, kNone);
    EXPECT_EQ(ba, ab + 1); // collision numbering
    // The low three bits of a hash are clear and hold the number that tells colliding names apart:
    // Edit;AB gets 0, Edit;BA gets 1.
    EXPECT_EQ(ab & 7, 0);
    EXPECT_EQ(nameToKey(seed, "FILE", "save"), nameToKey(seed, "File", "Save"));
    EXPECT_NE(nameToKey(seed, "Basics", ""), kNone);
    EXPECT_EQ(nameToKey(seed, "File", "Load"), kNone);
    EXPECT_EQ(nameToKey(seed, "Edit", "AC"), kNone);

    EXPECT_EQ(keyToText(seed, ba), "{/ Edit;BA}");
    // A stored name without ";" is all group; name to key always looks for a ";".
    std::string plain = "Plain";
    // The hash itself serves as the key, since nameToKey cannot find a name stored without a
    // semicolon.
    EXPECT_EQ(keyToText(seed, nameHash(plain, seed.defaults().upperCaseMap())), "{/ Plain;}");
    EXPECT_EQ(nameToKey(seed, "Plain", ""), kNone);
    EXPECT_EQ(keyToText(seed, 0x1234), "{/ ;}");
    // Group and command come whole, not cut to 25 characters.
    EXPECT_EQ(keyToText(seed, nameToKey(seed, "Group-name-longer-than-25ch", "Command-longer-than-25-char")),
              "{/ Group-name-longer-than-25ch;Command-longer-than-25-char}");
    // Name to key compares at most 55 characters.
    EXPECT_EQ(nameToKey(seed, "Group-name-longer-than-25ch", "Command-longer-than-25-charX"),
              nameToKey(seed, "Group-name-longer-than-25ch", "Command-longer-than-25-char"));

    EXPECT_EQ(keyToTemplate(seed, ba), 1);
    // Template 0 is a real menu, so callers must test for kNone and not for zero.
    EXPECT_EQ(keyToTemplate(seed, nameToKey(seed, "File", "Save")), 0);
    EXPECT_EQ(keyToTemplate(seed, ab), kNone);
    EXPECT_EQ(keyToTemplate(seed, 0), kNone);
    EXPECT_EQ(keyToTemplate(seed, kNone), kNone);
}

TEST(SAMenuUI, SearchReadsOneEntryPerProbeAndNamesOnce)
{
    // 100 sentences, at most two of any one hash.
    std::string text;
    std::map<std::uint16_t, int> perHash;
    // Here i numbers the candidate names and made counts those kept, so skipped names do not
    // reduce the total of 100.
    for (int i = 0, made = 0; made < 100; ++i) {
        std::string name = "Group;Command" + std::to_string(i);
        std::string folded = name;
        if (++perHash[nameHash(folded, GlblDefault::plainUpperCaseMap())] > 2)
            continue;
        text += "sentence \"" + name + "\"\n";
        ++made;
    }
    text += "tree 700\nmenu\npick \"x\"\n";
    auto s = open(text);
    ASSERT_TRUE(s);
    std::size_t before = s->source.reads();
    EXPECT_EQ(findKey(s->seed, 0x0001), std::nullopt);
    // Halving 100 entries gives 50, 25, 12, 6, 3, 1, so seven probes are enough, at one read each.
    EXPECT_LE(s->source.reads() - before, 7u); // log2(100) probes
    before = s->source.reads();
    ASSERT_NE(nameToKey(s->seed, "group", "command5"), kNone);
    const std::size_t firstLookup = s->source.reads() - before;
    before = s->source.reads();
    ASSERT_NE(nameToKey(s->seed, "group", "command6"), kNone);
    EXPECT_LT(s->source.reads() - before, firstLookup); // the names section is held now
    s->seed.dropCaches();
    before = s->source.reads();
    ASSERT_NE(nameToKey(s->seed, "group", "command6"), kNone);
    // The count was taken with command5, so equality also relies on both names needing the same
    // number of probes. Changing the names or the sentence set may upset it.
    EXPECT_EQ(s->source.reads() - before, firstLookup);
}

} // namespace
} // namespace karsel::menutool

namespace karsel::menutool {
namespace {

TEST(SAMUIFile, BlockCacheReadsLikeItsSource)
{
    Bytes file(3 * BlockCache::kBlockSize + 123);
    // The i * 7 part repeats every 256 bytes, which would make all blocks look alike; i / 251
    // makes them differ, so data from a wrong block shows up.
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<Byte>(i * 7 + i / 251);
    MemorySource direct(file), inner(file);
    BlockCache cache(inner);
    struct Case {
        std::uint64_t offset;
        std::size_t size;
    };
    // The file has 12411 bytes. Offset 4090 takes 6 bytes from the first block and 14 from the
    // second; 5000 asks for 9000 and gets 7411, ending in the partial last block.
    const Case cases[] = {{0, 10},          {4090, 20},      {5000, 9000}, {file.size() - 5, 10},
                          {file.size(), 4}, {1ull << 33, 4}, {12, 0},      {0, file.size() + 50}};
    for (const Case& c : cases) {
        // The equal filler shows that bytes past the count returned are left alike by both
        // sources.
        Bytes a(c.size, 0xEE), b(c.size, 0xEE);
        EXPECT_EQ(cache.readAt(c.offset, a), direct.readAt(c.offset, b)) << c.offset;
        EXPECT_EQ(a, b) << c.offset;
    }
    // Many small reads inside a few blocks reach the source once per block.
    const std::size_t before = inner.reads();
    for (int i = 0; i < 1000; ++i) {
        Bytes x(10);
        (void)cache.readAt(static_cast<std::uint64_t>(i * 13 % 8000), x);
    }
    // Offsets stay below 8000, so reads end by 8009, inside the first two blocks of 4096. It is an
    // upper bound because earlier cases may have left those blocks cached.
    EXPECT_LE(inner.reads() - before, 2u);
}

} // namespace
} // namespace karsel::menutool
