// Builds a scalable source font from a readable text description, scrambled with the font's
// own access key. Used by the mkskf tool, the tests and the demo.
#pragma once

#include "base/Bytes.h"

#include <string>
#include <string_view>

namespace karsel::mkskf {

struct BuildResult {
    bool ok = false;
    int line = 0;      // line of the description at fault
    std::string error; // what is wrong there
    Bytes font;
};

// Builds the font that `description` describes; on failure `ok` is false and `line` and `error`
// say where and what. The language: one statement per line, `#` starts a comment, numbers
// decimal or 0x hex, byte strings hex digits. Header statements (first, header-size,
// private-size, units-per-em, metric-resolution, min-char-buffer, layout-count, total,
// directory 2|3, format-id, date, layout-name, header-byte, header-text), constraint entries
// (xconstraint, yconstraint), tracks, the pair block (pairs, then pair lines), and characters
// in rising index order (char for a simple one, compound followed by its component lines).
[[nodiscard]] BuildResult buildFont(std::string_view description);

} // namespace karsel::mkskf
