// The subset font generator as a program: fonts made by mkgco, jobs run by runjob in a real
// folder, the fonts checked with gcodump.
#include "tests/outline/Programs.h"

#include <gtest/gtest.h>

namespace karsel::outline::e2e {
namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(RunJob, JobsInARealFolder)
{
    Scratch s;
    s.put("src/demo.txt", "typeface DEMO\nlayout Demo\nkern 0 1 -31\nchar 65 601\n  move 0 0\n  line 11 "
                          "0\nchar 66 500\n  ref 0\n");
    s.put("src/bad.txt", "typeface BADF\nchar 65 1\n  words 0xEE00\n");
    ASSERT_EQ(s.run("src", bin("mkgco") + " demo.txt DEMO.GCO"), 0) << s.err;
    ASSERT_EQ(s.run("src", bin("mkgco") + " bad.txt BAD.GCO"), 0) << s.err;
    s.put("work/ss.fnx", "$CSDTXT R\r\nLabel: Two\r\n1 : 66\r\n2 : 65\r\n");
    s.put("work/001xyz",
          "$SO\r\n[job1]\r\nfont = ..\\src\\BAD.GCO\r\n[job2]\r\nfont = ..\\src\\DEMO.GCO\r\ncsd = ss.fnx\r\n"
          "resolution = 2000\r\nkerning_pairs = 1\r\n");
    std::filesystem::create_directories(s.path("fonts"));
    s.put("work/error.log", "a report of an earlier run\r\n");
    EXPECT_EQ(s.run("work", bin("runjob") + " 001xyz '..\\fonts'"), 1);
    EXPECT_TRUE(has(s.out, "Making Subset Fonts for OEM Typeloom")) << s.out;
    EXPECT_TRUE(has(s.out, "'..\\fonts\\tlmDEMOr.sfo'")) << s.out;
    EXPECT_TRUE(has(s.err, "*** OutlInstall generated 3 errors/warnings in file \"ERROR.LOG\".")) << s.err;
    std::string log = s.get("work/ERROR.LOG");
    EXPECT_EQ(log.rfind("\r\nOutlInstall Error Log: Session of ", 0), 0u) << log; // a fresh log
    EXPECT_TRUE(has(
        log, "Job #1\r\nError (1073): *** Internal Error\r\nError (123): *** Bad record in font: 0: ee00.\r\n"
             "Error (129): *** Source font: offset 0, id 65.    Target font: offset 0.  Job aborted.\r\n"))
        << log;
    EXPECT_FALSE(s.exists("fonts/TLMBADF.SFO"));

    ASSERT_EQ(s.run("fonts", bin("gcodump") + " TLMDEMOR.SFO"), 0) << s.err;
    for (const char* want : {"resolution 2000", "layout \"Two\"", "kern 1 0 -62", "char 0 id 66 width 1000",
                             "  ref 1\n", "char 1 id 65 width 1202", "  move 0 0\n  line 22 0  ; h\n  end\n"})
        EXPECT_TRUE(has(s.out, want)) << want << "\n" << s.out;
}

// Doubling the resolution turns every short line of this font into a long one: the outline
// data still fit their buffer, but with the directory the font would pass the 128000 bytes a
// reader can load. It is reported and not written.
TEST(RunJob, ASubsetFontTooLargeToLoadIsNotWritten)
{
    Scratch s;
    std::string text = "typeface BIGF\nresolution 1000\n";
    for (int c = 0; c < 1000; ++c) {
        text += "char " + std::to_string(c) + " 500\n  move 0 0\n";
        for (int l = 1; l <= 19; ++l)
            text += "  line " + std::to_string(5000 * l) + " 0\n";
    }
    s.put("work/big.txt", text);
    ASSERT_EQ(s.run("work", bin("mkgco") + " big.txt BIG.GCO"), 0) << s.err;
    s.put("work/jobs", "$SO\r\n[job1]\r\nfont = BIG.GCO\r\noutfile = big.sfo\r\n[job2]\r\nfont = BIG.GCO\r\n"
                       "outfile = double.sfo\r\nresolution = 2000\r\n");
    s.put("work/DOUBLE.SFO", "the font of an earlier run");
    EXPECT_EQ(s.run("work", bin("runjob") + " jobs"), 1);
    std::string log = s.get("work/ERROR.LOG");
    EXPECT_TRUE(has(log, "Job #2\r\nWarning (107): *** Overwriting file \"double.sfo\"\r\n"
                         "Error (124): *** Target font is too large.\r\nError (129): *** Source font: "))
        << log;
    EXPECT_FALSE(has(log, "Job #1")) << log;
    EXPECT_TRUE(s.exists("work/BIG.SFO"));
    EXPECT_EQ(s.get("work/DOUBLE.SFO"), "the font of an earlier run"); // kept whole
    // The font that was written loads again.
    EXPECT_EQ(s.run("work", bin("gcodump") + " big.sfo"), 0) << s.err;
}

TEST(RunJob, MissingJobFileEndsWithStatusTwo)
{
    Scratch s;
    EXPECT_EQ(s.run("", bin("runjob") + " nojob"), 2);
    EXPECT_TRUE(has(s.err, "*** OutlInstall aborted")) << s.err;
    EXPECT_TRUE(has(s.get("ERROR.LOG"), "FATAL ERROR (100): *** Cannot open job file \"nojob\"\r\n"));
    EXPECT_EQ(s.run("", bin("runjob") + " --help"), 0);
    EXPECT_EQ(s.run("", bin("mkgco") + " --help"), 0);
    EXPECT_EQ(s.run("", bin("gcodump") + " --help"), 0);
}

} // namespace
} // namespace karsel::outline::e2e
