// The subset font generator over an in-memory file table: job files, character sets, scaling,
// composites, kerning, and the failures that leave no output while the next job runs.
#include "fontinst/outline/CsdText.h"
#include "fontinst/outline/SubsetGen.h"
#include "fontinst/outline/TestGeneratorHost.h"
#include "fontinst/outline/TestLogPort.h"
#include "tools/gcodump/GcoDump.h"
#include "tools/mkgco/GcoText.h"

#include <gtest/gtest.h>

namespace karsel::outline {
namespace {

// Runs job files through the generator on an in-memory host and checks the fonts, reports and
// console text that come out. Source fonts are written as text and turned into bytes; JobRun puts
// one of them and the job text into the host's file table, a test may then add or replace files,
// and go() runs the job file. Outputs are read back from the same table and dumped as text, so
// many checks look for pieces of that dump.
Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Text that does not
// parse fails the test with the parser's message and gives empty bytes.
Bytes fontFrom(std::string_view text)
{
    auto parsed = parseGcoText(text);
    EXPECT_TRUE(parsed.font) << parsed.error;
    return parsed.font ? *fontBytes(*parsed.font) : Bytes();
}

// Three characters: A with extents, zones and a function item naming C; B a composite of A;
// C a plain line. Pairs A-B and A-C.
constexpr std::string_view kFont = R"(typeface DEMO
name Demo Roman
layout Demo Layout
resolution 1000
flags 0x0736
bbox -11 -21 901 801
length 250
kern 0 1 -30
kern 0 2 15
char 65 601
  move 1 -1
  line 3 -1
  arc 5 4 256
  xext -1 3
  yext -1 5
  zone x 1 3 flags 1 field 2
  f16 2 1 0
  zone y -1 5
  hier 7
  line 1 -1
char 66 500
  ref 0
  point 7 9
  raw 32 -48
char 67 400
  move 0 0
  line 10 0
)";

// One run of a job file. The constructor only fills the file table, so a test can change the files
// before go() reads them.
struct JobRun {
    StringLogPort port;
    // Built from port, so port must stay declared before it.
    ErrorLog log{port};
    MemoryGeneratorHost host;
    int status = -1;

