// List file lines, appends, font numbers and the records built from a line.
#include "fontinst/shared/InstallerList.h"

#include <gtest/gtest.h>

namespace karsel::fontinst {
namespace {

// Runs the list-file functions on small byte buffers held in memory, from reading and lookup
// through appending and formatting to font numbers and catalogue records. bytesOf turns a literal
// into the bytes the functions take, and textOf turns a result back into text for comparing.
// Literals arrive by way of const char*, so their length stops at the first NUL and a case cannot
// carry one. The tests share no state beyond these helpers, so each can run alone.
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(InstallerList, ReadsEveryLineOfEightFieldsAsItStands)
{
    // Nine pieces go in and six come out: "x" and the final " " have fewer than two characters,
    // and SHORT.SKF has only five fields.
    const auto lines = readListFile(bytesOf("DELTA.SKF|R|B|S|Delta|Delta Bold|710|DEB0\r\n"
                                            "x\r\n"
                                            "SHORT.SKF|R|B|S|Delta\r\n"        // fewer than eight fields
                                            "TWO.SKF|RR|B||a|b|1|S\r\n"        // odd letter fields
                                            "EMPTY.SKF|R|B|S||b|900|\r\n"      // empty fields 5 and 8
                                            "NONUM.SKF|R|B|S|a|b|x|S\r\n"      // field 7 without a number
                                            "|R|B|S|a|b| 720x|S|more\r\n"      // empty key, a ninth field
                                            "ECHO.GCO|I|L|N|ECHO SANS|Echo|650|Ech0\r\n"
                                            " "));
    // Expected values for the kept lines, in file order. "RR" gives 'R' by its first character,
    // the empty serif field gives NUL, and " 720x" reads as 720 because atoi skips the blank and
    // stops at the x.
    struct Want {
        const char* key;
        char slant, weight, serif;
        const char* fontName;
        int number;
        const char* stem;
    } want[] = {
        {"DELTA.SKF", 'R', 'B', 'S', "Delta", 710, "DEB0"}, {"TWO.SKF", 'R', 'B', '\0', "a", 1, "S"},
        {"EMPTY.SKF", 'R', 'B', 'S', "", 900, ""},          {"NONUM.SKF", 'R', 'B', 'S', "a", 0, "S"},
        {"", 'R', 'B', 'S', "a", 720, "S"},                 {"ECHO.GCO", 'I', 'L', 'N', "ECHO SANS", 650, "Ech0"},
    };
    // ASSERT ends the test on a mismatch; the loop below runs to lines.size() and would otherwise
    // index past the end of want.
    ASSERT_EQ(lines.size(), std::size(want));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].sourceFont, want[i].key);
        EXPECT_EQ(lines[i].slant, want[i].slant) << i;
        EXPECT_EQ(lines[i].weight, want[i].weight) << i;
        EXPECT_EQ(lines[i].serif, want[i].serif) << i;
        EXPECT_EQ(lines[i].fontName, want[i].fontName) << i;
        EXPECT_EQ(lines[i].number, want[i].number) << i;
        EXPECT_EQ(lines[i].stem, want[i].stem) << i;
    }
    EXPECT_EQ(lines[0].menuName, "Delta Bold");
    // Without EMPTY.SKF the highest number would be 720, so 900 shows that the line takes part.
    EXPECT_EQ(highestFontNumber(lines), 900);  // the line with empty fields counts
    EXPECT_TRUE(findListLine(lines, "EMPTY.SKF"));
    EXPECT_FALSE(findListLine(lines, "echo.gco"));  // the caller upper-cases the key
}

