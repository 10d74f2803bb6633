// Subsetting and header completion on real files in a temporary drive: the result codes of
// the file steps, the subset font deleted on failure, the header completed in place.
#include "fontinst/scalable/SkfFiles.h"

#include "fontinst/scalable/SkfFont.h"
#include "fontinst/shared/CharSetFile.h"
#include "platform/Dos.h"
#include "platform/Fault.h"
#include "platform/TestFolder.h"
#include "tools/mkskf/SkfDescription.h"
#include "tools/skfdump/SkfDump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

using namespace karsel;
using namespace karsel::scalable;
using karsel::testing::TestFolder;
using ::testing::HasSubstr;

namespace {

// Runs the two file operations on real files in a temporary folder and checks the result codes and
// what is left on disk. Installation writes a source font and a character set there, and its
// subset method makes SUB.SKO from them, which completeHeaderFile then works on. The failure tests
// are tables: a case disturbs the folder or sets a fault for a write or close, the operation runs
// once, the fault is cleared and the result is compared.
std::string asText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}
Bytes asBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The identifiers 300 to 302 differ from the codes 30 to 32, so a mix-up of the two shows in the
// subset.
const char* kSource = "first 30\n"
                      "char 30 id=300 width=10 x=0,4 zones=1:0 outline=0102\n"
                      "char 31 id=301 width=11 outline=03\n"
                      "char 32 id=302 width=12 outline=04\n";

// A folder with the source font SOURCE.SKF and the character set SKFASCII.FNX.
struct Installation {
    TestFolder folder;
    // With firstCode 65 the default gives code 65 to 302 and 66 to 300, the reverse of the
    // source's order, so records copied in source order would fail the test.
    Installation(std::vector<std::int16_t> ids = {302, 300})
    {
        folder.put("SOURCE.SKF", asText(mkskf::buildFont(kSource).font));
        fontinst::CharSet set;
        set.firstCode = 65;
        set.ids = std::move(ids);
        set.label = "Test set";
        folder.put("SKFASCII.FNX", asText(fontinst::writeCharSetFile(set)));
    }
    int subset(const std::string& target = "/SUB.SKO")
    {
        return subsetFontFile("/SOURCE.SKF", target, "/SKFASCII.FNX", SubsetOptions{true, true});
    }
};

} // namespace

TEST(SkfFiles, SubsetAndCompleteAFontFile)
{
    Installation inst;
    ASSERT_EQ(inst.subset(), kSubsetOk);
    // The lower-case name must find SUB.SKO, as DOS names do not depend on case.
    ASSERT_EQ(completeHeaderFile("/sub.sko"), kHeaderDone);
    const skfdump::DumpResult d = skfdump::dumpFont(asBytes(inst.folder.get("SUB.SKO")));
    EXPECT_TRUE(d.consistent) << d.text;
    EXPECT_THAT(d.text, HasSubstr("layout-name \"Test set\""));
    EXPECT_THAT(d.text, HasSubstr("char 65 id=302"));
    EXPECT_THAT(d.text, HasSubstr("char 66 id=300"));
    EXPECT_THAT(d.text, HasSubstr("layout-count 2\n"));
    const dos::Date today = dos::today();
    char date[8];
    // Only the day is compared, as two digits and a space: the 5th gives 05.
    std::snprintf(date, sizeof date, "%02d ", today.day);
    EXPECT_THAT(d.text, HasSubstr(std::string("date \"") + date));
}