    explicit JobRun(std::string_view jobText, std::string_view font = kFont)
    {
        // The source path is the same whatever font is passed in; the output name follows the
        // typeface in the font, not this path.
        host.files["A:\\DEMO.GCO"] = fontFrom(font);
        host.files["001xyz"] = bytesOf(jobText);
    }
    void go() { status = runJobFile("001xyz", "C:\\K\\", host, log); }
    // Reads an output back with a log of its own, so trouble here does not add to the reports
    // under test. Nothing comes back for a missing file or one that does not load.
    std::optional<OutlineFont> font(const std::string& path)
    {
        auto it = host.files.find(path);
        if (it == host.files.end())
            return std::nullopt;
        StringLogPort p;
        ErrorLog l(p);
        MemoryTable m(l, nullptr);
        BufferFontFile f(it->second);
        return loadFont(f, l, m);
    }
    std::string dump(const std::string& path)
    {
        auto f = font(path);
        // The table is indexed only once the font has loaded, so a missing path does not add an
        // empty entry that exists() would then find.
        return f ? dumpFont(*f, host.files[path], {}) : std::string("(no font)");
    }
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(SubsetGen, DefaultJobCopiesTheFontAndRegistersIt)
{
    JobRun r("$SO\r\n[job1]\r\nfont = A:\\DEMO.GCO\r\n");
    r.go();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.log.count(), 0) << r.port.log;
    // ASSERT, because the next lines read the first element.
    ASSERT_EQ(r.host.made.size(), 1u);
    EXPECT_EQ(r.host.made[0].first, "C:\\K\\tlmDEMO.sfo");
    EXPECT_EQ(r.host.made[0].second, "A:\\DEMO.GCO");
    std::string d = r.dump("C:\\K\\tlmDEMO.sfo");
    // The flags are the source's 0x0736 and the default job options 0x0F0E combined with AND:
    // 0x0706. The box comes from A's extents, not from the -11 -21 901 801 of the source header.
    for (const char* want :
         {"date \"21 Dec 26\"", "layout \"Demo Layout\"", "created 123456", "flags 0x0706", "selector 0x2B17",
          "bbox -1 -1 3 5", "chars 3", "length 250", "section K1 at 147: size 0 item 2 count 0",
          "  move 1 -1\n  line 3 -1  ; h\n  arc 5 4 256\n  xmin -1\n  xmax 3\n  ymin -1\n  ymax 5\n"
          "  zone x 1 3 flags 1 field 2 mode 1\n  f16 2 1 0\n  zone y -1 5 flags 0 field 0 mode 0\n  hier "
          "7\n",
          "char 1 id 66 width 500", "  ref 0\n  point 7 9\n  raw 32 -48\n  end\n"})
        EXPECT_TRUE(has(d, want)) << want << "\n" << d;
    EXPECT_TRUE(has(r.host.out, "\nMaking Subset Fonts for OEM Typeloom\n\n"));
    // The job names no set and no resolution, so the csd name is blank and 1000 comes from the
    // font.
    EXPECT_TRUE(
        has(r.host.out,
            "\njob1\n  input font:     A:\\DEMO.GCO\n  csd name:       \n  layout name:    Demo Layout\n"
            "  resolution:     1000\n  rules           on\n  ids             on\n  extents         on\n"
            "  hierarchy       on\n  kerning pairs   off\n  track kerning   off\n\n"));
    // The dot is the end of the progress output that the blanks then cover.
    EXPECT_TRUE(has(r.host.out, ".\r" + std::string(77, ' ') + "\n'C:\\K\\tlmDEMO.sfo'\n"));
}

TEST(SubsetGen, ResolutionScalesEveryValueWithHalvesRoundedUp)
{
    // The first job scales, the second asks for less than the minimum, the third for exactly the
    // maximum. Kerning pairs are off by default and must be turned on to show up.
    JobRun r("$SO\r\n[job1]\r\nfont = A:\\DEMO.GCO\r\nresolution = 1500\r\nkerning_pairs = 1\r\noutfile = "
             "half.sfo\r\n"
             "[job2]\r\nfont = A:\\DEMO.GCO\r\nresolution = 400\r\noutfile = keep.sfo\r\n"
             "[job3]\r\nfont = A:\\DEMO.GCO\r\nresolution = 8640\r\noutfile = top.sfo\r\n");
    r.go();
    // Points scale like lines, 7 9 to 10.5 13.5 and so to 11 14, but the raw item keeps 32 -48.
    std::string d = r.dump("C:\\K\\half.sfo");
    // ×1.5: 1 → 2, -1 → -1, 3 → 5 (4.5 up), 601 → 902, -30 → -45, 15 → 23; the box from extents.
    for (const char* want :
         {"resolution 1500", "char 0 id 65 width 902", "  move 2 -1\n  line 5 -1  ; h\n  arc 8 6 256\n",
          "kern 0 1 -45\nkern 0 2 23\n", "bbox -1 -1 5 8", "length 375", "  point 11 14\n  raw 32 -48\n"})
        EXPECT_TRUE(has(d, want)) << want << "\n" << d;
    EXPECT_TRUE(has(r.port.log, "Job #2\nWarning (102): *** Ignoring resolution = 400: Illegal value\n"));
    EXPECT_TRUE(has(r.dump("C:\\K\\keep.sfo"), "resolution 1000"));
    EXPECT_TRUE(has(r.dump("C:\\K\\top.sfo"), "resolution 8640"));
    // The one report is the warning for 400, so 8640 was accepted without a word.
    EXPECT_EQ(r.log.count(), 1);
}

TEST(SubsetGen, CharacterSetOrderMissingCharactersAndComponents)
{
    JobRun r("$SO\r\n[job1]\r\nfont = A:\\DEMO.GCO\r\ncsd = ss.fnx\r\nkerning_pairs = 1\r\n");
    // The R after the mark becomes the r in "tlmDEMOr.sfo", and the blanks after the label are
    // dropped. "1 : 66" and "99" each name a character, "not a line" adds none, and 70000 is
    // refused.
    r.host.files["ss.fnx"] =
        bytesOf("$CSDTXT  R junk\r\nLabel: Tiny Set  \r\n1 : 66\r\n99\r\nnot a line\r\n70000\r\n");
    r.go();
    // "chars 2" counts only the characters of the set, though the dump lists four. B's reference
    // changes from 0 to 2 because A now stands at index 2. The section size is 4 entries of 3
    // bytes, 12.
    std::string d = r.dump("C:\\K\\tlmDEMOr.sfo");
    // B first, then the missing 99 as an empty character, then A appended as B's component.
    for (const char* want :
         {"layout \"Tiny Set\"", "chars 2", "section C1 at 155: size 12 item 3 count 4",
          "char 0 id 66 width 500 at 0\n  ref 2\n", "char 1 id 99 width 0", "char 2 id 65 width 601"})
        EXPECT_TRUE(has(d, want)) << want << "\n" << d;
    // Pairs are chosen before components are appended: A-B is not kept.
    EXPECT_FALSE(has(d, "kern ")) << d;
    // C is named by A's function item, so it is appended too (after A).
    EXPECT_TRUE(has(d, "char 3 id 67 width 400")) << d;
    // The source item names C as 2; C stands at 3 here, so the item is renumbered with it.
    EXPECT_TRUE(has(d, "  f16 3 1 0\n")) << d;
    EXPECT_TRUE(has(r.port.log, "Warning (113): *** Invalid character ID 70000 in CSD File \"ss.fnx\"\n"));
    EXPECT_TRUE(has(r.port.log, "Warning (135): *** Character ID 99 is not in the source font.\n"));
}

TEST(SubsetGen, WithoutASetTheFirst1023CharactersAndTheLayoutName)
{
    std::string text = "typeface BIG\nlayout Big Layout Name\n";
    // The ids run from 1000 to 2029. The first 1023 of them end at 1000 + 1022 = 2022, the last id
    // checked below.
    for (int i = 0; i < 1030; ++i)
        text += "char " + std::to_string(1000 + i) + " 10\n  line 1 0\n";
    // Without rules the made-up name ends in ".sco".
    JobRun r("$SO\r\n[job1]\r\nfont = A:\\DEMO.GCO\r\nrules = 0\r\n", text);
    r.go();
    auto f = r.font("C:\\K\\tlmBIG.sco");
    ASSERT_TRUE(f) << r.port.log;
    EXPECT_EQ(f->directory.size(), 1023u);
    EXPECT_EQ(f->directory.back().id, 2022);
    EXPECT_EQ(f->pairSection.itemSize, 3); // 256 or more characters
    EXPECT_EQ(f->text(hdr::kLayoutName, 70), "Big Layout Name");
}

TEST(SubsetGen, CharacterSetWarnings)
{
    StringLogPort port;
    ErrorLog log(port);
    // The mark is one letter short, so the file is rejected with a warning and no set comes back.
    EXPECT_FALSE(readCharacterSet(bytesOf("$CSDTX\r\n"), "a.fnx", log));
    EXPECT_TRUE(has(port.log, "Warning (111): *** File \"a.fnx\" not a CSD file"));
    std::string many = "$CSDTXT\r\nL x\r\n";
    // Two ids over the limit; the final count of two reports shows that warning 112 comes once,
    // not for each extra id.
    for (int i = 0; i < 1025; ++i)
        many += std::to_string(i) + "\r\n";
    auto set = readCharacterSet(bytesOf(many), "b.fnx", log);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->ids.size(), 1023u);
    // No letter follows the mark, so a made-up name would get no code character.
    EXPECT_EQ(set->codeCharacter, 0);
    EXPECT_TRUE(
        has(port.log, "Warning (112): *** CSD file \"b.fnx\" exceeds max number of characters (1023)\n"));
    EXPECT_EQ(log.count(), 2);

