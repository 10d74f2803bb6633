// mkmenu: builds a seed menu file from its readable description.
#include <iostream>
#include <string_view>

#include "platform/HostFiles.h"
#include "tools/mkmenu/MenuDescription.h"
#include "tools/mkmenu/SeedDump.h"
#include "tools/mkmenu/SeedImage.h"
#include "tools/shared/ToolMain.h"

namespace {

// Maps the command line to one of two jobs: building a seed file from a description, or listing
// the menu structures of an existing file. main hands over to the shared tool runner, which gets
// `build` as the worker. A description passes through the parser and the layout before anything is
// written.
constexpr std::string_view kUsage =
    "usage: mkmenu DESCRIPTION OUTPUT\n"
    "       mkmenu --dump MENUFILE\n"
    "Builds a seed menu file (.MU) from a text description: base menus, trees, picks,\n"
    "sentences, global defaults, character table and further resources. The description\n"
    "format is in docs/menu-file.md. DESCRIPTION may be - for standard input.\n"
    "--dump lists the menu structures of a menu file: header, tree entries, sentence\n"
    "table, every menu and pick with its strings.\n";

// Both forms have exactly two arguments, so one count check serves them.
int build(int argc, char** argv)
{
    using namespace karsel;
    using namespace karsel::mkmenu;
    if (argc != 3) return tool::usageError();
    const std::string first = argv[1], second = argv[2];
    if (first == "--dump") {
        const std::optional<Bytes> bytes = tool::readInput(second, true);
        if (!bytes) return tool::fail("cannot read " + second);
        const std::optional<std::string> listing = dumpSeed(*bytes);
        if (!listing) return tool::fail(second + ": not a menu file with header and global defaults");
        std::cout << *listing;
        return 0;
    }
    const std::optional<Bytes> text = tool::readInput(first, true);
    if (!text) return tool::fail("cannot read " + first);
    const ParseResult parsed = parseDescription(asText(*text));
    if (!parsed.description) return tool::fail(first + ": " + parsed.error);
    std::string error;
    const std::optional<SeedImage> image = buildSeed(*parsed.description, error);
    if (!image) return tool::fail(first + ": " + error);
    // Reached only with a complete image, so a faulty description leaves an existing output file
    // untouched.
    if (!host::writeFile(second, image->file)) return tool::fail("cannot write " + second);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return karsel::tool::run(argc, argv, "mkmenu", kUsage, build, {{"--dump"}}); }
