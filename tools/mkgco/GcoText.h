// The readable description of a compressed outline font that mkgco builds fonts from: header
// fields, kerning, subroutines and characters with their drawing items and plaid zones.
#pragma once

#include "fontinst/outline/OutlineFont.h"

#include <string>
#include <string_view>

namespace karsel::outline {

struct GcoTextResult {
    std::optional<OutlineFont> font; // laid out, ready to save
    std::string error;               // "line N: ..." when the text is wrong
};

// Builds a font from its description (the syntax is listed in mkgco's --help).
[[nodiscard]] GcoTextResult parseGcoText(std::string_view text);

// The description language, as mkgco --help shows it.
[[nodiscard]] std::string_view gcoTextSyntax();

} // namespace karsel::outline