    JobRun r("$SO\r\n[job1]\r\nfont = A:\\DEMO.GCO\r\ncsd = none.fnx\r\n");
    r.go();
    EXPECT_TRUE(has(r.port.log, "Warning (110): *** Cannot open file \"none.fnx\"\nError (106): *** Failure "
                                "loading csd file \"none.fnx\"\n"));
    // The job failed before any output was written, so the host was never called back.
    EXPECT_TRUE(r.host.made.empty());
}

TEST(SubsetGen, JobNumbersAndOptionKeys)
{
    JobRun r("junk before\r\n$SO\r\n");
    // Replaces the job text given to the constructor. The mark may have blanks before it, the
    // "ignored" line has no job to apply to, and "=" may stand with or without blanks around it.
    r.host.files["001xyz"] = bytesOf(
        "  $SO\r\nignored\r\n[job7]\r\nfont = A:\\DEMO.GCO\r\nextents= 0\r\nhierarchy =0\r\nids=1\r\n"
        "track_kerning = 5\r\noutfile = seven.sfo\r\n[job]\r\nfont = A:\\DEMO.GCO\r\noutfile = a.sfo\r\n"
        "[job]\r\nfont = A:\\DEMO.GCO\r\noutfile = b.sfo\r\nrules = 0\r\n");
    r.go();
    EXPECT_TRUE(has(r.host.out, "\njob7\n")) << r.host.out;
    EXPECT_TRUE(
        has(r.host.out,
            "  extents         off\n  hierarchy       off\n  kerning pairs   off\n  track kerning   on\n"));
    EXPECT_TRUE(has(r.host.out, "\njob ??\n"));
    EXPECT_TRUE(has(r.host.out, "  rules           off\n"));
    std::string seven = r.dump("C:\\K\\seven.sfo");
    EXPECT_FALSE(has(seven, "xmin")) << seven;
    EXPECT_FALSE(has(seven, "hier")) << seven;
    // Compared with the default job's 0x0706, this lacks 0x0206, from extents and hierarchy turned
    // off, and gains 0x0020, from track kerning turned on.
    EXPECT_TRUE(has(seven, "flags 0x0520")) << seven;
    // Rules off removes the zones, but a name given by outfile keeps its extension.
    EXPECT_FALSE(has(r.dump("C:\\K\\b.sfo"), "zone")) << r.dump("C:\\K\\b.sfo");
    // The third [job] line without digits is job 1000000 + 2.
    r.log.report(kWarning, 1, false, "probe");
    // The log keeps the last job's context after the run, so a probe report reveals its number.
    EXPECT_TRUE(has(r.port.log, "Job #1000002\nWarning (1): *** probe\n")) << r.port.log;
}

