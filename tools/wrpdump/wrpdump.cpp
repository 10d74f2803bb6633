// wrpdump: reads a compressed worksheet back, to a record file (-o) or as a readable listing.
//   wrpdump [--password-file FILE] [-o FILE] WORKSHEET
#include "platform/Console.h"
#include "platform/HostFiles.h"
#include "tools/shared/ToolMain.h"
#include "tools/wrpdump/Listing.h"
#include "wrpcodec/HostFiles.h"

#include <string>
#include <string_view>

using namespace karsel;

namespace {

constexpr std::string_view kUsage =
    "usage: wrpdump [--password-file FILE] [-o FILE] WORKSHEET\n"
    "  Reads a compressed worksheet. Without -o it lists the records (cells with their\n"
    "  addresses, formulas, named ranges); with -o FILE it writes them as a record file,\n"
    "  the form wrpsave reads.\n"
    "  --password-file FILE   the password, on the first line of FILE\n";

using tool::fail;

int dump(int argc, char** argv)
{
    std::string passwordFile, output, input;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password-file" && i + 1 < argc)
            passwordFile = argv[++i];
        else if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (input.empty() && (arg == "-" || arg.empty() || arg[0] != '-'))
            input = arg;
        else
            return tool::usageError();
    }
    if (input.empty())
        return tool::usageError();
    std::string password;
    if (!passwordFile.empty()) {
        const auto line = wrp::readFirstLine(passwordFile);
        if (!line.ok())
            return fail(passwordFile + ": " + wrp::dosErrorText(line.error));
        if (const char* why = wrp::passwordLineFault(line.value))
            return fail(passwordFile + ": " + why);
        password = line.value;
    }
    const auto bytes = wrp::readWholeFile(input);
    if (!bytes.ok())
        return fail(input + ": " + wrp::dosErrorText(bytes.error));
    // With -o the records go straight into the record file as they are read.
    wrp::WorksheetInfo info;
    Bytes records;
    wrpdump::ReadResult result;
    if (output.empty())
        result = wrpdump::readAll(bytes.value, asBytes(password));
    else
        result.outcome = wrpdump::readToRecordFile(bytes.value, asBytes(password), info, records);
    if (!result.ok()) {
        const std::string hint =
            result.outcome.status == wrp::ReadStatus::NeedsPassword ? " (give it with --password-file)" : "";
        return fail(input + ": " + result.outcome.reason + hint);
    }
    if (output.empty()) {
        console::write(wrpdump::listing(result.file));
        return 0;
    }
    if (!host::writeFile(output, records))
        return fail(output + ": cannot be written");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tool::run(argc, argv, "wrpdump", kUsage, dump, {{"--password-file", true}, {"-o", true}});
}
