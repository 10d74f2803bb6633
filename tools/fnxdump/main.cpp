// fnxdump: prints a font catalogue (FONTS.FNX) record by record, for tests and the demo; a file
// that cannot be a catalogue is refused unless --any-kind is given.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "fontinst/shared/FontCatalogue.h"
#include "tools/fnxdump/CatalogueCheck.h"
#include "tools/shared/ToolMain.h"

namespace {

// Loads one catalogue file and lists it as text: a count line, one line a record and, when bytes
// are left over, a stray line. dump checks the arguments, reads the file and has it parsed, then
// asks refusal whether the contents can be a catalogue; the listing starts only after these steps
// pass. main gives the usage text, dump and the option table to the shared tool runner.
constexpr std::string_view kUsage =
    "usage: fnxdump [--any-kind] FONTS.FNX\n"
    "Prints the record count and every catalogue record: kind, font number, flags, name and\n"
    "the 8-byte file name (a NUL shows as \\0). A file that cannot be a font catalogue (too\n"
    "short or too large, a name longer than its field, control bytes in a name or a file\n"
    "name) is refused with exit status 1; --any-kind lists it anyway.\n";

std::string fileName(const std::array<karsel::Byte, 8>& f)
{
    // All eight bytes are shown, padding included, so a three-letter stem ends in five \0 marks.
    // Bytes outside printable ASCII become two hex digits, as in \x9c for 0x9C.
    std::string s;
    for (const karsel::Byte b : f) {
        if (b == 0) s += "\\0";
        else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            s += hex;
        } else s += static_cast<char>(b);
    }
    return s;
}

int dump(int argc, char** argv)
{
    using namespace karsel;
    const bool anyKind = argc == 3 && std::string_view(argv[1]) == "--any-kind";
    // The path is the last argument, so argc must be 2, or 3 when the first argument is
    // --any-kind. Three words with another first option end in the usage error.
    if (argc != 2 + (anyKind ? 1 : 0)) return tool::usageError();
    const std::string path = argv[argc - 1];
    const std::optional<Bytes> bytes = tool::readInput(path);
    if (!bytes) return tool::fail("cannot open " + path);
    const auto view = fontinst::readCatalogue(*bytes);
    // This test does not look at anyKind, so a file too short to parse fails even with the option.
    if (!view.ok) return tool::fail(path + ": shorter than a catalogue header");
    if (const std::optional<std::string> why = fnxdump::refusal(*bytes); why && !anyKind)
        return tool::fail(path + " is not a font catalogue: " + *why + " (--any-kind lists it anyway)");
    std::cout << "count " << view.count << "\n";
    for (const auto& r : view.records) {
        char flags[8];
        std::snprintf(flags, sizeof flags, "0x%04x", r.flags);
        std::cout << "kind=" << r.kind << " number=" << r.number << " flags=" << flags << " name=\""
                  << tool::printable(r.name) << "\" file=\"" << fileName(r.fileName) << "\"\n";
    }
    if (view.strayBytes) std::cout << "stray " << view.strayBytes << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return karsel::tool::run(argc, argv, "fnxdump", kUsage, dump, {{"--any-kind"}}); }