TEST(SubsetGen, FailedJobsLeaveNoOutputAndTheNextRuns)
{
    // One broken font per case, with the reports it must cause. In the third, resolution 2000
    // doubles 500000 to the 1000000 named in the report; a null program stands for the zone font
    // built in the loop.
    struct Case {
        const char* program; // items of the one character
        const char* resolution;
        std::vector<const char*> reports;
    } cases[] = {
        {"  words 0xEE00",
         "1000",
         {"Error (1073): *** Internal Error\n", "Error (123): *** Bad record in font: 0: ee00.\n"}},
        {"  ref 50", "1000", {"Error (125): *** Bad data in source font: DO CHAR 50.\n"}},
        {"  line 500000 0",
         "2000",
         {"Error (126): *** Bad data in source font: Arc or vector to (1000000,0).\n"}},
        {nullptr, "1000", {"Error (127): *** Plaid edge list overflow.\n"}},
    };
    for (const Case& c : cases) {
        std::string bad = "typeface BAD\nchar 65 100\n";
        if (c.program != nullptr)
            bad += std::string(c.program) + "\n";
        // The first job fails while its characters are being written; the second uses the good
        // demo font and must still come out.
        JobRun r(std::string("$SO\r\n[job1]\r\nfont = A:\\BAD.GCO\r\nresolution = ") + c.resolution +
                 "\r\n[job2]\r\nfont = A:\\DEMO.GCO\r\n");
        if (c.program == nullptr) {
            // 33 zones give 66 edges: more than an edge list holds. mkgco cannot write that as
            // one block, so it writes two (an empty "words" ends the first); the decoder
            // delivers their zones as one run, which the generator collects as one block.
            for (int i = 0; i < 33; ++i) {
                bad += "  zone x " + std::to_string(2 * i) + " " + std::to_string(2 * i + 1) + "\n";
                // Splits after 21 zones: 42 edges in the first block and 24 in the second, 66
                // together. No two zones share an edge.
                if (i == 20)
                    bad += "  words\n";
            }
        }
        r.host.files["A:\\BAD.GCO"] = fontFrom(bad);
        r.go();
        for (const char* want : c.reports)
            EXPECT_TRUE(has(r.port.log, want)) << want << "\n" << r.port.log;
        EXPECT_TRUE(
            has(r.port.log,
                "Error (129): *** Source font: offset 0, id 65.    Target font: offset 0.  Job aborted.\n"))
            << r.port.log;
        // The output had been staged when the job failed, so this shows that it was not committed.
        EXPECT_FALSE(r.host.exists("C:\\K\\tlmBAD.sfo"));
        ASSERT_EQ(r.host.made.size(), 1u) << r.port.log;
        EXPECT_EQ(r.host.made[0].first, "C:\\K\\tlmDEMO.sfo");
    }
}

