// The installer's error log: numbered reports grouped by program part and job, written to
// error.log (or standard error), and the closing summary. Formatting is pure; every file and
// console action goes through a LogPort, so tests run it over strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace karsel::outline {

// Report types.
enum ReportType : int { kNoHeading = -1, kWarning = 0, kError = 1, kFatal = 2, kFatalJobFile = 3 };

// The context name that the subset font generator reports under.
inline constexpr std::string_view kGeneratorName =
    "OEM Typeloom Subset Font Generator  Version 2.1, 15 Nov 88";

// One message argument: an integer (for %d, %ld, %u, %x, %lX ...) or a text (for %s).
using LogArg = std::variant<long long, std::string>;

// Where the log goes. The program's port writes error.log in the current directory through
// the platform layer; tests keep everything in strings.
class LogPort {
  public:
    virtual ~LogPort() = default;
    // Opens the log for appending (creating it). Returns false when it cannot be opened;
    // `existed` tells whether the file was there before this open.
    [[nodiscard]] virtual bool openLog(bool& existed) = 0;
    virtual void writeLog(std::string_view text) = 0;
    virtual void closeLog() = 0;
    virtual void writeStderr(std::string_view text) = 0;
    // Shows the log file on the console (the command interpreter's type command).
    virtual void showLog() = 0;
    // The session date, e.g. "Wed Jun 21 10:22:08 1989" (no line end).
    [[nodiscard]] virtual std::string sessionDate() = 0;
    // Ends the program. A test port may return; the report then returns the status.
    virtual void exitProgram(int status) = 0;
};

// Fills printf-style conversions (%s %d %u %ld %lu %x %lx %lX %c and %%) with the arguments in
// order; a missing argument reads as 0 or the empty text.
[[nodiscard]] std::string formatMessage(std::string_view text, const std::vector<LogArg>& args);

// Number of conversions in a message text: each % that does not start a "%%".
[[nodiscard]] int countConversions(std::string_view text);

class ErrorLog {
  public:
    explicit ErrorLog(LogPort& port) : port_(port) {}

    // A job number of 0 or more that differs, or a non-empty name that differs, becomes
    // current and is marked changed.
    void setContext(long jobNumber, std::string_view name);

    // Writes one report and counts it. With `internal` set the message is "Internal Error"
    // and `text` and `args` are not used. Types 2 and 3 end the program (status 1 or 2) and
    // return that status when the port's exit returns; other types return 0.
    int report(int type, int number, bool internal, std::string_view text,
               const std::vector<LogArg>& args = {});

    // The closing lines: nothing when there was no report.
    void summary();

    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] bool usedStderr() const { return usedStderr_; }
    [[nodiscard]] const std::string& contextName() const { return name_; }
    [[nodiscard]] long jobNumber() const { return job_; }

  private:
    // The text of one entry as it goes into the log.
    std::string formatEntry(int type, int number, bool internal, std::string_view text,
                            const std::vector<LogArg>& args, bool fileExisted);

    LogPort& port_;
    std::string name_;
    long job_ = -1;
    bool nameChanged_ = false;
    bool jobChanged_ = false;
    bool firstDone_ = false;
    bool usedStderr_ = false;
    int count_ = 0;
};

} // namespace karsel::outline
