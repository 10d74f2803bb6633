// fnxdump: prints a font catalogue (FONTS.FNX) record by record, for tests and the demo; a file
// that cannot be a catalogue is refused unless --any-kind is given.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "fontinst/shared/FontCatalogue.h"
#include "tools/shared/ToolMain.h"

namespace {

constexpr std::string_view kUsage =
    "usage: fnxdump [--any-kind] FONTS.FNX\n"
    "Prints the record count and every catalogue record: kind, font number, flags, name and\n"
    "the 8-byte file name (a NUL shows as \\0). A file that cannot be a font catalogue (too\n"
    "short or too large, a name longer than its field, control bytes in a name or a file\n"
    "name) is refused with exit status 1; --any-kind lists it anyway.\n";

constexpr std::size_t kNameField = 17;  // the stored name's bytes in a record

std::string fileName(const std::array<karsel::Byte, 8>& f)
{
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

// A file stem byte that no installer or host writes: a control byte other than the NUL
// padding, DEL, or a character that cannot stand in a DOS file name.
bool foreignStemByte(karsel::Byte b)
{
    return (b != 0 && b < 0x20) || b == 0x7F ||
           std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(b)) != std::string_view::npos;
}

// Why the file cannot be a font catalogue, or nothing when it can be one. The host's header is
// opaque and the count is not recomputed by the installers, so only the records are judged.
std::optional<std::string> refusal(std::size_t size, const karsel::fontinst::CatalogueView& view)
{
    using namespace karsel::fontinst;
    if (!view.ok) return "shorter than the " + std::to_string(kCatalogueRecordsAt) + "-byte header and count";
    if (size > kCatalogueMaxSize) return std::to_string(size) + " bytes are more than a catalogue can hold";
    for (std::size_t i = 0; i < view.records.size(); ++i) {
        const CatalogueRecord& r = view.records[i];
        const std::string which = "record " + std::to_string(i + 1) + " ";
        if (r.nameLength > kNameField)
            return which + "has a name length of " + std::to_string(r.nameLength) + " (at most 17)";
        for (const char c : r.name)
            if (c != 0 && static_cast<unsigned char>(c) < 0x20) return which + "has a control byte in its name";
        for (const karsel::Byte b : r.fileName)
            if (foreignStemByte(b)) return which + "has a file name byte that no file name holds";
    }
    return std::nullopt;
}

int dump(int argc, char** argv)
{
    using namespace karsel;
    const bool anyKind = argc == 3 && std::string_view(argv[1]) == "--any-kind";
    if (argc != 2 + (anyKind ? 1 : 0)) return tool::usageError();
    const std::string path = argv[argc - 1];
    const std::optional<Bytes> bytes = tool::readInput(path);
    if (!bytes) return tool::fail("cannot open " + path);
    const auto view = fontinst::readCatalogue(*bytes);
    if (!view.ok) return tool::fail(path + ": shorter than a catalogue header");
    if (const std::optional<std::string> why = refusal(bytes->size(), view); why && !anyKind)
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

int main(int argc, char** argv) { return karsel::tool::run(argc, argv, "fnxdump", kUsage, dump); }