TEST(InstallerList, AppendGoesWhereTheTextEnds)
{
    // The line is passed without a line end; the append adds CR LF and then the trailer.
    const std::string line = "NEW.SKF|R|M|N|New|New|720|NER0";
    // The kept text need not be a valid list line, so "A" will do. In "A\r\n \x1A" the cut at the
    // Ctrl-Z leaves a blank that counts as an unfinished last line, so it gets CR LF rather than
    // being overwritten. In new cases, a hex digit directly after \x1A would become part of the
    // escape.
    struct Case {
        const char* before;
        ListTrailer trailer;
        const char* after;
    } cases[] = {
        {"", ListTrailer::space, "NEW.SKF|R|M|N|New|New|720|NER0\r\n "},
        {"A\r\n ", ListTrailer::space, "A\r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n "},
        {"A\r\n\x1A", ListTrailer::ctrlZ, "A\r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n\x1A"},
        {"A\r\n", ListTrailer::space, "A\r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n "},
        {"A", ListTrailer::space, "A\r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n "},
        {"AB ", ListTrailer::space, "AB \r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n "},  // a blank of the line
        {" ", ListTrailer::ctrlZ, "NEW.SKF|R|M|N|New|New|720|NER0\r\n\x1A"},
        // The text ends at the first Ctrl-Z: padding and whatever follows it are cut.
        {"A\r\n\x1A\x1A\x1A\x1A", ListTrailer::space, "A\r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n "},
        {"A\r\n\x1Aold|R|M|N|x|x|9|X\r\n", ListTrailer::ctrlZ, "A\r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n\x1A"},
        {"A\x1A\x1A", ListTrailer::space, "A\r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n "},
        {"A\r\n \x1A", ListTrailer::space, "A\r\n \r\nNEW.SKF|R|M|N|New|New|720|NER0\r\n "},
        {"\x1A\x1A", ListTrailer::space, "NEW.SKF|R|M|N|New|New|720|NER0\r\n "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(appendListText(bytesOf(c.before), line, ListTrailer(c.trailer))), c.after) << c.before;
    // Two appends in a row give two lines.
    const Bytes once = appendListText(bytesOf("OLD.SKF|R|M|N|Old|Old|700|OLR0\r\n "), line, ListTrailer::space);
    // The first result, trailer included, is the input of the second append. OLD, NEW and X make
    // three lines; the trailing blank is too short to count.
    EXPECT_EQ(readListFile(appendListText(once, "X.SKF|R|M|N|X|X|730|XXR0", ListTrailer::space)).size(), 3u);
}

TEST(InstallerList, FormatRefusesFieldsThatBreakTheLine)
{
    ListLine l{"A.SKF", 'I', 'B', 'S', "A", "A menu", 700, "AAR0"};
    EXPECT_EQ(formatListLine(l).value_or(""), "A.SKF|I|B|S|A|A menu|700|AAR0");
    // The first three values would split or end the line; the last is refused because a menu name
    // may not be empty. Each round changes a copy, so l stays valid for the check after the loop.
    for (const char* bad : {"a|b", "a\r\nb", "a\x1A", ""}) {
        ListLine b = l;
        b.menuName = bad;
        EXPECT_FALSE(formatListLine(b)) << bad;
    }
    ListLine noFontName = l;
    noFontName.fontName = "";
    EXPECT_EQ(formatListLine(noFontName).value_or(""), "A.SKF|I|B|S||A menu|700|AAR0");
}

TEST(InstallerList, FontNumbers)
{
    // Only the number varies, since numbering looks at nothing but field 7; the repeated key does
    // not matter.
    auto line = [](int n) { return ListLine{"S", 'R', 'M', 'N', "f", "m", n, "STEM"}; };
    // The maximum of high stands in the middle, so 740 can come only from 730 + 10, not from the
    // last line's 710.
    const std::vector<ListLine> none, low = {line(100), line(650)}, high = {line(700), line(730), line(710)};
    EXPECT_EQ(nextScalableFontNumber(none), 700);
    EXPECT_EQ(nextScalableFontNumber(low), 700);
    EXPECT_EQ(nextScalableFontNumber(high), 740);
    // On the same low list the two installers differ: the scalable one gives 700 itself, while
    // this one raises 650 to 700 and hands out 710 first.
    OutlineNumbers fresh(none), fromLow(low), fromHigh(high);
    EXPECT_EQ(fresh.next(), 710);
    EXPECT_EQ(fresh.next(), 720);
    EXPECT_EQ(fromLow.next(), 710);
    EXPECT_EQ(fromHigh.next(), 740);
}

TEST(InstallerList, StyleLetters)
{
    // -1 stands for any non-zero value, which must count as italic just as 1 does.
    EXPECT_EQ(std::string({slantLetter(0), slantLetter(-1)}), "RI");
    // The values on both sides of 400 pin the limits: only exactly 400 gives 'M'.
    EXPECT_EQ(std::string({weightLetter(399), weightLetter(400), weightLetter(401)}), "LMB");
    EXPECT_EQ(std::string({serifLetter(1), serifLetter(0)}), "NS");
}

TEST(InstallerList, RecordsOfBothInstallers)
{
    const ListLine l{"ECHO.SKF", 'I', 'B', 'S', "Echo", "A very long menu name  ", 650, "ECB0"};
    const CatalogueRecord s = scalableRecord(l);
    // A plain cut: the sixteenth character is the "u" of "menu".
    EXPECT_EQ(s.name, "A very long menu");
    EXPECT_EQ(s.nameLength, 16);
    // Each flag has its own source in the line: 'I', 'B', 'S' and the number 650.
    EXPECT_EQ(s.flags, kFlagItalic | kFlagBold | kFlagSansSerif | kFlag600s);
    EXPECT_EQ(s.kind, kScalableKind);
    EXPECT_EQ(s.number, 650);
    const std::array<Byte, 8> nulPadded{'E', 'C', 'B', '0', 0, 0, 0, 0};
    EXPECT_EQ(s.fileName, nulPadded);

    // The file name comes from the stem passed here, in upper case, not from the line's own stem
    // field.
    const CatalogueRecord o = outlineRecord(l, "ecb0");
    EXPECT_EQ(o.name, "A very long menu ");  // trailing blanks go, then 17 characters stay
    EXPECT_EQ(o.kind, kOutlineKind);
    // Four letters leave four blanks; the first of them becomes the NUL that ends the name.
    const std::array<Byte, 8> blankFilled{'E', 'C', 'B', '0', 0, ' ', ' ', ' '};
    EXPECT_EQ(o.fileName, blankFilled);
    const ListLine plain{"P.GCO", 'R', 'M', 'N', "P", "Plain", 700, "Plai"};
    // Eight letters fill the field, so no blank is left to turn into a NUL. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(outlineRecord(plain, "plainfnt").fileName, (std::array<Byte, 8>{'P', 'L', 'A', 'I', 'N', 'F', 'N', 'T'}));
    EXPECT_EQ(outlineRecord(plain, "p").flags, 0);
}

}  // namespace
}  // namespace karsel::fontinst
