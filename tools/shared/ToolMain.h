// The command-line edge that the fixture tools and inspectors share: the usage and version
// answers, usage errors, failure messages, the check of standard output at the end, and the
// input files named on the command line (host paths).
#pragma once

#include "base/Bytes.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::tool {

// An option a tool takes; one that takes a value takes the next word.
struct Option {
    std::string_view name;
    bool takesValue = false;
};

// The tool's frame: "--help" or "-h" anywhere on the command line shows `usage` on standard
// output, "--version" the tool's name and the version (status 0). A word that begins with "-"
// (other than "-" alone) and is none of `options`, nor an option's value, is a usage error.
// Otherwise `body` runs; the status it returns is the tool's, made a failure when standard
// output could not be written.
[[nodiscard]] int run(int argc, char** argv, std::string_view name, std::string_view usage,
                      int (*body)(int argc, char** argv), std::initializer_list<Option> options = {});

// A command line the tool cannot take: the usage on standard error; the status 2.
[[nodiscard]] int usageError();

// The tool's name, a colon and `message` (non-printing bytes escaped) on standard error; the
// status 1.
[[nodiscard]] int fail(std::string_view message);

// `text` with every byte that would not print as itself on a terminal (control bytes, DEL and
// bytes above 0x7E) shown as \xNN, so that a message quoting the input cannot move the cursor,
// change colours or reach the terminal as a half character. Line ends (LF, CR LF)
// stay where `keepLineEnds` (a text of several whole lines).
[[nodiscard]] std::string printable(std::string_view text, bool keepLineEnds = false);

// The whole input file; "-" is standard input where `dashIsInput`. Nothing when it cannot be read.
[[nodiscard]] std::optional<Bytes> readInput(std::string_view path, bool dashIsInput = false);

} // namespace karsel::tool
