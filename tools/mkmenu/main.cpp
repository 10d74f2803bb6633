// mkmenu: builds a seed menu file from its readable description.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/mkmenu/MenuDescription.h"
#include "tools/mkmenu/SeedDump.h"
#include "tools/mkmenu/SeedImage.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mkmenu DESCRIPTION OUTPUT\n"
    "       mkmenu --dump MENUFILE\n"
    "Builds a seed menu file (.MU) from a text description: base menus, trees, picks,\n"
    "sentences, global defaults, character table and further resources. The description\n"
    "format is in docs/menu-file.md. DESCRIPTION may be - for standard input.\n"
    "--dump lists the menu structures of a menu file: header, tree entries, sentence\n"
    "table, every menu and pick with its strings.\n";

bool readAll(const std::string& path, std::string& text)
{
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace karsel::mkmenu;
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--dump") {
        std::string bytes;
        if (!readAll(argv[2], bytes)) {
            std::cerr << "mkmenu: cannot read " << argv[2] << "\n";
            return 1;
        }
        const std::optional<std::string> listing = dumpSeed(
            std::span<const karsel::Byte>(reinterpret_cast<const karsel::Byte*>(bytes.data()), bytes.size()));
        if (!listing) {
            std::cerr << "mkmenu: " << argv[2] << ": not a menu file with header and global defaults\n";
            return 1;
        }
        std::cout << *listing;
        return 0;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::string text;
    if (!readAll(argv[1], text)) {
        std::cerr << "mkmenu: cannot read " << argv[1] << "\n";
        return 1;
    }
    const ParseResult parsed = parseDescription(text);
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
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image->file.data()),
              static_cast<std::streamsize>(image->file.size()));
    out.close();
    if (!out) {
        std::cerr << "mkmenu: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