// A failed subset never leaves a partly written font: the old font of the name stays as it was.
TEST(SkfFiles, FailedSubsetsLeaveTheOldFont)
{
    struct Case {
        const char* name;
        std::function<void(Installation&)> arrange;
        std::string target;
        int result;
    };
    // The bad source is 500 bytes that can be read whole, so its refusal comes from the contents.
    // A failed write and a failed close share one result, because subsetSteps joins them into one
    // test.
    const Case cases[] = {
        {"identifier missing", [](Installation& i) { i.folder.put("SKFASCII.FNX", "$CST\r\n65:999\r\n"); },
         "/SUB.SKO", kSubsetCharMissing},
        {"no source", [](Installation&) { (void)dos::remove("/SOURCE.SKF"); }, "/SUB.SKO", kSubsetSourceOpen},
        {"no character set", [](Installation&) { (void)dos::remove("/SKFASCII.FNX"); }, "/SUB.SKO",
         kSubsetCharSetBad},
        {"not a character set", [](Installation& i) { i.folder.put("SKFASCII.FNX", "65:300\r\n"); },
         "/SUB.SKO", kSubsetCharSetBad},
        {"bad source", [](Installation& i) { i.folder.put("SOURCE.SKF", std::string(500, 'x')); }, "/SUB.SKO",
         kSubsetSourceBad},
        {"no folder for the subset", [](Installation&) {}, "/NOWHERE/SUB.SKO", kSubsetWriteFailed},
        {"short write", [](Installation&) { fault::set(*fault::parse("write:1@SUB.SKO")); }, "/SUB.SKO",
         kSubsetWriteFailed},
        {"failing close", [](Installation&) { fault::set(*fault::parse("close:1@SUB.SKO")); }, "/SUB.SKO",
         kSubsetWriteFailed},
    };
    for (const Case& c : cases) {
        Installation inst;
        inst.folder.put("SUB.SKO", "an old subset font");
        // Runs after the old font is in place and before the files are counted, since some cases
        // remove a file.
        c.arrange(inst);
        const auto files = [&inst] { return std::distance(std::filesystem::directory_iterator(inst.folder.root()), {}); };
        const auto before = files();
        // An EXPECT lets the loop go on to fault::clear, without which the fault could reach the
        // next case.
        EXPECT_EQ(inst.subset(c.target), c.result) << c.name;
        fault::clear();
        EXPECT_EQ(inst.folder.get("SUB.SKO"), "an old subset font") << c.name;
        // An equal count shows that no staged file was left beside the old font.
        EXPECT_EQ(files(), before) << c.name;
    }
}

TEST(SkfFiles, HeaderCompletionFailures)
{
    struct Case {
        const char* name;
        std::function<void(Installation&)> arrange;
        int result;
    };
    const Case cases[] = {
        {"no font", [](Installation&) { (void)dos::remove("/SUB.SKO"); }, kHeaderOpenFailed},
        {"shorter than 16 bytes", [](Installation& i) { i.folder.put("SUB.SKO", "0123456789"); },
         kHeaderReadStartFailed},
        {"shorter than its size",
         [](Installation& i) { i.folder.put("SUB.SKO", i.folder.get("SUB.SKO").substr(0, 460)); },
         kHeaderReadFailed},
        {"size beyond 3-byte offsets",
         [](Installation& i) {
             std::string f = i.folder.get("SUB.SKO");
             // The high byte alone makes the size at least 0x7F000000, above the 0xFFFFFF limit,
             // so it is refused before the rest is read.
             f[kFontSizeAt] = 0x7F;
             i.folder.put("SUB.SKO", f);
         },
         kHeaderNoMemory},
        {"no CR LF",
         [](Installation& i) {
             std::string f = i.folder.get("SUB.SKO");
             // Byte 4 must be CR, so the font is read whole and then refused by completeHeader.
             f[4] = ' ';
             i.folder.put("SUB.SKO", f);
         },
         kHeaderBadFont},
        {"write fails", [](Installation&) { fault::set(*fault::parse("write:1@SUB.SKO")); },
         kHeaderWriteFailed},
    };
    for (const Case& c : cases) {
        Installation inst;
        ASSERT_EQ(inst.subset(), kSubsetOk);
        // Shows that the font is good before it is spoilt, so the result code comes from the
        // case's own change.
        ASSERT_TRUE(skfdump::dumpFont(asBytes(inst.folder.get("SUB.SKO")), true).consistent);
        c.arrange(inst);
        const std::string before = inst.folder.get("SUB.SKO");
        EXPECT_EQ(completeHeaderFile("/SUB.SKO"), c.result) << c.name;
        fault::clear();
        if (c.result != kHeaderWriteFailed) {
            EXPECT_EQ(inst.folder.get("SUB.SKO"), before) << c.name;
        }
    }
}
