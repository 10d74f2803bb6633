// The disk copy of a package: source fonts byte for byte and description files in text mode,
// across the copy's blocks, and the free-space test over the files of one disk.
#include "fontinst/scalable/TypefacePackage.h"

#include <gtest/gtest.h>

#include "fontinst/scalable/ScalInstText.h"
#include "platform/Fault.h"
#include "platform/TestFolder.h"

namespace karsel::scalable {
namespace {

// A package of one typeface in PKG, copied into INST; the result of the disk copy.
int copyOne(const testing::TestFolder& folder, const std::string& tdf, const std::string& skf)
{
    folder.put("PKG/tfp.cfg", "disk=1\r\npkg=P\r\nTDF=A.TDF,1\r\nSKF=A.SKF,1\r\n");
    folder.put("PKG/A.TDF", tdf);
    folder.put("PKG/A.SKF", skf);
    folder.put("INST/FONTS.FNX");
    TypefacePackage pkg;
    pkg.setSource("C:\\PKG", false);
    pkg.setLocation("C:\\INST");
    if (const int s = pkg.open(nullptr)) return -s;
    if (const int s = pkg.select(0)) return -s;
    return pkg.copyDisk(1, true);
}

std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + i / 251);
    return s;
}

TEST(TypefacePackageCopy, FontsWholeAndDescriptionsInTextMode)
{
    const std::string block(65535, 'x');
    const struct {
        const char* what;
        std::string tdf, skf, tdfCopied;
    } cases[] = {
        {"empty files", "", "", ""},
        {"one block exactly", "a=1\r\n", pattern(65536), "a=1\r\n"},
        {"a block and a byte", "a=1\n", pattern(65537), "a=1\r\n"},
        {"several blocks", "a\nb\r\n", pattern(200000), "a\r\nb\r\n"},
        // CR ends the first block, its LF begins the second: still one line end.
        {"line end across blocks", block + "\r\ny\nz\x1a" + "after", "", block + "\r\ny\r\nz"},
    };
    for (const auto& c : cases) {
        testing::TestFolder folder;
        ASSERT_EQ(copyOne(folder, c.tdf, c.skf), kOk) << c.what;
        EXPECT_EQ(folder.get("INST/A.TDF"), c.tdfCopied) << c.what;
        EXPECT_TRUE(folder.get("INST/A.SKF") == c.skf) << c.what;
    }
}

// A read of the copy that comes up short is followed by the next: the copy is still whole.
TEST(TypefacePackageCopy, ShortReadsStillCopyWhole)
{
    const std::string font = pattern(200000);
    // The description file's first read is the package's own, when it is opened.
    for (const char* rule : {"read:1@A.SKF", "read:1+@A.SKF=1000", "read:2+@A.TDF=3"}) {
        testing::TestFolder folder;
        fault::set(fault::parse(rule).value());
        EXPECT_EQ(copyOne(folder, "a=1\nb=2\r\n", font), kOk) << rule;
        fault::clear();
        EXPECT_EQ(folder.get("INST/A.TDF"), "a=1\r\nb=2\r\n") << rule;
        EXPECT_TRUE(folder.get("INST/A.SKF") == font) << rule;
    }
}

// The files of one disk share the room that was free when its copy began: a font that fits
// the free space alone but not beside its description file is status 7, and the description
// file copied before it goes too.
TEST(TypefacePackageCopy, FilesOfADiskShareTheFreeSpace)
{
    const struct {
        const char* free;
        int status;
    } cases[] = {{"free:1024", kNoSpace}, {"free:1536", kOk}, {"free:512", kNoSpace}};
    for (const auto& c : cases) {
        testing::TestFolder folder;
        fault::set(fault::parse(c.free).value());
        EXPECT_EQ(copyOne(folder, std::string(100, 't'), pattern(1000)), c.status) << c.free;
        fault::clear();
        EXPECT_EQ(folder.exists("INST/A.TDF"), c.status == kOk) << c.free;
        EXPECT_EQ(folder.exists("INST/A.SKF"), c.status == kOk) << c.free;
    }
}

}  // namespace
}  // namespace karsel::scalable
