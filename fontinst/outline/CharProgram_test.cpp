// Character program tokens: encoder forms, plaid blocks, decoder errors and round trips.
#include "fontinst/outline/CharProgram.h"
#include "fontinst/outline/TestLogPort.h"

#include <gtest/gtest.h>

#include <random>

namespace karsel::outline {
namespace {

// Tests pin the encoder to exact word sequences, feed the decoder hand-written programs and send
// random programs through both. Programs are compared as 16-bit words: wordsOf and bytesOf convert
// between these and the little-endian byte buffer, and decodeAll runs a decoder to the end of one
// character. Small builders make zones and function items with defaults, so a table row states
// just what matters to it. An encoder keeps its current point and its open hierarchy run between
// calls, so cases measured from (0,0) start with a fresh encoder and startCharacter.
std::vector<std::uint16_t> wordsOf(const Bytes& b)
{
    std::vector<std::uint16_t> w;
    // A trailing odd byte is dropped, because both bytes of a word must lie inside the buffer; an
    // empty buffer gives no words.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        w.push_back(loadLE16(b.data() + i));
    return w;
}

// Inverse of wordsOf, low byte first: 0xE300 becomes the bytes 00 E3.
Bytes bytesOf(const std::vector<std::uint16_t>& words)
{
    Bytes b;
    for (std::uint16_t w : words)
        b.push_back(static_cast<Byte>(w)), b.push_back(static_cast<Byte>(w >> 8));
    return b;
}

// The closing item is kept in the result, so the last entry tells how the character finished:
// kItemEnd is 0 and kItemError is -1, and one comparison catches both. The start is a word
// position, not a byte offset.
std::vector<Item> decodeAll(const Bytes& data, ErrorLog* log = nullptr, std::uint32_t start = 0)
{
    ProgramDecoder d(data, log);
    d.start(start);
    std::vector<Item> items;
    // The bound keeps a decoder that never reports an end from hanging the test; the list then
    // stops without a closing item.
    for (int guard = 0; guard < 10000; ++guard) {
        items.push_back(d.next());
        if (items.back().kind <= kItemEnd)
            break;
    }
    return items;
}

// Lines start at (0,0) and must take the shortest form that holds the offset. One word holds a
// horizontal or vertical offset of 14 signed bits, two words hold dx in 14 bits and dy in 16,
// three words hold 20 bits per axis. For (-524288, 524287) the values are 0x80000 and 0x7FFFF:
// their top digits 8 and 7 go into 0xE087, the low 16 bits follow.
TEST(CharProgram, LineForms)
{
    using W = std::vector<std::uint16_t>;
    // The expected words are empty in two different cases: a line of zero length, which succeeds
    // without writing, and an offset past 20 bits, which fails.
    struct Case {
        std::int32_t dx, dy;
        W want;
        int rc;
    } cases[] = {
        {0, 0, {}, kEncodeOk},
        {100, 0, {0x0064}, kEncodeOk},
        {0, -1, {0x7FFF}, kEncodeOk},
        {-8192, 0, {0x2000}, kEncodeOk},
        {8192, 0, {0xE000, 0x2000, 0x0000}, kEncodeOk},
        {0, 8191, {0x5FFF}, kEncodeOk},
        {3, -4, {0x8003, 0xFFFC}, kEncodeOk},
        {8191, 32767, {0x9FFF, 0x7FFF}, kEncodeOk},
        {1, 32768, {0xE000, 0x0001, 0x8000}, kEncodeOk},
        {-524288, 524287, {0xE087, 0x0000, 0xFFFF}, kEncodeOk},
        {524288, 0, {}, kFailCoordinate},
    };
    for (const Case& c : cases) {
        Bytes out;
        ProgramEncoder e(out, 1000);
        e.startCharacter();
        EXPECT_EQ(e.lineTo(c.dx, c.dy), c.rc) << c.dx << "," << c.dy;
        EXPECT_EQ(wordsOf(out), c.want) << c.dx << "," << c.dy;
        // Read back from (0,0), the absolute point equals the offset. A zero line wrote no token,
        // so it has no item to compare.
        if (c.rc == kEncodeOk && !c.want.empty()) {
            auto items = decodeAll(bytesOf(c.want));
            EXPECT_EQ(items[0].a, c.dx);
            EXPECT_EQ(items[0].b, c.dy);
        }
    }
}

// The short arc holds dx and dy in 10 signed bits and the depth in 9, split into 3 high bits in
// the first word and 6 low bits in the second. Depth -256 is 0x100 in 9 bits, which gives 4 << 10
// above and 0 below. The form decides how the depth is rounded, and an arc whose depth rounds to 0
// is written as a line. The largest depth would round to 32768 in the long form and is held at
// 0x7FFF.
TEST(CharProgram, ArcForms)
{
    using W = std::vector<std::uint16_t>;
    constexpr std::int32_t k9 = 1 << 23; // one unit of the 9-bit depth
    struct Case {
        std::int32_t dx, dy, depth;
        W want;
    } cases[] = {
        {10,
         -5,
         3 * k9,
         {static_cast<std::uint16_t>(0xC000 | 10), static_cast<std::uint16_t>(3 << 10 | (-5 & 0x3FF))}},
        {10, 0, k9 / 2 - 1, {0x000A}},           // depth rounds to 0: a line
        {10, 0, k9 / 2, {0xC000 | 10, 1 << 10}}, // half a unit rounds up
        {-512, 511, -256 * k9, {static_cast<std::uint16_t>(0xC000 | 4 << 10 | 0x200), 0x01FF}},
        {600, 0, 5 << 16, {0xE100, 600, 0, 5}},     // too far for the short arc
        {600, 0, (1 << 15) - 1, {0x0258}},          // 16-bit depth 0: a line
        {1, 1, 0x7FFFFFFF, {0xE100, 1, 1, 0x7FFF}}, // the 9-bit depth would round past 255
    };
    for (const Case& c : cases) {
        Bytes out;
        ProgramEncoder e(out, 1000);
        e.startCharacter();
        ASSERT_EQ(e.arcTo(c.dx, c.dy, c.depth), kEncodeOk);
        EXPECT_EQ(wordsOf(out), c.want) << c.dx << "," << c.dy << " depth " << c.depth;
    }
    Bytes out;
    ProgramEncoder e(out, 1000);
    e.startCharacter();
    // 600000 exceeds 524287, the largest offset of the long form; a failed call must leave the
    // buffer as it was.
    EXPECT_EQ(e.arcTo(600000, 0, 1 << 20), kFailCoordinate);
    EXPECT_TRUE(out.empty());
}

// Builds a zone with flags, field and mode 0 and no items. Despite the name, axis 1 gives a Y
// zone.
Zone zoneX(std::int32_t from, std::int32_t to, int axis = 0)
{
    Zone z;
    z.axis = axis;
    z.from = from;
    z.to = to;
    return z;
}

// Both zones start at 10, which is stored once. The header 0xF730 announces three X edges, and the
// zone words refer to them by index: 0x0100 runs from edge 0 to edge 1 (10 to 20), 0x0200 from
// edge 0 to edge 2 (10 to 30).
TEST(CharProgram, PlaidEdgeListsAreSortedAndDistinct)
{
    PlaidBlock block;
    block.zones = {zoneX(10, 20), zoneX(10, 30)};
    Bytes out;
    ProgramEncoder e(out, 1000);
    ASSERT_EQ(e.plaid(block), kEncodeOk);
    EXPECT_EQ(wordsOf(out), (std::vector<std::uint16_t>{0xF730, 10, 20, 30, 0xF820, 0x0100, 0x0200}));
}

TEST(CharProgram, PlaidEdgeTokenForms)
{
    // Sixteen X coordinates need the counted form; 40000 makes every edge 32-bit.
    PlaidBlock many;
    // The zones use the coordinates 0 to 15 once each, one edge more than the four-bit count in a
    // 0xF7 token can express.
    for (int i = 0; i < 8; ++i)
        many.zones.push_back(zoneX(i * 2, i * 2 + 1));
    many.zones.push_back(zoneX(0, 5, 1));
    Bytes out;
    ProgramEncoder e(out, 1000);
    ASSERT_EQ(e.plaid(many), kEncodeOk);
    auto w = wordsOf(out);
    EXPECT_EQ(w[0], 0xFFF0);
    EXPECT_EQ(w[1], 16 << 8 | 2);
    // Two header words and 16 + 2 one-word edges come first, so the zone header stands at word 20,
    // with 8 X zones and 1 Y zone.
    EXPECT_EQ(w[2 + 18], 0xF881);

    PlaidBlock wide;
    wide.zones = {zoneX(0, 40000), zoneX(-1, 2, 1)};
    // The encoder appends to the buffer it refers to, so emptying the buffer is enough to reuse it
    // here. With a hierarchy run open this would not do, because the encoder remembers the byte
    // offset of that token.
    out.clear();
    ASSERT_EQ(e.plaid(wide), kEncodeOk);
    w = wordsOf(out);
    EXPECT_EQ(w[0], 0xFA22);
    // Wide edges take two words, the low one first: 40000 is {40000, 0} and -1 is {0xFFFF,
    // 0xFFFF}. The Y edges would fit one word, but the token has a single width for both axes.
    EXPECT_EQ((std::vector<std::uint16_t>(w.begin() + 1, w.begin() + 9)),
              (std::vector<std::uint16_t>{0, 0, 40000, 0, 0xFFFF, 0xFFFF, 2, 0}));
    auto items = decodeAll(out);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].kind, kItemXZone);
    EXPECT_EQ(items[0].b, 40000);
    EXPECT_EQ(items[1].kind, kItemYZone);
    EXPECT_EQ(items[1].a, -1);

