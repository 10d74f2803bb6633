// gcodump: lists an outline font's sections, header, kerning and directory, and disassembles
// its character programs.
#include "fontinst/outline/DosFileIo.h"
#include "platform/Console.h"
#include "tools/gcodump/GcoDump.h"
#include "tools/shared/ToolMain.h"

#include <cstdlib>
#include <string>

using namespace karsel;
using namespace karsel::outline;

namespace {

// Reads a font file into memory, loads it with messages sent to standard error, and writes the
// listing from dumpFont to the console. dump parses the arguments, then builds the port, the log,
// the memory table and the file object that loadFont works with. A font that does not load gives
// exit status 1 and no listing.
constexpr std::string_view kUsage =
    "usage: gcodump [--char N]... [--no-header] [--no-programs] FONT\n"
    "Lists a compressed outline font or subset font: its sections, header fields, kerning pairs\n"
    "and tracks, the character directory, and each character's program as items (the\n"
    "statements of the mkgco description). --char N disassembles only directory position N.\n";

// Load reports go to standard error, as the log lines would read.
struct StderrPort : LogPort {
    // The comma expression sets existed to false and then yields false as the result, so no log
    // file is reported as found or opened.
    bool openLog(bool& existed) override { return existed = false, false; }
    void writeLog(std::string_view) override {}
    void closeLog() override {}
    void writeStderr(std::string_view text) override { console::writeError(tool::printable(text, true)); }
    void showLog() override {}
    std::string sessionDate() override { return "(gcodump)"; }
    // Returns instead of ending the process, so a failed load comes back to dump as an empty
    // result.
    void exitProgram(int) override {}
};

int dump(int argc, char** argv)
{
    DumpOptions options;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--char" && i + 1 < argc)
            options.only.push_back(std::atoi(argv[++i]));
        else if (a == "--no-header")
            options.header = false;
        else if (a == "--no-programs")
            options.programs = false;
        else if (path.empty())
            path = a;
        else
            path.clear(), i = argc;
    }
    // A second file name clears the path and ends the loop, so a missing name and one too many
    // both arrive here as an empty path.
    if (path.empty())
        return tool::usageError();
    auto data = fontinst::readWholeFile(path);
    if (data.error != dos::err::none)
        return tool::fail("cannot read " + path + " (DOS error " + std::to_string(data.error) + ")");
    // Declared in this order because the port is handed to the log and the log to the memory
    // table; as locals they are destroyed in reverse, the port last.
    StderrPort port;
    ErrorLog log(port);
    MemoryTable memory(log, nullptr);
    BufferFontFile file(data.bytes);
    auto font = loadFont(file, log, memory);
    // Load messages have their own way out through the port, so no further text is added here.
    if (!font)
        return 1;
    // The header's texts come from the file: shown escaped, like the messages.
    console::write(tool::printable(dumpFont(*font, data.bytes, options), true));
    return 0;
}

} // namespace

int main(int argc, char** argv) { return tool::run(argc, argv, "gcodump", kUsage, dump, {{"--char", true}, {"--no-header"}, {"--no-programs"}}); }
