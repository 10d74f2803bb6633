// mkskf: builds a scalable source font from a text description (a fixture maker).
#include "tools/mkskf/SkfDescription.h"

#include "platform/HostFiles.h"
#include "tools/shared/ToolMain.h"

#include <string>

namespace {

// Turns a text description into a font file. The whole description is read into memory and built
// there, and the output is opened for writing only after the build succeeds, so a failed build
// leaves the output path untouched.
constexpr const char* kUsage =
    "usage: mkskf DESCRIPTION OUTPUT\n"
    "Builds a scalable source font (SKF) from a text description, scrambled with the font's\n"
    "own access key. DESCRIPTION may be - for standard input. The description language is\n"
    "described in docs/scalable-font.md.\n";

int build(int argc, char** argv)
{
    using namespace karsel;
    if (argc != 3) return tool::usageError();
    const std::string description(argv[1]);
    const std::optional<Bytes> text = tool::readInput(description, true);
    if (!text) return tool::fail("cannot open " + description);
    const mkskf::BuildResult r = mkskf::buildFont(asText(*text));
    if (!r.ok) return tool::fail(description + (r.line > 0 ? ":" + std::to_string(r.line) : "") + ": " + r.error);
    if (!host::writeFile(argv[2], r.font)) return tool::fail("cannot write " + std::string(argv[2]));
    return 0;
}

} // namespace

int main(int argc, char** argv) { return karsel::tool::run(argc, argv, "mkskf", kUsage, build); }