    // Eighteen X edges, two of them past 16 bits, call for the counted and the wide form at once.
    // The X zone now stands behind a Y zone in the block, which the encoder must accept.
    many.zones.push_back(zoneX(40000, 40001));
    out.clear();
    ASSERT_EQ(e.plaid(many), kEncodeOk);
    EXPECT_EQ(wordsOf(out)[0], 0xFFF1);
}

TEST(CharProgram, PlaidFailures)
{
    Bytes out;
    // The capacity is far above what these blocks need, so kFailTooLarge cannot hide the failure
    // under test.
    ProgramEncoder e(out, 1000000);
    PlaidBlock full;
    for (int i = 0; i < 32; ++i)
        full.zones.push_back(zoneX(i * 2, i * 2 + 1)); // 64 edges
    EXPECT_EQ(e.plaid(full), kEncodeOk);
    // The 33rd zone adds no new coordinate, since edges 0 and 1 are in the list and 64 distinct
    // ones remain, yet the block must be refused.
    full.zones.push_back(zoneX(0, 1)); // already present, still too many
    out.clear();
    EXPECT_EQ(e.plaid(full), kFailXEdges);
    PlaidBlock fullY;
    for (int i = 0; i < 33; ++i)
        fullY.zones.push_back(zoneX(i * 2, i * 2 + 1, 1));
    EXPECT_EQ(e.plaid(fullY), kFailYEdges);

    // All zones share the edges 0 and 1, so the edge lists stay tiny and the result must name the
    // zone count. 255 is the most that one byte of the counted zone header can express.
    PlaidBlock zones;
    for (int i = 0; i < 256; ++i)
        zones.zones.push_back(zoneX(0, 1));
    EXPECT_EQ(e.plaid(zones), kFailZones);

    PlaidBlock field;
    field.zones = {zoneX(0, 1, 1)};
    // The zone field has six bits, so 64 is the first value that fits no form.
    field.zones[0].field = 64;
    EXPECT_EQ(e.plaid(field), kFailZoneRange);
    EXPECT_EQ(e.failedAxis(), 1);
    // 63 is 0x3F and fills the low six bits of 0xF03F. The edge indices move to a second word,
    // where 0x0001 means from edge 0 to edge 1.
    field.zones[0].field = 63; // long form
    out.clear();
    ASSERT_EQ(e.plaid(field), kEncodeOk);
    EXPECT_EQ(wordsOf(out), (std::vector<std::uint16_t>{0xF702, 0, 1, 0xF801, 0xF03F, 0x0001}));

    Bytes small;
    // The block takes six words, or twelve bytes. With room for four the call must fail as a whole
    // and not leave the first words of an edge list behind.
    ProgramEncoder tight(small, 4);
    EXPECT_EQ(tight.plaid(field), kFailTooLarge);
    EXPECT_TRUE(small.empty());
}

