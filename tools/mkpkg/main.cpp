// mkpkg: builds typeface package disks and a host directory from a text description.
#include <iostream>
#include <string>

#include "platform/HostFiles.h"
#include "tools/mkpkg/PackageDescription.h"
#include "tools/shared/ToolMain.h"

namespace {

constexpr const char* kUsage =
    "usage: mkpkg DESCRIPTION OUTDIR\n"
    "Builds the disks of a typeface package as folders OUTDIR/disk1, OUTDIR/disk2, ..., the\n"
    "same files in one folder OUTDIR/merged (whose tfp.cfg serves every disk), and, when the\n"
    "description has a host block, a folder OUTDIR/host to install into (FONTS.FNX,\n"
    "SCALINST.DAT and the character-set files). The description language is described in\n"
    "docs/typeface-package.md; source fonts are written in mkskf's description language.\n";

}  // namespace

int main(int argc, char** argv)
{
    using namespace karsel;
    if (const std::optional<int> status = tool::checkUsage(argc, argv, 3, kUsage)) return *status;
    const std::optional<Bytes> text = tool::readInput(argv[1]);
    if (!text) {
        std::cerr << "mkpkg: cannot open " << argv[1] << "\n";
        return 1;
    }
    const auto built = mkpkg::buildPackage(asText(*text));
    if (!built.ok) {
        std::cerr << "mkpkg: " << argv[1];
        if (built.line > 0) std::cerr << ":" << built.line;
        std::cerr << ": " << built.error << "\n";
        return 1;
    }
    const std::string root(argv[2]);
    for (const auto& [name, bytes] : built.files) {
        const std::string path = root + "/" + name;
        if (!host::makeFolders(path.substr(0, path.rfind('/'))) || !host::writeFile(path, bytes)) {
            std::cerr << "mkpkg: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
