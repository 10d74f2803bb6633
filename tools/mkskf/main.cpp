// mkskf: builds a scalable source font from a text description (a fixture maker).
#include "tools/mkskf/SkfDescription.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: mkskf DESCRIPTION OUTPUT\n"
    "Builds a scalable source font (SKF) from a text description, scrambled with the font's\n"
    "own access key. DESCRIPTION may be - for standard input. The description language is\n"
    "described in docs/scalable-font.md.\n";

} // namespace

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
    std::string text;
    if (std::string(argv[1]) == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "mkskf: cannot open " << argv[1] << "\n";
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const karsel::mkskf::BuildResult r = karsel::mkskf::buildFont(text);
    if (!r.ok) {
        std::cerr << "mkskf: " << argv[1];
        if (r.line > 0)
            std::cerr << ":" << r.line;
        std::cerr << ": " << r.error << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(r.font.data()), static_cast<std::streamsize>(r.font.size()));
    if (!out.flush()) {
        std::cerr << "mkskf: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