// Builds a function item of a kind other than a constant. For kind 19 the flag is the end flag;
// for 16, 17 and 20 it is bit 0 of the value word in the long form.
FunctionItem fn(int kind, std::int32_t value, std::uint16_t flag = 0, std::uint16_t field = 0)
{
    FunctionItem f;
    f.kind = kind;
    f.value = value;
    f.flag = flag;
    f.field = field;
    return f;
}

// The value is mantissa × 10^-decimals, so (-50, 2) is -0.50, and its trailing zero is a digit
// that must be encoded.
FunctionItem constant(long long mantissa, int decimals)
{
    FunctionItem f;
    f.kind = kItemConstant;
    f.constant = {mantissa, decimals};
    return f;
}

// Kinds 16 and 17 use one word while the value fits 9 bits and the field 4; otherwise a second
// word holds value << 1 | flag, so 5 with flag 1 gives 11. Constants are strings of four-bit
// codes, read from the low end of each word: B is the point, C the minus, A fills unused places.
// 12.5 is 1 2 B, then 5 A A A, hence 0x9B21, 0xAAA5. One, two or three words hold 3, 7 or 11
// codes, so twelve digits fail.
TEST(CharProgram, FunctionItemForms)
{
    using W = std::vector<std::uint16_t>;
    struct Case {
        FunctionItem item;
        W want;
        int rc;
    } cases[] = {
        {fn(16, 511, 1, 15), {511 << 5 | 1 << 4 | 15}, kEncodeOk},
        {fn(16, 512, 0, 3), {0xF003, 1024}, kEncodeOk},
        {fn(16, 5, 1, 16), {0xF010, 11}, kEncodeOk},
        {fn(16, 32768), {}, kFailItem16},
        {fn(17, 2, 0, 1), {0x4000 | 2 << 5 | 1}, kEncodeOk},
        {fn(17, 40000), {}, kFailItem17},
        {fn(20, 7, 1, 2), {0xF202, 15}, kEncodeOk},
        {fn(20, -1), {}, kFailItem20},
        {fn(19, 22, 1), {0xD016}, kEncodeOk},
        {fn(19, 23), {}, kFailItem19},
        {fn(5, 0), {}, kFailItemKind},
        {constant(125, 0), {0x8521}, kEncodeOk},
        {constant(125, 1), {0x9B21, 0xAAA5}, kEncodeOk},                // 12.5
        {constant(5, 1), {0x85B0}, kEncodeOk},                          // 0.5
        {constant(-50, 2), {0x9B0C, 0xAA05}, kEncodeOk},                // -0.50
        {constant(1234567890, 1), {0xA321, 0x7654, 0x0B98}, kEncodeOk}, // 11 codes
        {constant(123456789012LL, 0), {}, kFailConstant},               // 12 codes
    };
    for (const Case& c : cases) {
        W words;
        EXPECT_EQ(encodeFunctionItem(c.item, words), c.rc) << c.item.kind << " " << c.item.value;
        if (c.rc == kEncodeOk) {
            EXPECT_EQ(words, c.want) << c.item.kind << " " << c.item.value;
        }
    }
    // With more decimals than digits, zeros are filled in before the mantissa: -5 with three
    // decimals becomes -0.005.
    EXPECT_EQ(constantText({125, 1}), "12.5");
    EXPECT_EQ(constantText({-5, 3}), "-0.005");
}

