// The installer's error log: report entries, context headings and the summary.
#include "fontinst/outline/ErrorLog.h"

#include <cstdio>

namespace karsel::outline {
namespace {

// Builds the text of each report and sends it to the log file, or to standard error when the log
// cannot be opened. setContext only notes a new job or name; the next report writes the headings
// for it, so a context without reports leaves no trace. report opens and closes the log around
// each entry. A fatal report also prints the summary and passes a status to the port, and returns
// that status because the port may come back.
constexpr int kMaxArguments = 10;

std::string argText(const LogArg* arg)
{
    // A missing argument prints as empty text, and a number given to %s prints in decimal.
    if (arg == nullptr)
        return {};
    if (const auto* s = std::get_if<std::string>(arg))
        return *s;
    return std::to_string(std::get<long long>(*arg));
}

long long argNumber(const LogArg* arg)
{
    // A missing argument or a text given to a numeric conversion counts as 0, so snprintf always
    // gets a value of the type it expects.
    if (arg == nullptr)
        return 0;
    if (const auto* n = std::get_if<long long>(arg))
        return *n;
    return 0;
}

// Formats one conversion (its flags, width and precision included) with one argument.
std::string formatOne(std::string directive, char conv, const LogArg* arg)
{
    char buf[128];
    if (conv == 's') {
        std::string s = argText(arg);
        std::snprintf(buf, sizeof buf, (directive + "s").c_str(), s.c_str());
        // A long text must not be cut by the buffer.
        if (s.size() >= sizeof buf - 1)
            return s;
        return buf;
    }
    long long v = argNumber(arg);
    switch (conv) {
    case 'd':
    case 'i':
    case 'c':
        // Values are held as long long, hence the "ll" put in here: "%5" with 'd' becomes "%5lld".
        std::snprintf(buf, sizeof buf, (directive + "ll" + conv).c_str(), v);
        break;
    default: // u x X o: the value as the unsigned number of its width
        // All 64 bits are shown, so -1 under %x gives sixteen f digits.
        std::snprintf(buf, sizeof buf, (directive + "ll" + conv).c_str(), static_cast<unsigned long long>(v));
        break;
    }
    return buf;
}

} // namespace

int countConversions(std::string_view text)
{
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // Stepping over the second sign keeps it from starting a conversion: "100%% of %d" counts
        // 1.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

std::string formatMessage(std::string_view text, const std::vector<LogArg>& args)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string directive = "%";
        std::size_t j = i + 1;
        while (j < text.size() && std::string_view("-+ #0123456789.").find(text[j]) != std::string_view::npos)
            directive += text[j++];
        while (j < text.size() && (text[j] == 'l' || text[j] == 'h'))
            ++j; // width comes from the argument
        // The text ended inside a conversion: what was gathered is printed and no argument is
        // used.
        if (j >= text.size()) {
            out += directive;
            break;
        }
        char conv = text[j];
        // An unknown conversion is copied as it stands and uses up no argument, so the later ones
        // keep theirs.
        if (std::string_view("sdicuxXo").find(conv) == std::string_view::npos) {
            out.append(text.substr(i, j - i + 1));
        } else {
            const LogArg* arg = next < args.size() ? &args[next] : nullptr;
            // Advances even past the end of the list, where each further conversion gets a null
            // argument.
            ++next;
            out += formatOne(directive, conv, arg);
        }
        // Resumes at the conversion letter; the loop's own step then moves past it.
        i = j;
    }
    return out;
}

void ErrorLog::setContext(long jobNumber, std::string_view name)
{
    // A negative job number or an empty name leaves that part of the context as it was. Repeating
    // the current value brings no new heading.
    if (jobNumber >= 0 && jobNumber != job_) {
        job_ = jobNumber;
        jobChanged_ = true;
    }
    if (!name.empty() && name != name_) {
        name_ = std::string(name);
        nameChanged_ = true;
    }
}

std::string ErrorLog::formatEntry(int type, int number, bool internal, std::string_view text,
                                  const std::vector<LogArg>& args, bool fileExisted)
{
    std::string out;
    if (!firstDone_) {
        // The session heading comes once per log object; the blank lines set it apart from
        // sessions already in the file.
        if (fileExisted)
            out += "\n\n\n";
        out += "\nOutlInstall Error Log: Session of " + port_.sessionDate() + "\n";
        firstDone_ = true;
    }
    if (nameChanged_) {
        out += "\n" + std::string(77, '=') + "\n** " + name_ + " **\n";
    }
    if (jobChanged_)
        out += "Job #" + std::to_string(job_) + "\n";
    // Cleared once written, so further reports in the same context follow without headings.
    nameChanged_ = jobChanged_ = false;

    // Warning 111 begins "Warning (111): *** File". A number of -1 drops the prefix, as kNoHeading
    // does.
    if (type != kNoHeading && number != -1) {
        const char* word = type == kWarning ? "Warning" : type == kError ? "Error" : "FATAL ERROR";
        out += std::string(word) + " (" + std::to_string(number) + "): ";
    }
    std::string message;
    // An internal error hides its text and arguments; only the number in the prefix tells which
    // one it was.
    if (internal) {
        message = "*** Internal Error";
    } else if (countConversions(text) > kMaxArguments) {
        message = "Too many arguments to the message: discarding it";
    } else {
        message = "*** " + formatMessage(text, args);
    }
    out += message;
    // Messages may bring their own line end; one is added only where it is lacking.
    if (message.empty() || message.back() != '\n')
        out += '\n';
    if (type == kFatal || type == kFatalJobFile) {
        out += name_.empty() ? std::string("Aborting the program.\n") : "Aborting " + name_ + ".\n";
    }
    return out;
}

int ErrorLog::report(int type, int number, bool internal, std::string_view text,
                     const std::vector<LogArg>& args)
{
    // Counted before anything is written, so the summary of a fatal report includes that report.
    ++count_;
    bool existed = false;
    bool toFile = port_.openLog(existed);
    // Stays set once a single entry has gone to standard error, because the log file is then
    // incomplete.
    usedStderr_ = usedStderr_ || !toFile;
    std::string entry = formatEntry(type, number, internal, text, args, existed);
    if (toFile) {
        port_.writeLog(entry);
        port_.closeLog();
    } else {
        port_.writeStderr(entry);
    }
    if (type != kFatal && type != kFatalJobFile)
        return 0;
    // Status 1 stands for kFatal and 2 for kFatalJobFile; 0 was returned above for the types that
    // let work go on.
    int status = type == kFatal ? 1 : 2;
    port_.writeStderr("\n*** OutlInstall aborted\n");
    summary();
    port_.exitProgram(status);
    return status;
}

void ErrorLog::summary()
{
    if (count_ == 0)
        return;
    port_.writeStderr("\n*** OutlInstall generated " + std::to_string(count_) + " errors/warnings");
    // The log is named and shown only when it holds every entry of the session.
    if (usedStderr_) {
        port_.writeStderr("\n");
        return;
    }
    port_.writeStderr(" in file \"ERROR.LOG\".\n");
    port_.showLog();
}

} // namespace karsel::outline
