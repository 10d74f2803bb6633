// NewMUKS argument handling: name normalisation and the mode that the words select.
#include "menutool/NewMUKS.h"

#include <gtest/gtest.h>

namespace karsel::menutool {
namespace {

using common::String;

TEST(NewMUKS, NormaliseNameTable)
{
    struct Case {
        const char* typed;
        const char* defaultExtension;
        const char* normalised;
    };
    // NormaliseName strips in a loop but remembers only the first extension it removes, the last
    // one typed: spec.txt.bak loses .bak, then .txt, and gets .bak back. A default extension takes
    // the place of the remembered one. The check for "?" comes after the stripping, which is why
    // "?.x" ends as "?".
    const Case cases[] = {
        {"nosuch", ".MU", "nosuch.MU"},
        {"menu.dat", ".MU", "menu.MU"},
        {"a.b.c", ".MU", "a.MU"},
        {"spec.txt.bak", "", "spec.bak"},
        {"a.b.txt", "", "a.txt"},
        {"spec", "", "spec"},
        {"", ".MU", ""},
        {"?", ".MU", "?"},
        {"?", "", "?"},
        {"?.x", ".MU", "?"},
        {"/home/a.b/seed", ".MU", "/home/a.b/seed.MU"},  // folders keep their dots
        {"C:\\DIR.X\\Seed.mu", ".MU", "C:\\DIR.X\\Seed.MU"},
        {"x.verylongextension", "", "x.verylongex"},  // a remembered extension keeps 10 characters
        {"Karsel.Mu", ".MU", "Karsel.MU"},
    };
    for (const Case& c : cases) {
        String name(c.typed, kNameCapacity);
        NormaliseName(name, c.defaultExtension);
        EXPECT_EQ(name, c.normalised) << c.typed;
    }
    // All 64 places are taken and there is no dot to strip, so .MU finds no room.
    String full(std::string(64, 'n'), kNameCapacity);
    NormaliseName(full, ".MU");
    EXPECT_EQ(full.length(), 64u);  // cut at the capacity, like every string
}

TEST(NewMUKS, ModeDecisionTable)
{
    struct Case {
        const char* tail;
        NewMuksMode mode;
        const char* seed;
        const char* spec;
        const char* newMenu;
        const char* savedSpec;
    };
    // A missing third word turns the second into the output file: TakeArguments moves spec to
    // savedSpec and clears it, which selects write mode. A third word "?" is cleared instead while
    // spec stays, which gives check mode. Words after the third are not read.
    const Case cases[] = {
        {"", NewMuksMode::write, "", "", "", ""},
        {"karsel.mu", NewMuksMode::write, "karsel.MU", "", "", ""},
        {"karsel.mu muspec.txt", NewMuksMode::write, "karsel.MU", "", "", "muspec.txt"},
        {"karsel.mu  muspec.txt  custom.mu", NewMuksMode::build, "karsel.MU", "muspec.txt", "custom.MU", ""},
        {"karsel.mu muspec.txt ?", NewMuksMode::check, "karsel.MU", "muspec.txt", "", ""},
        {"karsel.mu ? custom", NewMuksMode::build, "karsel.MU", "?", "custom.MU", ""},  // "?" second is a name
        {"karsel.mu ?", NewMuksMode::write, "karsel.MU", "", "", "?"},
        {"k s n extra words", NewMuksMode::build, "k.MU", "s", "n.MU", ""},
    };
    for (const Case& c : cases) {
        common::CommandTail tail;
        tail.CaptureText(c.tail);
        const NewMuksArgs a = TakeArguments(tail);
        EXPECT_EQ(a.mode, c.mode) << c.tail;
        EXPECT_EQ(a.seed, c.seed) << c.tail;
        EXPECT_EQ(a.spec, c.spec) << c.tail;
        EXPECT_EQ(a.newMenu, c.newMenu) << c.tail;
        EXPECT_EQ(a.savedSpec, c.savedSpec) << c.tail;
    }
    // TakeArguments itself cuts without a message; RunNewMuks calls RefuseCutName on the full tail
    // first and stops there when a name is refused.
    common::CommandTail longWord;
    longWord.CaptureText(std::string(80, 'w'));
    EXPECT_EQ(TakeArguments(longWord).seed.length(), 64u);  // a word is cut to 64 before normalising
}

}  // namespace
}  // namespace karsel::menutool
