// The subset font generator: runs a job file, one subset font per job, and calls the
// installer back after each font. File and console work go through a GeneratorHost.
#pragma once

#include "base/Bytes.h"
#include "fontinst/outline/ErrorLog.h"
#include "fontinst/outline/OutlineFont.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::outline {

// The prefix of made-up output names.
inline constexpr std::string_view kMadeUpPrefix = "tlm";
inline constexpr int kMinResolution = 500;
inline constexpr int kMaxResolution = 8640;
inline constexpr long kNoDigitJobBase = 1000000;

class GeneratorHost {
  public:
    virtual ~GeneratorHost() = default;
    // The whole job file or character-set file; nothing when it cannot be opened.
    [[nodiscard]] virtual std::optional<Bytes> readFile(std::string_view path) = 0;
    // Opens a job's font for reading; nothing when it cannot be had (the installer's host asks
    // for disks here and may end the program). The file stays the host's until closeFont.
    [[nodiscard]] virtual FontFile* openFont(std::string_view path) = 0;
    virtual void closeFont() = 0;
    [[nodiscard]] virtual bool exists(std::string_view path) = 0;
    // Stages a new output file (an old file of the name stays until commitOutput); nothing when
    // it cannot be created.
    [[nodiscard]] virtual FontFile* createOutput(std::string_view path) = 0;
    // Puts the written output in place of the old file, unless fontMade threw it away; false
    // when that fails (the old file then stays).
    [[nodiscard]] virtual bool commitOutput() = 0;
    // Ends the output; one that was not committed is thrown away.
    virtual void closeOutput() = 0;
    virtual void console(std::string_view text) = 0;
    // Today as the header's date text ("20 Dec 26") and the creation time field.
    [[nodiscard]] virtual std::string dateText() = 0;
    [[nodiscard]] virtual std::uint32_t creationTime() = 0;
    // Called after each subset font is written, before it is put in place, with its path and
    // the job's font path. False stops the run.
    [[nodiscard]] virtual bool fontMade(std::string_view outputPath, std::string_view fontPath) = 0;
    // True when the host has ended the program (after a failed openFont): the run stops.
    [[nodiscard]] virtual bool stopped() const { return false; }
};

struct Job {
    long number = 0;
    std::string font, outfile, csd;
    int resolution = 0; // 0: the font's own
    std::uint16_t options = 0x0F0E;
};

// Runs every job of a job file. `subsetDir` is put before every output name (it ends in `\`
// or is empty). Returns 0, or the exit status of a fatal report (100: 2, 101: 1) or 1 when
// the host stopped the run.
[[nodiscard]] int runJobFile(std::string_view jobPath, std::string_view subsetDir, GeneratorHost& host,
                             ErrorLog& log);

// Runs one job; false after a reported failure (its output is deleted).
[[nodiscard]] bool runJob(const Job& job, std::string_view subsetDir, GeneratorHost& host, ErrorLog& log,
                          bool& stop);

// The output name made up from a font: prefix, typeface code, code character, extension.
[[nodiscard]] std::string madeUpName(const OutlineFont& font, char codeCharacter, bool plaid);

} // namespace karsel::outline
