// Character-set file reading: key lines, mapping lines, holes, defaults and rejections.
#include "fontinst/shared/CharSetFile.h"

#include <gtest/gtest.h>

namespace karsel::fontinst {
namespace {

// Feeds short character-set texts to the reader from memory and checks the status, names and table
// that come out. The cases cover the change from key lines to mapping lines, lines that are passed
// over, length limits and rejected texts, and a last test sends a set through the writer and back.
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(CharSetFile, MapsCodesWithHolesBetween)
{
    const auto r = readCharSetFile(bytesOf("$CST test set\r\n32:1000\r\nx\r\n65=1065\r\n"));
    ASSERT_EQ(r.status, CharSetStatus::ok);
    EXPECT_EQ(r.set.firstCode, 32);
    EXPECT_EQ(r.set.count(), 34);
    EXPECT_EQ(r.set.ids.front(), 1000);
    EXPECT_EQ(r.set.ids.back(), 1065);
    // The bounds leave out both ends, which are mapped; the 32 entries between them must be holes.
    for (std::size_t i = 1; i + 1 < r.set.ids.size(); ++i) EXPECT_EQ(r.set.ids[i], -1) << i;
    EXPECT_EQ(r.set.label, "<unknown name>");
    EXPECT_EQ(std::string(r.set.vendorId.data(), 2), "XX");
    EXPECT_EQ(std::string(r.set.charSetId.data(), 2), "XX");
    EXPECT_EQ(r.set.idOf(31), -1);
    EXPECT_EQ(r.set.idOf(66), -1);
    EXPECT_EQ(r.set.idOf(65), 1065);
}

TEST(CharSetFile, ReadsKeysUntilTheFirstMappingLine)
{
    const auto r = readCharSetFile(bytesOf("$CST\n"
                                           "  skfvndid = GLx\n"
                                           "SKFCSDID==  R8\n"
                                           "CSD_LABEL=Roman 8 = international\n"
                                           "COMMENT=ignored\n"
                                           "0x:nothing\n"             // begins with 0: mapping starts here
                                           "CSD_LABEL=too late\n"     // no longer a key line
                                           " 40 : 7\n"                // another form: blank before ':'
                                           "  41:  -3\n"
                                           "42:70000\n"               // identifier out of range
                                           "43:9\x1A" "44:10\n"));    // Ctrl-Z ends the text
    ASSERT_EQ(r.status, CharSetStatus::ok);
    EXPECT_EQ(std::string(r.set.vendorId.data(), 2), "GL");
    EXPECT_EQ(std::string(r.set.charSetId.data(), 2), "R8");
    EXPECT_EQ(r.set.label, "Roman 8 = international");
    // Neither "0x:nothing" nor " 40 : 7" parses, so the table starts at 41. It ends at 43, because
    // the Ctrl-Z hides 44, and 42 stays a hole since its identifier was refused.
    EXPECT_EQ(r.set.firstCode, 41);
    ASSERT_EQ(r.set.count(), 3);
    EXPECT_EQ(r.set.ids[0], -3);
    EXPECT_EQ(r.set.ids[1], -1);
    EXPECT_EQ(r.set.ids[2], 9);
}

TEST(CharSetFile, KeyWithoutValueAndLongLabel)
{
    // With its key the line has 90 characters, under the cut at 120, so the 63 that remain come
    // from the label limit alone.
    const std::string longLabel(80, 'L');
    const auto r = readCharSetFile(bytesOf("$CST\nSKFVNDID\nCSD_LABEL=" + longLabel + "\n1:2\n"));
    ASSERT_EQ(r.status, CharSetStatus::ok);
    EXPECT_EQ(r.set.vendorId[0], '\0');  // a key line without `=` has an empty value
    EXPECT_EQ(r.set.label, std::string(63, 'L'));
}

TEST(CharSetFile, RejectsWhatIsNotACharacterSet)
{
    struct Case {
        const char* text;
        CharSetStatus want;
    } cases[] = {
        {"", CharSetStatus::notCharSetFile},
        {"$CS", CharSetStatus::notCharSetFile},
        {"$csT\n32:1\n", CharSetStatus::notCharSetFile},
        {"$CST\n", CharSetStatus::noMapping},
        {"$CST\nSKFVNDID=AB\n-4:3\n", CharSetStatus::noMapping},  // not a positive key
        {"$CST\n5:\n6 7\n", CharSetStatus::noMapping},
    };
    // "-4:3" never opens the mapping section; "5:" opens it but lacks an identifier, and "6 7"
    // lacks a separator.
    for (const Case& c : cases) EXPECT_EQ(readCharSetFile(bytesOf(c.text)).status, c.want) << c.text;
}

TEST(CharSetFile, WriterRoundTrips)
{
    CharSet set;
    set.firstCode = 32;
    // The hole lies inside the table, where the mapped codes around it let the reader restore it.
    // Two codes share identifier 102, which must survive as well.
    set.ids = {100, -1, 102, 102};
    set.label = "ASCII limited";
    set.vendorId = {'G', 'L'};
    set.charSetId = {'A', 'S'};
    const auto r = readCharSetFile(writeCharSetFile(set));
    ASSERT_EQ(r.status, CharSetStatus::ok);
    EXPECT_EQ(r.set.firstCode, set.firstCode);
    EXPECT_EQ(r.set.ids, set.ids);
    EXPECT_EQ(r.set.label, set.label);
    EXPECT_EQ(r.set.vendorId, set.vendorId);
    EXPECT_EQ(r.set.charSetId, set.charSetId);
}

}  // namespace
}  // namespace karsel::fontinst