// Mode 3 reads items until a kind 19 item, so it can replace mode 2 when that item is the last one
// and has its end flag set. In the third case a kind 19 item already stands first: reading until
// kind 19 would stop one item early, so mode 2 must stay.
TEST(CharProgram, ZoneModeTwoWrittenAsThreeOnlyWithAnEndingItem)
{
    struct Case {
        FunctionItem first, second;
        int mode;
    } cases[] = {
        {fn(16, 1), fn(19, 3, 1), 3},
        {fn(16, 1), fn(19, 3, 0), 2},
        {fn(19, 2, 1), fn(19, 3, 1), 2},
    };
    for (const Case& c : cases) {
        PlaidBlock b;
        b.zones = {zoneX(0, 1)};
        b.zones[0].mode = 2;
        b.zones[0].items = {c.first, c.second};
        Bytes out;
        ProgramEncoder e(out, 1000);
        ASSERT_EQ(e.plaid(b), kEncodeOk);
        // Appends the end token 0xE300 by hand, low byte first, so that decodeAll finishes with
        // kItemEnd.
        out.push_back(0x00), out.push_back(0xE3);
        // Word 4 is the zone word, after the edge token, its two edges and the zone header; the
        // mode sits in bits 3 and 4.
        EXPECT_EQ((wordsOf(out)[4] >> 3) & 3, c.mode);
        auto items = decodeAll(out);
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[1].kind, c.first.kind);
        EXPECT_EQ(items[2].kind, c.second.kind);
        EXPECT_EQ(items[3].kind, kItemEnd);
    }
}

