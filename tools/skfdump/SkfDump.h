// The scalable font inspector: a stable text view of a font's header, directory, characters,
// constraints and pairs, and the consistency check. Used by skfdump, the tests and the demo.
#pragma once

#include "base/Bytes.h"

#include <span>
#include <string>

namespace karsel::skfdump {

struct DumpResult {
    std::string text;
    bool consistent = false;
    std::string fault; // what the check found, empty when consistent
};

// Shows the whole font (checkOnly: only the check line). The last line is "check ok" or
// "check failed at OFFSET: WHAT".
[[nodiscard]] DumpResult dumpFont(std::span<const Byte> font, bool checkOnly = false);

} // namespace karsel::skfdump
