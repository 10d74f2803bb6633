// OUTLINST end to end: real folders, fonts made by mkgco, answers on standard input, the
// catalogue, OUTLINST.DAT and every subset font checked afterwards.
#include "fontinst/shared/FontCatalogue.h"
#include "tests/outline/Programs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace karsel::outline::e2e {
namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string font(const char* code, const char* name)
{
    return std::string("typeface ") + code + "\nname " + name +
           "\nlayout Roman\nchar 65 600\n  move 0 0\n  line 100 0\n"
           "char 66 500\n  ref 0\nchar 67 300\n  line 3 0\n";
}

std::string record(const std::string& name, std::uint16_t kind, std::int16_t number, const std::string& file)
{
    fontinst::CatalogueRecord r;
    r.setName(name, 17);
    r.kind = kind;
    r.number = number;
    std::memcpy(r.fileName.data(), file.data(), std::min<std::size_t>(8, file.size()));
    auto raw = r.encode();
    return std::string(raw.begin(), raw.end());
}

std::vector<fontinst::CatalogueRecord> catalogue(const Scratch& s, const std::string& rel)
{
    std::string data = s.get(rel);
    Bytes bytes(data.begin(), data.end());
    return fontinst::readCatalogue(bytes).records;
}

// A hard-disk gcodir with two typefaces, a catalogue with host records and an OUTLINST.DAT
// that lists one of them.
struct Install : Scratch {
    Install(const std::string& list = "EPSILON.GCO|I|M|S|EPSILON|Eps Menu|720|Epsi\r\n\x1a")
    {
        put("gco/a.txt", font("DELT", "Delta Roman"));
        put("gco/b.txt", font("EPSI", "Epsilon"));
        run("gco", bin("mkgco") + " a.txt DELTA.GCO");
        run("gco", bin("mkgco") + " b.txt EPSILON.GCO");
        put("gco/DELTA.TDF", "FONTNAME=Delta Roman\r\nFONT=DELTA\r\nITALIC=0\r\nMSWEIGHT=700\r\nSERIF=1\r\n");
        put("gco/EPSILON.TDF", "FONTNAME=Epsilon\r\nFONT=EPS\r\nITALIC=1\r\nMSWEIGHT=400\r\nSERIF=0\r\n");
        // The set names a character the fonts lack, so every job logs one warning.
        std::string set = "$CSDTXT A\r\nLabel: ASCII set\r\n65\r\n66\r\n90\r\n";
        for (const char* name : {"run/ssascii.fnx", "run/ssroman8.fnx", "run/ssgreek.fnx"})
            put(name, set);
        put("k/fonts.fnx", std::string(160, '\0') + std::string("\x04\x00", 2) +
                               record("Six", 6, 700, "SIX0") + record("Seven", 7, 710, "SEVE") +
                               record("Host", 1, 5, "HOST") + record("Late", 7, 900, "LATE"));
        put("k/OUTLINST.DAT", list);
    }
    std::string dump(const std::string& rel)
    {
        run("k", bin("gcodump") + " '" + rel + "'");
        return out;
    }
};

