// Menu file structures: field positions, round trips, exit actions, base links and the hash.
#include "menutool/MenuUITypes.h"

#include <gtest/gtest.h>

#include "menutool/GlblDefault.h"

namespace karsel::menutool {
namespace {

// Raw byte positions are checked as well as the round trip, because an offset that is wrong in the
// field table would be wrong for encoder and decoder alike and would still round-trip.
TEST(MenuUITypes, HeaderFieldsSitAtTheirOffsets)
{
    MenuFileHeader h;
    h.sentenceNamesOffset = 0x11223344;
    h.sentenceNamesSize = 0x5566;
    h.extraStringsOffset = 0x01020304;
    h.extraStringsSize = 0x0506;
    h.sentenceCount = 0x0708;
    h.sentenceTableOffset = 0x0A0B0C0D;
    h.reserved = {1, 2, 3, 4, 5, 6};
    h.treeCount = 3;
    h.trees[8].treeId = 700;
    h.trees[8].pickAreaSize = 0xBEEF;
    h.trees[8].reserved = {9, 8, 7, 6};
    const Bytes b = encodeHeader(h);
    ASSERT_EQ(b.size(), 296u);
    EXPECT_EQ(loadLE32(&b[0]), 0x11223344u);
    EXPECT_EQ(loadLE16(&b[4]), 0x5566);
    EXPECT_EQ(loadLE32(&b[6]), 0x01020304u);
    EXPECT_EQ(loadLE16(&b[10]), 0x0506);
    EXPECT_EQ(loadLE16(&b[12]), 0x0708);
    EXPECT_EQ(loadLE32(&b[14]), 0x0A0B0C0Du);
    EXPECT_EQ(b[18], 1);
    EXPECT_EQ(b[23], 6);
    EXPECT_EQ(loadLE16(&b[24]), 3);
    // Entry 8 starts at 26 + 8 · 30 = 266. Its pick area size sits at 266 + 24 = 290, and its four
    // reserved bytes at 292 to 295 end the 296-byte header.
    EXPECT_EQ(loadLE16(&b[26 + 8 * 30]), 700);
    EXPECT_EQ(loadLE16(&b[26 + 8 * 30 + 24]), 0xBEEF);
    EXPECT_EQ(b[295], 6);
    EXPECT_EQ(decodeHeader(b), h);
    EXPECT_FALSE(decodeHeader(std::span<const Byte>(b).first(295)).has_value());
}

TEST(MenuUITypes, RecordsRoundTripAndKeepTheirLayout)
{
    PickRec p;
    p.flags = 0x0414;
    p.templateWord = 0x0203;
    p.sentenceKey = 0x1008;
    p.queryValue = 12345;
    p.submenu = 7;
    p.hotKeyPos = 3;
    p.hotKeyChar = 'T';
    p.nameId = 0x0102;
    p.descriptionId = 0x0304;
    p.commandData = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes pb = encodePickRec(p);
    // Words are stored low byte first: flags 0x0414 become 14 04, and query value 12345 = 0x3039
    // becomes 39 30. The two hot-key fields are single bytes at 10 and 11, and the command data
    // starts at 16.
    const Bytes expected = {0x14, 0x04, 0x03, 0x02, 0x08, 0x10, 0x39, 0x30, 7, 0, 3, 'T', 0x02, 0x01,
                            0x04, 0x03, 1,    2,    3,    4,    5,    6,    7, 8, 9, 10,  11,   12};
    EXPECT_EQ(pb, expected);
    EXPECT_EQ(decodePickRec(pb), p);

    MenuRec m;
    m.pickCount = 16;
    m.pickOffset = 0x1C0;
    m.width = 26;
    m.templateByte = 4;
    // The first four bytes come from the defaults of word0, byte2 and byte3. Pick offset 0x1C0 =
    // 448 = 16 · 28 is the room that sixteen pick records take.
    EXPECT_EQ(encodeMenuRec(m), (Bytes{1, 0, 0, 1, 16, 0, 0xC0, 0x01, 26, 4}));
    EXPECT_EQ(decodeMenuRec(encodeMenuRec(m)), m);

    SentenceEntry s{0x1009, 0xAAAA, 17, 2, 0xBBBB};
    EXPECT_EQ(encodeSentenceEntry(s), (Bytes{0x09, 0x10, 0xAA, 0xAA, 17, 0, 2, 0, 0xBB, 0xBB}));
    EXPECT_EQ(decodeSentenceEntry(encodeSentenceEntry(s)), s);

    TreeEntry t;
    t.treeId = 700;
    t.menuCount = 251;
    EXPECT_EQ(decodeTreeEntry(encodeTreeEntry(t)), t);
    EXPECT_FALSE(decodeMenuRec(Bytes(9, 0)).has_value());
}

TEST(MenuUITypes, ExitActionReading)
{
    struct Case {
        std::uint16_t flags;
        ExitAction action;
    };
    // Flags with several exit bits show the order: 0x0007 has all three and reads as Stay, 0x0006
    // reads as Quit ahead of GoUp. 0x0610 has other bits but none of the three, so it falls back
    // to Quit.
    const Case cases[] = {
        {0x0001, ExitAction::Stay}, {0x0004, ExitAction::Quit}, {0x0002, ExitAction::GoUp},
        {0x0007, ExitAction::Stay}, {0x0006, ExitAction::Quit}, {0x0000, ExitAction::Quit},
        {0x0610, ExitAction::Quit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exitActionOf(c.flags), c.action) << c.flags;
    EXPECT_EQ(exitFlag(ExitAction::Stay), 0x0001);
    EXPECT_EQ(exitFlag(ExitAction::GoUp), 0x0002);
    EXPECT_EQ(exitFlag(ExitAction::Quit), 0x0004);
}

TEST(MenuUITypes, PickEntryFromRecord)
{
    PickRec r;
    r.flags = kFlagStay | kFlagStatusOnly;
    r.submenu = 5;
    r.nameId = 9;
    const std::uint16_t n0 = 3;
    PickEntry p = pickEntryFromRecord(r, n0);
    EXPECT_EQ(p.submenu, 2); // global 5 is menu 2 of the tree
    EXPECT_EQ(p.exitAction, ExitAction::Stay);
    // PickEntry starts with hasDescription true, so the conversion has to clear it when
    // kFlagHasDescription is not set.
    EXPECT_FALSE(p.hasDescription);
    EXPECT_TRUE(p.statusOnly);
    EXPECT_EQ(p.name, 9);
    r.submenu = 2; // a base menu: not part of the tree
    EXPECT_EQ(pickEntryFromRecord(r, n0).submenu, kNone);
    r.submenu = kNone;
    EXPECT_EQ(pickEntryFromRecord(r, n0).submenu, kNone);
    // The first index past the base menus: 3 - 3 = 0, the root of the tree. As 0 is a valid menu,
    // "no submenu" needs the separate value kNone.
    r.submenu = 3;
    EXPECT_EQ(pickEntryFromRecord(r, n0).submenu, 0);
}

TEST(MenuUITypes, GlobalMenuIndex)
{
    EXPECT_EQ(locateMenu(0, 2, 4).entry, 0u);
    EXPECT_EQ(locateMenu(1, 2, 4).menu, 1);
    const MenuLocation l = locateMenu(5, 2, 4);
    EXPECT_EQ(l.entry, 4u);
    EXPECT_EQ(l.menu, 3);
    // Without base menus even index 0 belongs to the selected tree.
    EXPECT_EQ(locateMenu(0, 0, 1).entry, 1u);
}

TEST(MenuUITypes, NameHashUpperCasesAndFolds)
{
    const UpperCaseMap plain = GlblDefault::plainUpperCaseMap();
    std::string s = "ab";
    // h = 2 ^ (0x4241 & 0x1FFF) ^ 0x42 = 0x201, shifted by three.
    EXPECT_EQ(nameHash(s, plain), 0x1008);
    EXPECT_EQ(s, "AB");
    std::string empty;
    EXPECT_EQ(nameHash(empty, plain), 0);
    std::string one = "x";
    // The 1 is the length of the name: 1 ^ 0x58 = 0x59, shifted by three to 0x2C8.
    EXPECT_EQ(nameHash(one, plain), ((1 ^ 'X') << 3));
    // The map decides the folding: a map that folds 0x84 to 0x8E makes both hash alike.
    UpperCaseMap national = plain;
    national[0x84] = 0x8E;
    std::string a = "Gr\x84n;x", b = "GR\x8EN;X";
    EXPECT_EQ(nameHash(a, national), nameHash(b, national));
    // Holds only because nameHash rewrote both strings in place.
    EXPECT_EQ(a, b);
    EXPECT_EQ(sentenceKey(0x1008, 1), 0x1009);
    // The low three bits of the hash are masked off before n is added: 0x100F & 0xFFF8 = 0x1008.
    EXPECT_EQ(sentenceKey(0x100F, 0), 0x1008);
}

TEST(MenuUITypes, GlobalDefaultsUpperCaseMap)
{
    Bytes record(kMinDefaultsSize, 0);
    for (int c = 0; c < 256; ++c)
        record[kUpperCaseMapOffset + c] = static_cast<Byte>(c);
    record[kUpperCaseMapOffset + 'q'] = 'Q';
    const GlblDefault d(record);
    EXPECT_EQ(d.bytes(), record);
    EXPECT_EQ(d.upperCaseMap()['q'], 'Q');
    EXPECT_EQ(d.upperCaseMap()['a'], 'a'); // the record's own map, not the plain one
    // A record too short for the map keeps the plain map for what it lacks.
    const GlblDefault shortRecord(Bytes(kUpperCaseMapOffset + 100, 0));
    // The record ends after map entries 0 to 99, so 'a' (97) is read from it as 0, while 'z' (122)
    // lies beyond its end.
    EXPECT_EQ(shortRecord.upperCaseMap()['a'], 0);
    EXPECT_EQ(shortRecord.upperCaseMap()['z'], 'Z');
}

} // namespace
} // namespace karsel::menutool
