// Description files read the scalable way (line by line, first word) and the outline way.
#include "fontinst/shared/TypefaceDesc.h"

#include <gtest/gtest.h>

namespace karsel::fontinst {
namespace {

// Feeds short description texts to the three readers and checks where they differ: first word
// against rest of line, line start against anywhere in the text, and how missing keys are
// reported. bytesOf builds the input bytes, and kDelta is the one sample shared between tests. The
// other tests write their text in place to reach a single edge case each.
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Mixed case, CR LF ends, extra blanks and a spaced "=" are deliberate test input; tidying them
// would weaken the checks that use this text.
const char* const kDelta =
    "FONT=delta.gco\r\n"
    "FontName=Delta Roman\r\n"
    "shortface=  Ve  x\r\n"
    "FONTFORM=Roman\r\n"
    "ITALIC=0\r\n"
    "MSWEIGHT=700\r\n"
    "SERIF=1\r\n"
    "menulabel = Delta Roman Book \r\n";

TEST(TypefaceDesc, FontNameReadBothWays)
{
    const ScalableTypeface s = readScalableTypeface(bytesOf(kDelta));
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(s.fontName, "Delta");
    EXPECT_EQ(s.shortFace, "Ve");
    EXPECT_EQ(s.fontForm, "Roman");
    EXPECT_EQ(s.weight, 700);
    EXPECT_EQ(s.serif, 1);
    const OutlineTypeface o = readOutlineTypeface(bytesOf(kDelta));
    EXPECT_EQ(o.missingKey, "");
    // The same line gave "Delta" above: this reader keeps the blank and the second word, in upper
    // case.
    EXPECT_EQ(o.fontName, "DELTA ROMAN");
    EXPECT_EQ(o.font, "DELTA.GCO");
    EXPECT_EQ(o.weight, 700);
}

TEST(TypefaceDesc, ScalableCompleteness)
{
    // Each text after the first changes one thing in the complete one. An empty or non-numeric
    // number still counts as found, but a blank word does not. The S after \x1A is no hex digit,
    // so the escape ends where it should.
    struct Case {
        const char* text;
        bool complete;
    } cases[] = {
        {"FONTNAME=a\nSHORTFACE=b\nFONTFORM=c\nITALIC=1\nMSWEIGHT=400\nSERIF=0\n", true},
        {"FONTNAME=a\nFONTFORM=c\nITALIC=1\nMSWEIGHT=400\nSERIF=0\n", false},  // no SHORTFACE
        {"FONTNAME=a\nSHORTFACE=  \nFONTFORM=c\nITALIC=1\nMSWEIGHT=400\nSERIF=0\n", false},
        {"FONTNAME=a\nSHORTFACE=b\nFONTFORM=c\nITALIC=1\nSERIF=0\n", false},  // no MSWEIGHT
        {"FONTNAME=a\nSHORTFACE=b\nFONTFORM=c\nITALIC=\nMSWEIGHT=x\nSERIF=0\n", true},  // found, read as 0
        {" FONTNAME=a\nSHORTFACE=b\nFONTFORM=c\nITALIC=1\nMSWEIGHT=400\nSERIF=0\n", false},  // not at line start
        {"FONTNAME=a\nSHORTFACE=b\nFONTFORM=c\nITALIC=1\nMSWEIGHT=400\n\x1ASERIF=0\n", false},  // after Ctrl-Z
    };
    for (const Case& c : cases) EXPECT_EQ(readScalableTypeface(bytesOf(c.text)).complete, c.complete) << c.text;
}

TEST(TypefaceDesc, LongLinesComeInPieces)
{
    // A key beyond the 159th character of a line starts a piece of its own.
    const std::string text = std::string(159, '-') + "SERIF=1\n";
    // The 159 dashes fill the first piece exactly, so the next piece begins with "SERIF=1" and
    // matches as if at a line start. The default is 0, so 1 proves that it was read.
    const ScalableTypeface s = readScalableTypeface(bytesOf(text));
    EXPECT_EQ(s.serif, 1);
}

TEST(TypefaceDesc, OutlineMissingKeyAndValueLimit)
{
    const OutlineTypeface missing = readOutlineTypeface(bytesOf("FONTNAME=x\nITALIC=1\nMSWEIGHT=3\nSERIF=1\n"));
    // "FONTNAME=" does not satisfy the search for "FONT=", because the "=" is part of the key.
    EXPECT_EQ(missing.missingKey, "FONT=");
    const OutlineTypeface o =
        readOutlineTypeface(bytesOf("fontname=" + std::string(100, 'n') + "\nfont=f\x1Aitalic=1 msweight=2 serif=3"));
    EXPECT_EQ(o.fontName, std::string(79, 'N'));
    // MSWEIGHT= and SERIF= are cut off too, but the first miss is the one kept.
    EXPECT_EQ(o.missingKey, "ITALIC=");  // nothing after the Ctrl-Z is read
}

TEST(TypefaceDesc, DisplayValues)
{
    EXPECT_EQ(descriptionValue(bytesOf(kDelta), "menulabel", 45), "Delta Roman Book");
    // The width cuts the trimmed value: five characters of "Delta Roman Book" are "Delta".
    EXPECT_EQ(descriptionValue(bytesOf(kDelta), "menulabel", 5), "Delta");
    EXPECT_EQ(descriptionValue(bytesOf(kDelta), "image", 16), "");
    // The first line begins with "image" too, but an "x" follows where "=" must stand, so the
    // second line supplies the value.
    EXPECT_EQ(descriptionValue(bytesOf("imagex=1\nimage=Display\n"), "image", 16), "Display");
}

}  // namespace
}  // namespace karsel::fontinst