TEST(Outlinst, TwoTypefacesOneListedOneAsked)
{
    Install s;
    // An empty line is asked again, and so is "Eps Menu" (taken); then Delta (stem Delt).
    // The lines end in CR LF, a lone CR and LF.
    int rc = s.run("run", bin("outlinst") + " 'C:\\gco,ascii,C:\\k'", "\r\nEps Menu\rDelta\n");
    EXPECT_EQ(rc, 1);
    std::string o = s.out;
    EXPECT_TRUE(has(
        o, "Glyphora Typeloom Typeface Installer V1.0\nCopyright (c) Glyphora Inc. All rights reserved.\n"))
        << o;
    EXPECT_TRUE(
        has(o, "FontName : DELTA ROMAN\nPlease type font name (as you want it to appear on Karsel menu)\n"))
        << o;
    EXPECT_TRUE(has(o, "Eps Menu is already used for EPSILON\n")) << o;
    EXPECT_EQ(o.find("FontName : EPSILON"), std::string::npos) << o; // listed: no question
    EXPECT_TRUE(has(o, "'C:\\k\\Delt.sfo'")) << o;
    EXPECT_TRUE(has(o, "'C:\\k\\Epsi.sfo'")) << o;
    // The log is shown after the run, with the summary on standard error.
    EXPECT_TRUE(has(o, "Warning (135): *** Character ID 90 is not in the source font.")) << o;
    EXPECT_TRUE(has(s.err, "*** OutlInstall generated 2 errors/warnings in file \"ERROR.LOG\".")) << s.err;
    EXPECT_FALSE(s.exists("run/001XYZ"));

    EXPECT_TRUE(has(s.get("k/OUTLINST.DAT"), "Epsi\r\nDELTA.GCO|R|B|N|DELTA ROMAN|Delta|730|Delt\r\n\x1a"));
    auto recs = catalogue(s, "k/fonts.fnx");
    ASSERT_EQ(recs.size(), 6u);
    std::vector<std::string> names;
    for (const auto& r : recs)
        names.push_back(r.name);
    // New records go after the leading run of kind 6 and 7, before the host record.
    EXPECT_EQ(names, (std::vector<std::string>{"Six", "Seven", "Delta", "Eps Menu", "Host", "Late"}));
    EXPECT_EQ(recs[2].kind, 7);
    EXPECT_EQ(recs[2].number, 730);
    EXPECT_EQ(recs[2].flags, fontinst::kFlagBold);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(recs[2].fileName.data()), 8),
              std::string("DELT\0   ", 8));
    EXPECT_EQ(recs[3].flags, fontinst::kFlagItalic | fontinst::kFlagSansSerif);
    EXPECT_FALSE(s.exists("k/tmp.fnx"));

    for (const char* f : {"DELT.SFO", "EPSI.SFO"}) {
        std::string d = s.dump(f);
        EXPECT_TRUE(has(d, "layout \"ASCII set\"")) << d;
        EXPECT_TRUE(has(d, "char 1 id 66 width 500 at 5\n  ref 0\n")) << d;
        EXPECT_TRUE(has(d, "char 2 id 90 width 0")) << d;
    }
}

TEST(Outlinst, SymbolSetsAndStems)
{
    struct Case {
        const char* set;
        const char* typed;
        const char* list;
        const char* font;
    } cases[] = {
        {"roman8", "Delta", "OTHER.GCO|R|M|N|X|Other|710|Delt\r\n", "DELA.SFR"},
        {"GREEK", "X", "", "X000"},
        {"ascii", "AB", "O1.GCO|R|M|N|X|O1|710|AB00\r\nO2.GCO|R|M|N|X|O2|720|AD00\r\n", "AC00.SFO"},
    };
    for (const Case& c : cases) {
        Install s(c.list);
        (void)std::remove(s.path("gco/EPSILON.TDF").c_str());
        int rc =
            s.run("run", bin("outlinst") + " C:\\\\gco " + c.set + " C:\\\\k", std::string(c.typed) + "\n");
        EXPECT_EQ(rc, 1) << s.err;
        EXPECT_TRUE(s.exists(std::string("k/") + c.font)) << c.font << "\n" << s.out;
        EXPECT_TRUE(has(s.dump(c.font), "char 0 id 65 width 600")) << c.font;
    }
}