// Errors 1069 to 1072 tell which form of edges token (short, long, counted, counted long) was not
// followed by a zone header. 1066 and 1067 come from edge indices past a one-entry list, 1068 from
// a zone header without edges. 1074 to 1076 concern constants: they are logged, but the character
// goes on to its end token.
TEST(CharProgram, DecoderInternalErrors)
{
    using W = std::vector<std::uint16_t>;
    struct Case {
        W words;
        int error;
        bool goesOn; // a later item is still delivered
    } cases[] = {
        {{0xF710, 5, 0xE300}, 1069, false},
        {{0xFA10, 5, 0, 0xE300}, 1070, false},
        {{0xFFF0, 0x0100, 5, 0xE300}, 1071, false},
        {{0xFFF1, 0x0100, 5, 0, 0xE300}, 1072, false},
        {{0xEE00}, 1073, false},
        {{0xF100, 0xFB00}, 1073, false},
        {{0xF710, 5, 0xF810, 0x0008, 0xE300}, 1065, false}, // mode 1, then a word that is no item
        {{0xF710, 5, 0xF810, 0x0100}, 1066, false},         // to-edge 1 of a one-edge list
        {{0xF701, 5, 0xF801, 0x1000}, 1067, false},
        {{0xF801}, 1068, false},
        {{0xF710, 5, 0xF810, 0x0008, 0xB000, 0xE300}, 1074, true},
        {{0xF710, 5, 0xF810, 0x0008, 0x9BB1, 0xAAAA, 0xE300}, 1075, true},
        {{0xF710, 5, 0xF810, 0x0008, 0x8D01, 0xE300}, 1076, true},
    };
    for (const Case& c : cases) {
        StringLogPort port;
        ErrorLog log(port);
        auto items = decodeAll(bytesOf(c.words), &log);
        EXPECT_NE(port.log.find("Error (" + std::to_string(c.error) + "): *** Internal Error"),
                  std::string::npos)
            << c.error;
        // Several programs hold an end token behind the broken word; finishing with kItemError
        // shows that the decoder did not read on to it.
        EXPECT_EQ(items.back().kind, c.goesOn ? kItemEnd : kItemError) << c.error;
    }
    // 1074 delivers the constant 0; 1075 keeps the first point.
    auto items = decodeAll(bytesOf({0xF710, 5, 0xF810, 0x0008, 0x9BB1, 0xAA2A, 0xE300}));
    ASSERT_EQ(items.size(), 3u);
    // Read from the low end, the codes are 1 B B, then A 2 A A. The second point is dropped and
    // the filler before the 2 is skipped, which leaves 1.2.
    EXPECT_EQ(items[1].constant.mantissa, 12);
    EXPECT_EQ(items[1].constant.decimals, 1);
}

TEST(CharProgram, SubroutinesCountItems)
{
    // Main: move, call 3 items at word 20, a line, end. Subroutine: a skip token (two words, not
    // counted), line, x extents (two items), more that is never read.
    std::vector<std::uint16_t> w(30, 0xEEEE);
    std::vector<std::uint16_t> main = {0xF000, 1, 2, 0xE203, 20, 0x0005, 0xE300};
    std::copy(main.begin(), main.end(), w.begin());
    std::vector<std::uint16_t> sub = {0xE200, 0xEEEE, 0x4003, 0xF500, 7, 9, 0xEEEE};
    std::copy(sub.begin(), sub.end(), w.begin() + 20);
    auto items = decodeAll(bytesOf(w));
    std::vector<int> kinds;
    for (const Item& it : items)
        kinds.push_back(it.kind);
    EXPECT_EQ(kinds, (std::vector<int>{kItemMove, kItemVLine, kItemXMin, kItemXMax, kItemHLine, kItemEnd}));
    // The current point runs on through the call: the move sets x to 1, the vertical line inside
    // the subroutine leaves it, and the last line adds 5.
    EXPECT_EQ(items[4].a, 6);
    EXPECT_EQ(items[2].a, 7);
    EXPECT_EQ(items[3].a, 9);

    // A call inside a subroutine ends the character.
    std::vector<std::uint16_t> nested(30, 0xEEEE);
    // The outer call asks for two items and has delivered one when the inner call is met. The
    // character still closes with kItemEnd and not with an error.
    nested[0] = 0xE202, nested[1] = 10;
    nested[10] = 0x0001, nested[11] = 0xE201, nested[12] = 10;
    auto n = decodeAll(bytesOf(nested));
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[1].kind, kItemEnd);
}

