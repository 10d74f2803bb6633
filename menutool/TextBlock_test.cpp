// Compressed menu text: known codings, the capacity rule and round trips.
#include "menutool/TextBlock.h"

#include <gtest/gtest.h>

namespace karsel::menutool {
namespace {

TEST(TextBlock, KnownCodings)
{
    struct Case {
        const char* text;
        Bytes stored;
    };
    const Case cases[] = {
        {"", {}},
        {"x", {'x'}},
        {"the", {'t', 0x1A}},         // h = 10, e = 1
        {"af", {'a', 0x0E}},          // f: 14 then 0
        {"aF", {'a', 0x6F, 0xF4}},    // F (0x46): 15, 6, 4, filler 15
        {"a e", {'a', 0x10}},         // blank 0, e 1
        {"S)", {'S', 0xFE}},          // ) is secondary 15: codes 14, 15
        {"a\xFF", {'a', 0xFF, 0xFF}}, // raw 0xFF: 15, 15, 15, filler 15
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compressText(c.text), c.stored) << c.text;
        EXPECT_EQ(decompressText(c.stored), c.text) << c.text;
    }
}

TEST(TextBlock, RoundTripEveryCharacter)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    for (std::size_t start = 0; start < all.size(); start += 50) {
        std::string text = "Q" + all.substr(start, 50);
        EXPECT_EQ(decompressText(compressText(text)), text);
    }
}

TEST(TextBlock, CapacityDropsWholeCharacters)
{
    // "aFe": F needs three codes, e one. With 2 bytes F does not fit and the rest goes too.
    EXPECT_EQ(compressText("aFe", 2), (Bytes{'a'}));
    EXPECT_EQ(compressText("aFe", 3), (Bytes{'a', 0x6F, 0x14}));
    EXPECT_EQ(compressText("abc", 0), Bytes{});
    EXPECT_EQ(compressText("abc", 1), (Bytes{'a'}));
    // A long text stops at 255 stored bytes.
    EXPECT_EQ(compressText(std::string(600, 'Q')).size(), 255u);
}

TEST(TextBlock, CharactersKeptAreWhatDecompressGives)
{
    // The count the builder takes a name's width from, without decoding the name.
    struct Case {
        std::string text;
        std::size_t capacity;
        std::size_t characters;
    };
    const Case cases[] = {
        {"", 10, 0},
        {"x", 1, 1},
        {"aFe", 2, 1},
        {"aFe", 3, 3},
        {"the rest", 255, 8},
        {std::string(600, 'e'), 255, 509}, // two primary codes a byte
        {std::string(600, 'Q'), 255, 170}, // three codes a character
        {"a" + std::string(300, '\0'), 20, 13},
    };
    for (const Case& c : cases) {
        Bytes out(c.capacity);
        std::size_t characters = 99;
        out.resize(compressTextInto(c.text, out, characters));
        EXPECT_EQ(characters, c.characters) << c.text.substr(0, 10) << " in " << c.capacity;
        EXPECT_EQ(decompressText(out, 1000).size(), characters) << c.text.substr(0, 10);
        EXPECT_EQ(out, compressText(c.text, c.capacity));
    }
}

TEST(TextBlock, DecompressStopsAtCapacityAndCutEscapes)
{
    EXPECT_EQ(decompressText(compressText("the rest"), 3), "the");
    EXPECT_EQ(decompressText(Bytes{'a', 0x1A}, 0), "");
    // A raw escape in the last byte has no room for its two halves: decoding ends there.
    EXPECT_EQ(decompressText(Bytes{'a', 0xF1}), "ae");
    EXPECT_EQ(decompressText(Bytes{'a', 0x6F}), "a");
    // A secondary escape as the very last code gives nothing.
    EXPECT_EQ(decompressText(Bytes{'a', 0xE1}), "ae");
}

} // namespace
} // namespace karsel::menutool