TEST(Outlinst, UsageCatalogueSearchAndStops)
{
    Install s;
    EXPECT_EQ(s.run("run", bin("outlinst") + " '?'"), 1);
    EXPECT_TRUE(
        has(s.out, "Usage : OUTLINST gcodir,symbolsetname,sfodir\n        symbolset = ASCII or ROMAN8\n"));

    // No sfodir: the catalogue is found in the current tree (here a subfolder of run).
    s.put("run/deep/k2/fonts.fnx", s.get("k/fonts.fnx"));
    s.put("run/deep/k2/OUTLINST.DAT", s.get("k/OUTLINST.DAT"));
    EXPECT_EQ(s.run("run", bin("outlinst") + " 'C:\\gco,ascii'", "Delta\n"), 1);
    EXPECT_TRUE(s.exists("run/deep/k2/DELT.SFO")) << s.out;

    struct Stop {
        const char* args;
        const char* message;
    } stops[] = {
        {"'C:\\gco,nosuch,C:\\k'", "Symbolsetfile \"ssnosuch.fnx\" does not exist\n"},
        {"'C:\\gco,ascii,C:\\none'", "Directory \"C:\\none\\\" for *.sfo files does not exist\n"},
        {"'C:\\gco,ascii,C:\\run'", "Cannot find Fonts.fnx in C:\\run\\ directory\n"},
        {"'C:\\empty,ascii,C:\\k'", "No *.tdf files in C:\\empty\\ directory\nC:\\empty\\*.tdf file is not "
                                    "found, installation aborted\n"},
    };
    std::filesystem::create_directories(s.path("empty"));
    for (const Stop& st : stops) {
        EXPECT_EQ(s.run("run", bin("outlinst") + " " + st.args), 1);
        EXPECT_TRUE(has(s.out, st.message)) << st.message << "\n" << s.out;
        EXPECT_FALSE(s.exists("run/001XYZ"));
    }
}

TEST(Outlinst, JobFileThatCannotBeOpenedEndsWithStatusTwo)
{
    Install s;
    int rc =
        s.run("run", bin("outlinst") + " 'C:\\gco,ascii,C:\\k'", "Delta\n", "KARSEL_FAULT=open:1@001XYZ");
    EXPECT_EQ(rc, 2);
    EXPECT_TRUE(has(s.get("run/ERROR.LOG"), "FATAL ERROR (100): *** Cannot open job file \"001xyz\""))
        << s.out;
    EXPECT_TRUE(has(s.err, "*** OutlInstall aborted")) << s.err;
}