// Every entry of the token table read with its full length. Each program ends in an end token
// and an illegal word; the words inside a token are chosen so that decoding one of them as a
// token of its own (a token read too short) gives another item or an error, and a token read
// too long swallows the end token and meets the illegal word.
TEST(CharProgram, EveryTokenIsReadWithItsLength)
{
    // The second axis of the edge lists uses 0xFFBD, which is -67, so swapped axes show up. Tokens
    // such as 0xE0FF carry the top four bits of both values in their low byte, which makes
    // 0xFFFBE, again -66. As the value word of a function item 0xFFBE gives 0x7FDF and flag 0.
    constexpr std::uint16_t kBad = 0xFFBE; // no token; as a value -66 (16 or 20 bits)
    struct Want {
        int kind;
        long long a, b;
    };
    struct Case {
        const char* token;
        std::vector<std::uint16_t> words;
        std::vector<Want> want;
    } cases[] = {
        {"horizontal line", {0x0064}, {{kItemHLine, 100, 0}}},
        {"vertical line", {0x7FFF}, {{kItemVLine, 0, -1}}},
        {"line", {0x8003, kBad}, {{kItemLine, 3, -66}}},
        {"arc", {0xC00A, kBad}, {{kItemArc, 10, -66}}},
        {"long line", {0xE0FF, kBad, kBad}, {{kItemLine, -66, -66}}},
        {"long arc", {0xE1FF, kBad, kBad, kBad}, {{kItemArc, -66, -66}}},
        {"skip", {0xE200, kBad}, {}},
        {"subroutine", {0xE201, 4, 0xE300, kBad, 0x0064, kBad}, {{kItemHLine, 100, 0}}},
        {"skip in a subroutine", {0xE201, 4, 0xE300, kBad, 0xE200, kBad, 0x0064, kBad}, {{kItemHLine, 100, 0}}},
        {"move to", {0xF0FF, kBad, kBad}, {{kItemMove, -66, -66}}},
        {"ignored", {0xF105}, {}},
        {"point pair", {0xF2FF, kBad, kBad}, {{kItemPointPair, -66, -66}}},
        {"raw pair", {0xF300, kBad, kBad}, {{kItemRawPair, -66 * 16, -66 * 16}}},
        {"character reference", {0xF400, kBad}, {{kItemReference, kBad, 0}}},
        {"x extents", {0xF5FF, kBad, kBad}, {{kItemXMin, -66, 0}, {kItemXMax, -66, 0}}},
        {"y extents", {0xF6FF, kBad, kBad}, {{kItemYMin, -66, 0}, {kItemYMax, -66, 0}}},
        {"hierarchy values", {0xF902, kBad, kBad}, {{kItemHierarchy, kBad, 0}, {kItemHierarchy, kBad, 0}}},
        {"hierarchy without values", {0xF900}, {}},
        {"plaid edges", {0xF711, kBad, 0xFFBD, 0xF811, 0x0000, 0x0000}, {{kItemXZone, -66, -66}, {kItemYZone, -67, -67}}},
        {"long plaid edges",
         {0xFA11, kBad, 0xFFFF, 0xFFBD, 0xFFFF, 0xF811, 0x0000, 0x0000},
         {{kItemXZone, -66, -66}, {kItemYZone, -67, -67}}},
        {"counted plaid edges",
         {0xFFF0, 0x0101, kBad, 0xFFBD, 0xF811, 0x0000, 0x0000},
         {{kItemXZone, -66, -66}, {kItemYZone, -67, -67}}},
        {"counted long plaid edges",
         {0xFFF1, 0x0101, kBad, 0xFFFF, 0xFFBD, 0xFFFF, 0xF811, 0x0000, 0x0000},
         {{kItemXZone, -66, -66}, {kItemYZone, -67, -67}}},
        {"counted zone header",
         {0xF711, kBad, 0xFFBD, 0xFFF2, 0x0101, 0x0000, 0x0000},
         {{kItemXZone, -66, -66}, {kItemYZone, -67, -67}}},
        {"long zone", {0xF710, kBad, 0xF810, 0xF000, 0x0000}, {{kItemXZone, -66, -66}}},
        // Zones of mode 1 (0x0008) and mode 3 (0x0018) with their function items.
        {"kind 16, short", {0xF710, kBad, 0xF810, 0x0008, 0x0021}, {{kItemXZone, -66, -66}, {kItemFunc16, 1, 0}}},
        {"kind 16, long", {0xF710, kBad, 0xF810, 0x0008, 0xF005, kBad}, {{kItemXZone, -66, -66}, {kItemFunc16, 0x7FDF, 0}}},
        {"kind 17, long", {0xF710, kBad, 0xF810, 0x0008, 0xF105, kBad}, {{kItemXZone, -66, -66}, {kItemFunc17, 0x7FDF, 0}}},
        {"kind 20", {0xF710, kBad, 0xF810, 0x0008, 0xF205, kBad}, {{kItemXZone, -66, -66}, {kItemFunc20, 0x7FDF, 0}}},
        {"constant, one word", {0xF710, kBad, 0xF810, 0x0008, 0x8AA1}, {{kItemXZone, -66, -66}, {kItemConstant, 1, 0}}},
        {"constant, two words",
         {0xF710, kBad, 0xF810, 0x0008, 0x9AA1, 0xAAA2},
         {{kItemXZone, -66, -66}, {kItemConstant, 12, 0}}},
        {"constant, three words",
         {0xF710, kBad, 0xF810, 0x0008, 0xAAA1, 0xAAA2, 0xAAA3},
         {{kItemXZone, -66, -66}, {kItemConstant, 123, 0}}},
        {"kind 19 ending a mode 3 zone",
         {0xF710, kBad, 0xF810, 0x0018, 0xF005, kBad, 0xD005},
         {{kItemXZone, -66, -66}, {kItemFunc16, 0x7FDF, 0}, {kItemFunc19, 5, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> words = c.words;
        // A subroutine's body lies behind the end token: it is the program's end.
        bool calls = words[0] == 0xE201;
        // In the plain subroutine case the call takes one item from word 4 and decoding resumes at
        // word 2, on the end token. The illegal word behind the body must stay unread.
        if (!calls)
            words.insert(words.end(), {0xE300, kBad});
        auto items = decodeAll(bytesOf(words));
        std::vector<Want> want = c.want;
        want.push_back({kItemEnd, 0, 0});
        // The loop below indexes the decoded items by the expected ones, so a wrong count has to
        // stop the test here.
        ASSERT_EQ(items.size(), want.size()) << c.token;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const Item& it = items[i];
            int kind = want[i].kind;
            // A constant has its number in the mantissa and not in a, so the expected a stands for
            // the mantissa there.
            long long a = it.kind == kItemConstant ? it.constant.mantissa : it.a;
            // Points, pairs and zones carry a second value; the others only one.
            bool pair = (kind > kItemEnd && kind <= kItemPointPair) || kind == kItemXZone || kind == kItemYZone;
            EXPECT_EQ(it.kind, kind) << c.token << " item " << i;
            if (kind != kItemEnd) {
                EXPECT_EQ(a, want[i].a) << c.token << " item " << i;
            }
            if (pair) {
                EXPECT_EQ(it.b, want[i].b) << c.token << " item " << i;
            }
        }
    }
}

// Random programs through the encoder and back through the decoder.
TEST(CharProgram, GeneratedProgramsRoundTrip)
{
    // The fixed seed repeats the same programs in each run with the same standard library, so the
    // round number in a failure message can be reproduced.
    std::mt19937 rng(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 200; ++round) {
        Bytes out;
        ProgramEncoder e(out, 1 << 20);
        e.startCharacter();
        std::vector<Item> want;
        // Mirrors the encoder's current point, which is needed to tell which line form an offset
        // will take.
        std::int32_t x = 0, y = 0;
        int steps = pick(1, 40);
        for (int s = 0; s < steps; ++s) {
            int what = pick(0, 7);
            // The three ranges bring in the different forms: up to 300 fits the short arc, up to
            // 8000 the one-word line, and 500000 needs the long tokens.
            int range = pick(0, 2) == 0 ? 500000 : pick(0, 1) ? 8000 : 300;
            // The old point is already within the bounds, so clamping can only shorten the step.
            // The offset stays within 500000 and the 20-bit limit of 524287, and no call may fail
            // for its coordinates.
            std::int32_t nx = std::clamp(x + pick(-range, range), -500000, 500000);
            std::int32_t ny = std::clamp(y + pick(-range, range), -500000, 500000);
            Item it;
            if (what == 0) {
                ASSERT_EQ(e.moveTo(nx, ny), kEncodeOk);
                it.kind = kItemMove, it.a = nx, it.b = ny;
            } else if (what <= 2) {
                // A line of zero length writes no token, so no item may be expected for it.
                if (nx == x && ny == y)
                    continue;
                ASSERT_EQ(e.lineTo(nx, ny), kEncodeOk);
                bool short14 = std::abs(nx - x) <= 8191 && std::abs(ny - y) <= 8191;
                // Horizontal and vertical items exist just in the one-word form. A horizontal step
                // of 9000 needs the long form and comes back as kItemLine.
                it.kind = !short14 ? kItemLine : nx == x ? kItemVLine : ny == y ? kItemHLine : kItemLine;
                it.a = nx, it.b = ny;
            } else if (what == 3) {
                // Whole units of the 9-bit depth survive both arc forms without rounding, and
                // starting at 1 avoids the depth 0 that would turn the arc into a line.
                std::int32_t depth = pick(1, 255) << 23;
                if (nx == x && ny == y)
                    continue;
                ASSERT_EQ(e.arcTo(nx, ny, depth), kEncodeOk);
                it.kind = kItemArc, it.a = nx, it.b = ny, it.depth = depth;
            } else if (what == 4) {
                std::uint16_t v = static_cast<std::uint16_t>(pick(0, 65535));
                ASSERT_EQ(e.hierarchy(v), kEncodeOk);
                it.kind = kItemHierarchy, it.a = v;
            } else if (what == 5) {
                // The two values are arbitrary and min may exceed max; the single token comes back
                // as two items.
                ASSERT_EQ(e.extents(1, -ny, nx), kEncodeOk);
                it.kind = kItemYMin, it.a = -ny;
                want.push_back(it);
                it.kind = kItemYMax, it.a = nx;
            } else if (what == 6) {
                PlaidBlock b;
                // Twenty zones bring at most 40 edges per axis, below the limit of 64, so the
                // block must be accepted. Start coordinates past 16 bits bring in the wide edge
                // form.
                int zones = pick(1, 20);
                for (int z = 0; z < zones; ++z) {
                    Zone zn = zoneX(pick(-40000, 40000), pick(-100, 100), pick(0, 1));
                    zn.flags = static_cast<std::uint16_t>(pick(0, 7));
                    zn.field = static_cast<std::uint16_t>(pick(0, 10));
                    zn.mode = static_cast<std::uint8_t>(pick(0, 1) ? 1 : 3);
                    // Mode 1 carries exactly one item, mode 3 a list closed by a kind 19 item. The
                    // constants need at most six codes (minus, four digits, point), well within
                    // the eleven available.
                    if (zn.mode == 1)
                        zn.items = {fn(16, pick(0, 2000), 1, 3)};
                    else
                        zn.items = {constant(pick(-9999, 9999), pick(0, 3)), fn(19, pick(0, 22), 1)};
                    b.zones.push_back(zn);
                }
                // X zones come back before Y zones, so the expected list needs that order too. The
                // sort is stable because the order within an axis must be kept.
                std::stable_sort(b.zones.begin(), b.zones.end(),
                                 [](const Zone& l, const Zone& r) { return l.axis < r.axis; });
                ASSERT_EQ(e.plaid(b), kEncodeOk);
                for (const Zone& zn : b.zones) {
                    Item zi;
                    zi.kind = zn.axis == 0 ? kItemXZone : kItemYZone;
                    zi.a = zn.from, zi.b = zn.to, zi.flags = zn.flags, zi.field = zn.field, zi.mode = zn.mode;
                    want.push_back(zi);
                    for (const FunctionItem& f : zn.items) {
                        Item fi;
                        fi.kind = f.kind, fi.a = f.value, fi.flags = f.flag, fi.field = f.field,
                        fi.constant = f.constant;
                        want.push_back(fi);
                    }
                }
                // The zones and their items are already in the expected list. Falling through
                // would add the untouched item, whose kind -1 would also pass the test below and
                // set x and y to 0.
                continue;
            } else {
                std::uint16_t r = static_cast<std::uint16_t>(pick(0, 500));
                ASSERT_EQ(e.reference(r), kEncodeOk);
                it.kind = kItemReference, it.a = r;
            }
            // Relies on the kinds that move the point being numbered 1 to 5; extents, references
            // and hierarchy values leave it alone.
            if (it.kind <= kItemArc && it.kind != kItemEnd)
                x = it.a, y = it.b;
            want.push_back(it);
        }
        ASSERT_EQ(e.end(), kEncodeOk);
        auto got = decodeAll(out);
        ASSERT_EQ(got.size(), want.size() + 1) << "round " << round;
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << " item " << i);
            EXPECT_EQ(got[i].kind, want[i].kind);
            if (want[i].kind == kItemConstant) {
                EXPECT_EQ(constantText(got[i].constant), constantText(want[i].constant));
                continue;
            }
            EXPECT_EQ(got[i].a, want[i].a);
            // Extents, hierarchy values and references define just a, so b is not compared for
            // them.
            if (want[i].kind <= kItemArc || want[i].kind >= kItemXZone) {
                EXPECT_EQ(got[i].b, want[i].b);
            }
            EXPECT_EQ(got[i].depth, want[i].depth);
            EXPECT_EQ(got[i].flags, want[i].flags);
            EXPECT_EQ(got[i].field, want[i].field);
        }
        EXPECT_EQ(got.back().kind, kItemEnd);
    }
}

// The count of a hierarchy token is one byte, so value 256 opens a second token. The first token
// is 0xF9FF with its 255 values in words 1 to 255; the second starts at word 256 and holds the
// value 255.
TEST(CharProgram, HierarchyRunsSplitAfter255Values)
{
    Bytes out;
    ProgramEncoder e(out, 10000);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(e.hierarchy(static_cast<std::uint16_t>(i)), kEncodeOk);
    ASSERT_EQ(e.rawPair(-24, 8), kEncodeOk); // -1.5 and 0.5 sixteenths round half up
    ASSERT_EQ(e.hierarchy(7), kEncodeOk);
    auto w = wordsOf(out);
    EXPECT_EQ(w[0], 0xF9FF);
    EXPECT_EQ(w[256], 0xF901);
    EXPECT_EQ(w[257], 255);
    EXPECT_EQ((std::vector<std::uint16_t>(w.begin() + 258, w.begin() + 261)),
              (std::vector<std::uint16_t>{0xF300, 0xFFFF, 1}));
    // The raw pair closed the run, so 7 starts a token of its own instead of raising the count at
    // word 256, whose values are no longer at the end of the buffer.
    EXPECT_EQ(w[261], 0xF901);
}

} // namespace
} // namespace karsel::outline