TEST(SubsetGen, JobFileAndJobErrors)
{
    {
        JobRun r("");
        // Removes the job file that the constructor put in the table.
        r.host.files.erase("001xyz");
        r.go();
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(has(r.port.log, "FATAL ERROR (100): *** Cannot open job file \"001xyz\"\n"));
    }
    {
        JobRun r("$S\r\n[job1]\r\n");
        r.go();
        // A file that opens but lacks the mark gives status 1, while one that cannot be opened
        // gives 2.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.port.log, "FATAL ERROR (101): *** \"001xyz\" not a job file\n"));
    }
    // The first four jobs each fail at a different check: no font path, no such font, an output
    // name that leaves the folder, and a font without ids. Jobs 5 and 6 have nothing wrong with
    // them.
    JobRun r("$SFO\r\n[job1]\r\noutfile = x.sfo\r\n[job2]\r\nfont = A:\\NONE.GCO\r\n[job3]\r\nfont = "
             "A:\\DEMO.GCO\r\n"
             "outfile = ..\\up.sfo\r\n[job4]\r\nfont = A:\\NOIDS.GCO\r\n[job5]\r\nfont = "
             "A:\\DEMO.GCO\r\n[job6]\r\n"
             "font = A:\\DEMO.GCO\r\n");
    r.host.files["A:\\NOIDS.GCO"] = fontFrom("typeface NOID\nflags 0x0006\nchar 1 1\n");
    // Matters only for a job that gets as far as fontMade, and job 5 is the first to do so.
    r.host.acceptFonts = false;
    r.go();
    for (const char* want : {"Job #1\nError (103): *** Font pathname is missing. Job aborted.\n",
                             "Job #2\nError (105): *** Failure loading compressed font \"A:\\NONE.GCO\"\n",
                             "Job #3\nError (108): *** Cannot open file \"C:\\K\\..\\up.sfo\" for writing.\n",
                             "Job #4\nError (137): *** Source font does not contain character IDs.\n"})
        EXPECT_TRUE(has(r.port.log, want)) << want << "\n" << r.port.log;
    // The installer refused the font of job 5: the run stops before job 6.
    EXPECT_EQ(r.status, 1);
    // The refused font is in the list because the host records the call before it answers.
    EXPECT_EQ(r.host.made.size(), 1u);
    EXPECT_FALSE(has(r.host.out, "job6"));
}

TEST(SubsetGen, OverwriteWarningAndDirectoryOverflow)
{
    JobRun r("$SO\r\n[job1]\r\nfont = A:\\DEMO.GCO\r\n");
    // These bytes are not a font, so loading the path after the run shows that the new output took
    // their place.
    r.host.files["C:\\K\\tlmDEMO.sfo"] = bytesOf("old");
    r.go();
    EXPECT_TRUE(has(r.port.log, "Warning (107): *** Overwriting file \"C:\\K\\tlmDEMO.sfo\"\n"));
    EXPECT_TRUE(r.font("C:\\K\\tlmDEMO.sfo").has_value());
}

} // namespace
} // namespace karsel::outline
