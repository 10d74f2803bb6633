// mkpkg: builds typeface package disks and a host directory from a text description.
#include <string>

#include "platform/HostFiles.h"
#include "tools/mkpkg/PackageDescription.h"
#include "tools/shared/ToolMain.h"

namespace {

// Turns a typeface package description into folders of files under an output directory. The whole
// package is built in memory first, so a description that cannot be built leaves nothing on disk.
// The finished map of names to bytes is then written one file at a time, stopping at the first
// failure.
constexpr const char* kUsage =
    "usage: mkpkg DESCRIPTION OUTDIR\n"
    "Builds the disks of a typeface package as folders OUTDIR/disk1, OUTDIR/disk2, ..., the\n"
    "same files in one folder OUTDIR/merged (whose tfp.cfg serves every disk), and, when the\n"
    "description has a host block, a folder OUTDIR/host to install into (FONTS.FNX,\n"
    "SCALINST.DAT and the character-set files). The description language is described in\n"
    "docs/typeface-package.md; source fonts are written in mkskf's description language.\n";

int build(int argc, char** argv)
{
    using namespace karsel;
    if (argc != 3) return tool::usageError();
    const std::string description(argv[1]);
    const std::optional<Bytes> text = tool::readInput(description);
    if (!text) return tool::fail("cannot open " + description);
    const auto built = mkpkg::buildPackage(asText(*text));
    if (!built.ok)
        return tool::fail(description + (built.line > 0 ? ":" + std::to_string(built.line) : "") + ": " + built.error);
    const std::string root(argv[2]);
    for (const auto& [name, bytes] : built.files) {
        const std::string path = root + "/" + name;
        // The path holds at least the slash added above, so rfind finds one. OUTDIR/disk1/TFP.CFG
        // is cut to OUTDIR/disk1, a folder that has to exist before the file is written.
        if (!host::makeFolders(path.substr(0, path.rfind('/'))) || !host::writeFile(path, bytes))
            return tool::fail("cannot write " + path);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return karsel::tool::run(argc, argv, "mkpkg", kUsage, build); }