// A floppy run: A: is mapped to the folder "floppy" of the scratch root ($S in the steps). The
// steps wait for the program's prompts in its output before they answer or swap diskettes.
int feedFloppy(Install& s, const std::string& args, const std::string& steps)
{
    std::string out = s.path(".out");
    s.put("feed.sh", "S='" + s.path("") + "'\nwait_for() { for i in $(seq 1 400); do [ \"$(grep -c \"$1\" '" +
                         out + "')\" -ge \"$2\" ] && return 0; sleep 0.05; done; exit 1; }\n" + steps);
    std::string line = "cd '" + s.path("run") + "' && bash '" + s.path("feed.sh") +
                       "' | env KARSEL_DRIVE_C='" + s.path("") + "' KARSEL_DRIVE_A='" + s.path("floppy") +
                       "' " + bin("outlinst") + " " + args + " > '" + out + "' 2> '" + s.path(".err") + "'";
    int rc = std::system(line.c_str());
    s.out = s.get(".out");
    s.err = s.get(".err");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void makeDisk(Install& s, const std::string& disk, std::initializer_list<const char*> files)
{
    std::filesystem::create_directories(s.path(disk));
    for (const char* f : files)
        std::filesystem::copy_file(s.path(std::string("gco/") + f), s.path(disk + "/" + f));
}

// The A: folder appears only after the first prompt; a second diskette follows.
TEST(Outlinst, FloppyDisketteAfterDiskette)
{
    Install s("");
    makeDisk(s, "disk1", {"DELTA.GCO", "DELTA.TDF"});
    makeDisk(s, "disk2", {"EPSILON.GCO", "EPSILON.TDF"});
    int rc = feedFloppy(s, "", R"(
wait_for 'Insert Glyphora Typeloom Typeface diskette into drive A' 1
mv "${S}disk1" "${S}floppy"; printf x
wait_for 'Please type font name' 1; printf 'Delta\n'
wait_for 'More Glyphora diskettes ? (Y,N)' 1; printf Y
wait_for 'Change diskette in drive A' 1
mv "${S}floppy" "${S}disk1"; mv "${S}disk2" "${S}floppy"; printf x
wait_for 'Please type font name' 2; printf 'Eps\n'
wait_for 'More Glyphora diskettes ? (Y,N)' 2; printf N
)");
    EXPECT_EQ(rc, 1) << s.out;
    EXPECT_TRUE(has(s.out, "Insert Glyphora Typeloom Typeface diskette into drive A\n"
                           "Press any key to continue or ESC to abort\n"))
        << s.out;
    EXPECT_TRUE(
        has(s.out, "Change diskette in drive A\nPress any key to continue or ESC to abort installation)\n"))
        << s.out;
    // No sfodir: the catalogue is found from the roots, under its listed name.
    EXPECT_TRUE(has(s.out, "'C:\\K\\Delt.sfo'")) << s.out;
    EXPECT_TRUE(has(s.out, "'C:\\K\\Eps0.sfo'")) << s.out;
    EXPECT_EQ(catalogue(s, "k/fonts.fnx").size(), 6u);
    EXPECT_TRUE(has(s.dump("EPS0.SFO"), "char 0 id 65 width 600"));
}

// The font dialogue: the diskette is taken out while the job runs ("Gimme a break"), and when
// it comes back the font is not on it ("Put disk 2 of 2").
TEST(Outlinst, FloppyFontDialogue)
{
    Install s("");
    makeDisk(s, "floppy", {"DELTA.TDF"});
    int rc = feedFloppy(s, "'a:,ascii,C:\\k'", R"(
wait_for 'Please type font name' 1; mv "${S}floppy" "${S}out"; printf 'Delta\n'
wait_for 'Gimme a break, close the door and press any key' 1; mv "${S}out" "${S}floppy"; printf x
wait_for 'Put disk 2 of 2 into drive A' 1; cp "${S}gco/DELTA.GCO" "${S}floppy/"; printf x
wait_for 'More Glyphora diskettes ? (Y,N)' 1; printf N
)");
    EXPECT_EQ(rc, 1) << s.out;
    EXPECT_TRUE(
        has(s.out, "Put disk 2 of 2 into drive A\nPress any key to continue or ESC to abort installation)\n"))
        << s.out;
    EXPECT_TRUE(has(s.out, "'C:\\k\\Delt.sfo'")) << s.out;
    EXPECT_TRUE(has(s.dump("DELT.SFO"), "char 0 id 65 width 600"));
}

// A diskette without description files is asked for once more; Esc at a prompt ends the run.
TEST(Outlinst, FloppyPromptsAndEsc)
{
    Install s("");
    makeDisk(s, "floppy", {});
    int rc = feedFloppy(s, "'a:,ascii,C:\\k'", R"(
wait_for 'Put disk 1 of 2 into drive A' 1; cp "${S}gco/DELTA.GCO" "${S}gco/DELTA.TDF" "${S}floppy/"; printf x
wait_for 'Please type font name' 1; printf 'Delta\n'
wait_for 'More Glyphora diskettes ? (Y,N)' 1; printf n
)");
    EXPECT_EQ(rc, 1) << s.out;
    EXPECT_TRUE(has(s.out, "No *.tdf files in a:\\ directory\nPut disk 1 of 2 into drive A\n")) << s.out;
    EXPECT_TRUE(s.exists("k/DELT.SFO")) << s.out;

    Install esc("");
    rc = feedFloppy(esc, "'a:,ascii,C:\\k'", "wait_for 'Insert Glyphora' 1; printf '\\033'\n");
    EXPECT_EQ(rc, 1) << esc.out;
    EXPECT_FALSE(has(esc.out, "Making Subset Fonts")) << esc.out;
    EXPECT_FALSE(esc.exists("run/001XYZ"));
    EXPECT_TRUE(esc.err.empty()) << esc.err;
}

} // namespace
} // namespace karsel::outline::e2e
