// wrpdump: reads a compressed worksheet back, to a record file (-o) or as a readable listing.
//   wrpdump [--password-file FILE] [-o FILE] WORKSHEET
#include "platform/Console.h"
#include "tools/wrpdump/WrpReader.h"
#include "platform/HostFiles.h"
#include "wrpcodec/HostFiles.h"

#include <string>
#include <string_view>

using namespace karsel;

namespace {

void usage()
{
    console::write("usage: wrpdump [--password-file FILE] [-o FILE] WORKSHEET\n"
                   "  Reads a compressed worksheet. Without -o it lists the records (cells with their\n"
                   "  addresses, formulas, named ranges); with -o FILE it writes them as a record file,\n"
                   "  the form wrpsave reads.\n"
                   "  --password-file FILE   the password, on the first line of FILE\n");
}

int fail(const std::string& message)
{
    console::writeError("wrpdump: " + message + "\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string passwordFile, output, input;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            usage();
            return 0;
        }
        if (arg == "--password-file" && i + 1 < argc)
            passwordFile = argv[++i];
        else if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (input.empty() && (arg == "-" || arg.empty() || arg[0] != '-'))
            input = arg;
        else {
            usage();
            return 2;
        }
    }
    if (input.empty()) {
        usage();
        return 2;
    }
    std::string password;
    if (!passwordFile.empty()) {
        const auto line = wrp::readFirstLine(passwordFile);
        if (!line.ok())
            return fail(passwordFile + ": " + wrp::dosErrorText(line.error));
        password = line.value;
    }
    const auto bytes = wrp::readWholeFile(input);
    if (!bytes.ok())
        return fail(input + ": " + wrp::dosErrorText(bytes.error));
    const auto result = wrpdump::readWorksheet(
        bytes.value, std::span<const Byte>(reinterpret_cast<const Byte*>(password.data()), password.size()));
    if (!result.file)
        return fail(input + ": " + result.error);
    if (output.empty()) {
        console::write(wrpdump::listing(*result.file));
        return 0;
    }
    if (!host::writeFile(output, wrpdump::toRecordFile(result.file->records)))
        return fail(output + ": cannot be written");
    return 0;
}
