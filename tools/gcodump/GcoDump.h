// The readable listing of an outline font that gcodump prints: sections, header fields,
// kerning, the directory and each character's program as items.
#pragma once

#include "fontinst/outline/OutlineFont.h"

#include <string>
#include <vector>

namespace karsel::outline {

struct DumpOptions {
    bool header = true;
    bool programs = true;
    std::vector<int> only; // directory positions to disassemble; empty = all
};

// The listing of a loaded font; `file` is the file as it stands (for the section lines).
[[nodiscard]] std::string dumpFont(const OutlineFont& font, std::span<const Byte> file,
                                   const DumpOptions& options);
// One character's program as item lines (two spaces in front of each).
[[nodiscard]] std::string dumpProgram(const OutlineFont& font, std::size_t position);

} // namespace karsel::outline
