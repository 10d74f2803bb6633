// mkmenu: builds a seed menu file from its readable description.
#include <iostream>
#include <string_view>

#include "platform/HostFiles.h"
#include "tools/mkmenu/MenuDescription.h"
#include "tools/mkmenu/SeedDump.h"
#include "tools/mkmenu/SeedImage.h"
#include "tools/shared/ToolMain.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mkmenu DESCRIPTION OUTPUT\n"
    "       mkmenu --dump MENUFILE\n"
    "Builds a seed menu file (.MU) from a text description: base menus, trees, picks,\n"
    "sentences, global defaults, character table and further resources. The description\n"
    "format is in docs/menu-file.md. DESCRIPTION may be - for standard input.\n"
    "--dump lists the menu structures of a menu file: header, tree entries, sentence\n"
    "table, every menu and pick with its strings.\n";

} // namespace

int main(int argc, char** argv)
{
    using namespace karsel;
    using namespace karsel::mkmenu;
    if (const std::optional<int> status = tool::checkUsage(argc, argv, 3, kUsage)) return *status;
    if (std::string_view(argv[1]) == "--dump") {
        const std::optional<Bytes> bytes = tool::readInput(argv[2], true);
        if (!bytes) {
            std::cerr << "mkmenu: cannot read " << argv[2] << "\n";
            return 1;
        }
        const std::optional<std::string> listing = dumpSeed(*bytes);
        if (!listing) {
            std::cerr << "mkmenu: " << argv[2] << ": not a menu file with header and global defaults\n";
            return 1;
        }
        std::cout << *listing;
        return 0;
    }
    const std::optional<Bytes> text = tool::readInput(argv[1], true);
    if (!text) {
        std::cerr << "mkmenu: cannot read " << argv[1] << "\n";
        return 1;
    }
    const ParseResult parsed = parseDescription(asText(*text));
    if (!parsed.description) {
        std::cerr << "mkmenu: " << argv[1] << ": " << parsed.error << "\n";
        return 1;
    }
    std::string error;
    const std::optional<SeedImage> image = buildSeed(*parsed.description, error);
    if (!image) {
        std::cerr << "mkmenu: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    if (!host::writeFile(argv[2], image->file)) {
        std::cerr << "mkmenu: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
