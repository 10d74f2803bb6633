// The reader's consistency check and the header completion built on it.
#include "fontinst/scalable/SkfCheck.h"

#include "fontinst/scalable/SkfHeader.h"
#include "tools/mkskf/SkfDescription.h"

#include <gtest/gtest.h>

#include <string>

using namespace karsel;
using namespace karsel::scalable;

namespace {

// Builds fonts from short text descriptions, spoils some of them with a wrong description or one
// patched byte, and compares the fault text from checkFont with the expected one. Cutting a good
// font at each shorter length must also give a fault. The last two tests run completeHeader on
// such fonts, for the layout count it stores and for leaving a refused font unchanged.
Bytes makeFont(const std::string& description)
{
    mkskf::BuildResult r = mkskf::buildFont(description);
    // An EXPECT, since ASSERT_TRUE cannot be used in a function that returns a value; the message
    // gives the description's line.
    EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.error;
    return r.font;
}

// The coordinates 0 and 9 call for one zone, and its constraint number 2 is the highest that a
// single x constraint allows.
const std::string kGood = "first 10\n"
                          "xconstraint flags=0x0a parent=1\n"
                          "char 10 id=1 width=5 x=0,9 zones=3:2 outline=11\n"
                          "compound 11 id=2 width=5\ncomponent ref=10 x=b:1 y=b:1\n"
                          "pairs format=0x03\npair 10 11 -4\n";

} // namespace

TEST(SkfCheck, FindsTheFaultsThatWouldMisleadAReader)
{
    struct Case {
        const char* name;
        std::string description;
        // Position 0 serves as the mark for no patch, so a case cannot change the font's first
        // byte.
        std::size_t patchAt; // 0: no patch
        Byte patch;
        std::string fault; // empty: consistent
    };
    // Patches strike single header bytes and leave the rest as built. Clearing byte 18, the high
    // byte of the header size, leaves a value below 256; writing 9 at byte 255 asks for 10
    // directory entries where the font has 3.
    const Case cases[] = {
        {"good", kGood, 0, 0, ""},
        {"good, 2-byte directory, long header",
         "header-size 424\nmetric-resolution 72\ndirectory 2\n" + kGood, 0, 0, ""},
        {"no CR LF", kGood, 5, ' ', "format identifier lacks CR LF and two zero bytes"},
        {"header size below 420", kGood, 18, 0, "header size below 420"},
        {"units per em zero", "units-per-em 0\n" + kGood, 0, 0, "units per em is zero"},
        {"metric resolution zero", "header-size 422\nmetric-resolution 0\n" + kGood, 0, 0,
         "metric resolution is zero"},
        {"minimum font buffer", kGood, 15, 0x01, "minimum font buffer differs from the character data start"},
        {"total characters", kGood, 255, 9, "directory length does not match the number of characters"},
        {"zone on a missing constraint", "first 0\nchar 0 id=1 width=5 x=0,9 zones=3:3\n", 0, 0,
         "zone refers to a missing constraint"},
        {"component of an absent character", "first 0\ncompound 1 id=2 width=5\ncomponent ref=0\n", 0, 0,
         "component refers to an absent character"},
        {"component beyond the directory", "first 0\ncompound 0 id=2 width=5\ncomponent ref=4\n", 0, 0,
         "component index beyond the directory"},
        {"compound cycle",
         "first 0\ncompound 0 id=1 width=5\ncomponent ref=1\ncompound 1 id=2 width=5\ncomponent ref=0\n", 0,
         0, "compound characters nested too deep or in a cycle"},
        {"pair outside the directory", "first 10\nchar 10 id=1 width=5\npairs format=0x03\npair 10 12 1\n", 0,
         0, "kerning pair refers to a character outside the directory"},
        {"bad constraint flags", "first 0\nyconstraint flags=0xc8 rest=0000\n", 0, 0, "bad constraint flags"},
        {"parent outside its group", "first 0\nxconstraint flags=0x0a parent=3\n", 0, 0,
         "constraint parent outside its group"},
        {"position code 0", "first 0\nchar 0 id=1 width=5\ncompound 1 id=2 width=5\ncomponent ref=0 x=zero\n",
         0, 0, "component position code 0"},
        {"pairs counted without a block", kGood, 261, 3,
         "pair block length does not match the number of pairs"},
    };
    for (const Case& c : cases) {
        Bytes font = makeFont(c.description);
        if (c.patchAt)
            font[c.patchAt] = c.patch;
        const FontError e = checkFont(font);
        EXPECT_EQ(std::string(e ? e.what : ""), c.fault) << c.name;
    }
}

TEST(SkfCheck, EveryTruncationIsAFault)
{
    const Bytes font = makeFont(kGood);
    // The full length is left out, because that font is consistent. Once the header fits, a cut
    // font still states its old size, which the remaining data cannot hold.
    for (std::size_t n = 0; n < font.size(); ++n)
        EXPECT_TRUE(checkFont(std::span<const Byte>(font).first(n))) << n;
}

TEST(SkfHeader, LayoutCountSpansToTheHighestPresentCharacter)
{
    auto chars = [](int first, std::initializer_list<int> indices, const std::string& extra = "") {
        std::string d = "first " + std::to_string(first) + "\n" + extra;
        // The identifier is one above the code, so that character 0 does not get identifier 0 and
        // count as absent.
        for (int i : indices)
            d += "char " + std::to_string(i) + " id=" + std::to_string(i + 1) + " width=1\n";
        return d;
    };
    struct Case {
        const char* name;
        std::string description;
        std::uint16_t count;
    };
    // The count runs from the first code to the highest present one, holes included: 32 and 34
    // give 3. A smaller count already in the header holds, and {0, 300}, a span of 301, is cut to
    // 256.
    const Case cases[] = {
        {"all present", chars(32, {32, 33, 34}), 3},
        {"trailing holes", chars(32, {32, 33, 34}, "total 6\n"), 3},
        {"a hole inside", chars(32, {32, 34}), 3},
        {"beyond the old layout count", chars(32, {32, 33, 34}, "layout-count 2\n"), 2},
        {"identifier 0 is not present", "first 5\nchar 5 id=9 width=1\nchar 6 id=0 width=1\n", 1},
        {"nothing present", "first 5\nchar 5 id=0 width=1\n", 0},
        {"span of 256", chars(0, {0, 255}), 256},
        {"one past 256", chars(0, {0, 256}), 256},
        {"far past 256", chars(0, {0, 300}), 256},
    };
    for (const Case& c : cases) {
        Bytes font = makeFont(c.description);
        ASSERT_FALSE(completeHeader(font)) << c.name;
        EXPECT_EQ(loadBE16(font.data() + kLayoutCountAt), c.count) << c.name;
    }
}

TEST(SkfHeader, ARefusedFontIsLeftAsItWas)
{
    Bytes font = makeFont(kGood);
    font[6] = 1;
    // Copied after the patch, so the comparison is with the very bytes that were refused.
    const Bytes before = font;
    EXPECT_TRUE(completeHeader(font));
    EXPECT_EQ(font, before);
}
