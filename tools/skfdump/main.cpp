// skfdump: shows a scalable font and checks its consistency; exit status 1 when it is not.
#include "tools/skfdump/SkfDump.h"

#include <fstream>
#include <iostream>
#include <iterator>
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "skfdump: cannot open " << path << "\n";
        return 1;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const karsel::Byte*>(data.data());
    const karsel::skfdump::DumpResult r = karsel::skfdump::dumpFont({bytes, data.size()}, checkOnly);
    std::cout << r.text;
    return r.consistent ? 0 : 1;
}
