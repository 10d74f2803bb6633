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

// The description language is documented in docs/scalable-font.md.
[[nodiscard]] BuildResult buildFont(std::string_view description);

} // namespace karsel::mkskf
