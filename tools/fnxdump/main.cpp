// fnxdump: prints a font catalogue (FONTS.FNX) record by record, for tests and the demo.
#include <cstdio>
#include <iostream>
#include <string>

#include "fontinst/shared/FontCatalogue.h"
#include "tools/shared/ToolMain.h"

namespace {

constexpr const char* kUsage =
    "usage: fnxdump FONTS.FNX\n"
    "Prints the record count and every catalogue record: kind, font number, flags, name and\n"
    "the 8-byte file name (a NUL shows as \\0).\n";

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

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = karsel::tool::checkUsage(argc, argv, 2, kUsage)) return *status;
    const std::optional<karsel::Bytes> bytes = karsel::tool::readInput(argv[1]);
    if (!bytes) {
        std::cerr << "fnxdump: cannot open " << argv[1] << "\n";
        return 1;
    }
    const auto view = karsel::fontinst::readCatalogue(*bytes);
    if (!view.ok) {
        std::cerr << "fnxdump: " << argv[1] << ": shorter than a catalogue header\n";
        return 1;
    }
    std::cout << "count " << view.count << "\n";
    for (const auto& r : view.records) {
        char flags[8];
        std::snprintf(flags, sizeof flags, "0x%04x", r.flags);
        std::cout << "kind=" << r.kind << " number=" << r.number << " flags=" << flags << " name=\"" << r.name
                  << "\" file=\"" << fileName(r.fileName) << "\"\n";
    }
    if (view.strayBytes) std::cout << "stray " << view.strayBytes << "\n";
    return 0;
}
