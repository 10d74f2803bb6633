// skfdump: shows a scalable font and checks its consistency; exit status 1 when it is not.
#include "tools/skfdump/SkfDump.h"

#include "tools/shared/ToolMain.h"

#include <iostream>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: skfdump [--check] FONT\n"
    "Shows a scalable font (SKF, SKO, SKR): header, private header, directory, characters,\n"
    "constraints, tracks and pairs, then checks its consistency. --check shows only the check.\n"
    "Exit status: 0 consistent, 1 inconsistent or unreadable, 2 wrong usage.\n";

} // namespace

int main(int argc, char** argv)
{
    bool checkOnly = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--check")
            checkOnly = true;
        else if (path.empty())
            path = a;
        else
            path.clear(), i = argc;
    }
    if (path.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::optional<karsel::Bytes> font = karsel::tool::readInput(path);
    if (!font) {
        std::cerr << "skfdump: cannot open " << path << "\n";
        return 1;
    }
    const karsel::skfdump::DumpResult r = karsel::skfdump::dumpFont(*font, checkOnly);
    std::cout << r.text;
    return r.consistent ? 0 : 1;
}
