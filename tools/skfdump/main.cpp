// skfdump: shows a scalable font and checks its consistency; exit status 1 when it is not.
#include "tools/skfdump/SkfDump.h"

#include "tools/shared/ToolMain.h"

#include <iostream>
#include <string>

namespace {

// Takes one font path and an optional --check, writes the dump to standard output and turns the
// verdict into the exit status; main gives the shared tool frame the usage text and the option
// list, and the frame calls dump once the option words are accepted.
constexpr const char* kUsage =
    "usage: skfdump [--check] FONT\n"
    "Shows a scalable font (SKF, SKO, SKR): header, private header, directory, characters,\n"
    "constraints, tracks and pairs, then checks its consistency. --check shows only the check.\n"
    "Exit status: 0 consistent, 1 inconsistent or unreadable, 2 wrong usage.\n";

int dump(int argc, char** argv)
{
    bool checkOnly = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--check")
            checkOnly = true;
        else if (path.empty())
            path = a;
        else
            path.clear(), i = argc;
    }
    // A missing path and a second path both end here: on a second one the loop clears path and
    // stops.
    if (path.empty()) return karsel::tool::usageError();
    const std::optional<karsel::Bytes> font = karsel::tool::readInput(path);
    if (!font) return karsel::tool::fail("cannot open " + path);
    const karsel::skfdump::DumpResult r = karsel::skfdump::dumpFont(*font, checkOnly);
    std::cout << r.text;
    return r.consistent ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) { return karsel::tool::run(argc, argv, "skfdump", kUsage, dump, {{"--check"}}); }
