// mkskf: builds a scalable source font from a text description (a fixture maker).
#include "tools/mkskf/SkfDescription.h"

#include "platform/HostFiles.h"
#include "tools/shared/ToolMain.h"

#include <iostream>

namespace {

constexpr const char* kUsage =
    "usage: mkskf DESCRIPTION OUTPUT\n"
    "Builds a scalable source font (SKF) from a text description, scrambled with the font's\n"
    "own access key. DESCRIPTION may be - for standard input. The description language is\n"
    "described in docs/scalable-font.md.\n";

} // namespace

int main(int argc, char** argv)
{
    using namespace karsel;
    if (const std::optional<int> status = tool::checkUsage(argc, argv, 3, kUsage)) return *status;
    const std::optional<Bytes> text = tool::readInput(argv[1], true);
    if (!text) {
        std::cerr << "mkskf: cannot open " << argv[1] << "\n";
        return 1;
    }
    const mkskf::BuildResult r = mkskf::buildFont(asText(*text));
    if (!r.ok) {
        std::cerr << "mkskf: " << argv[1];
        if (r.line > 0)
            std::cerr << ":" << r.line;
        std::cerr << ": " << r.error << "\n";
        return 1;
    }
    if (!host::writeFile(argv[2], r.font)) {
        std::cerr << "mkskf: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
