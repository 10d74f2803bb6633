// tfp.cfg reading: disk lines, package name, typeface entries and their pairing.
#include "fontinst/scalable/TfpConfig.h"

#include <gtest/gtest.h>

namespace karsel::scalable {
namespace {

// Feeds literal texts through readTfpConfig and checks the parsed result, first with one mixed
// file and then with a table of single disk lines. The temporary bytes last until the call
// returns, and the result owns its strings, so it can be kept.
TfpConfig read(std::string_view text) { return readTfpConfig(Bytes(text.begin(), text.end())); }

TEST(TfpConfig, ReadsDisksNameAndTypefaces)
{
    const TfpConfig c = read("disk=1\r\n"
                             "disk=2\r\n"
                             "pkg = A very long package name\r\n"
                             "SKF=early.skf, 2\r\n"  // pairs with the first TDF line, wherever it stands
                             "TDF= delta.tdf , 1\r\n"
                             "tdf=lower.tdf,1\r\n"    // prefixes are case-sensitive
                             "TDF=averyveryverylongname.tdf,3\r\n"
                             "SKF=second.skf\r\n"
                             "SKF=third.skf,x\r\n");
    EXPECT_TRUE(c.serves(1));
    EXPECT_TRUE(c.serves(2));
    EXPECT_FALSE(c.serves(3));
    // The blank after '=' is trimmed before the cut, so it uses up none of the 11 characters.
    EXPECT_EQ(c.packageName, "A very long");
    // Three SKF lines meet two entries, as the lower-case tdf line makes none; third.skf is left
    // over.
    ASSERT_EQ(c.faces.size(), 2u);
    EXPECT_EQ(c.faces[0].tdfName, "delta.tdf");
    EXPECT_EQ(c.faces[0].tdfDisk, 1);
    EXPECT_EQ(c.faces[0].skfName, "early.skf");
    EXPECT_EQ(c.faces[0].skfDisk, 2);
    EXPECT_EQ(c.faces[1].tdfName, "averyveryver");  // cut to 12 characters
    EXPECT_EQ(c.faces[1].tdfDisk, 3);
    EXPECT_EQ(c.faces[1].skfName, "second.skf");
    EXPECT_EQ(c.faces[1].skfDisk, 0);  // no disk number
}

TEST(TfpConfig, DiskLines)
{
    struct Case {
        const char* text;
        int disk;
        bool serves;
    } cases[] = {
        {"disk=1\n", 1, true},   {"disk=12\n", 1, false}, {"disk= 2\n", 2, true}, {"Disk=1\n", 1, false},
        {"disk=\n", 0, false},   {"xdisk=1\n", 1, false}, {"\x1A" "disk=1\n", 1, false},
    };
    // "disk=12" must not serve disk 1, and "disk=" must not count as disk 0. The \x1A literal is
    // split because the d of "disk" would otherwise be read as another hex digit.
    for (const Case& c : cases) EXPECT_EQ(read(c.text).serves(c.disk), c.serves) << c.text;
}

}  // namespace
}  // namespace karsel::scalable
