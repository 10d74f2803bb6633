// mkpkg: builds typeface package disks and a host directory from a text description.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/mkpkg/PackageDescription.h"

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
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "mkpkg: cannot open " << argv[1] << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto built = karsel::mkpkg::buildPackage(text);
    if (!built.ok) {
        std::cerr << "mkpkg: " << argv[1];
        if (built.line > 0) std::cerr << ":" << built.line;
        std::cerr << ": " << built.error << "\n";
        return 1;
    }
    const std::filesystem::path root(argv[2]);
    for (const auto& [name, bytes] : built.files) {
        const auto path = root / name;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << "mkpkg: cannot write " << path.string() << "\n";
            return 1;
        }
    }
    return 0;
}
