// The command-line edge that the fixture tools and inspectors share: the usage answer, and the
// input and output files named on the command line (host paths).
#pragma once

#include "base/Bytes.h"

#include <optional>
#include <span>
#include <string_view>

namespace karsel::tool {

// "--help" as the only argument shows the usage on standard output (status 0); a command line
// of other than `words` words (the program name counts) shows it on standard error (status 2).
// Nothing when the command line has the wanted length and is no request for help.
[[nodiscard]] std::optional<int> checkUsage(int argc, char** argv, int words, std::string_view usage);

// The whole input file; "-" is standard input where `dashIsInput`. Nothing when it cannot be read.
[[nodiscard]] std::optional<Bytes> readInput(std::string_view path, bool dashIsInput = false);

} // namespace karsel::tool
