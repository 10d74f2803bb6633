// wrpdump: reads a compressed worksheet back, to a record file (-o) or as a readable listing.
//   wrpdump [--password-file FILE] [-o FILE] WORKSHEET
#include "platform/Break.h"
#include "platform/Console.h"
#include "platform/HostFiles.h"
#include "tools/shared/ToolMain.h"
#include "tools/wrpdump/Listing.h"
#include "wrpcodec/BlockSource.h"
#include "wrpcodec/HostFiles.h"

#include <cstdlib>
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

constexpr std::size_t kBlockSize = 65536;
// The status of a dump stopped by Ctrl-C or Ctrl-Break, as a shell shows a program ended by
// Ctrl-C.
constexpr int kStopped = 130;

// Ctrl-C or Ctrl-Break, noted by the signal and run at the next file or console call: the dump
// ends through exit, which removes a staged output, so the old one stays as it was.
void stop(ctrlbreak::Key)
{
    console::writeError("wrpdump: stopped; nothing was written\n");
    std::exit(kStopped);
}

void toOutput(void* context, std::span<const Byte> bytes)
{
    // A failed write is remembered by the output and reported at its commit.
    (void)static_cast<host::StagedFile*>(context)->write(bytes);
}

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
    (void)ctrlbreak::install(ctrlbreak::Key::ctrlC, stop);
    (void)ctrlbreak::install(ctrlbreak::Key::ctrlBreak, stop);
    std::string password;
    if (!passwordFile.empty()) {
        const auto line = wrp::readFirstLine(passwordFile);
        if (!line.ok())
            return fail(passwordFile + ": " + wrp::dosErrorText(line.error));
        if (const char* why = wrp::passwordLineFault(line.value))
            return fail(passwordFile + ": " + why);
        password = line.value;
    }
    // A named file is read in blocks as the reader asks for them; standard input, which cannot
    // be read at an offset, is read whole first.
    wrp::InputFile file;
    Bytes whole;
    if (input == "-") {
        auto bytes = wrp::readWholeFile(input);
        if (!bytes.ok())
            return fail(input + ": " + wrp::dosErrorText(bytes.error));
        whole = std::move(bytes.value);
    } else if (const dos::Error e = file.open(input)) {
        return fail(input + ": " + wrp::dosErrorText(e));
    }
    wrp::BlockSource blocks(file.size(), kBlockSize, &file, &wrp::InputFile::fetch);
    const wrp::ByteSource source = input == "-" ? wrp::memorySource(whole) : blocks.source();
    // With -o the records go straight into the staged record file as they are read; it takes
    // the output's place only when the whole worksheet was read.
    host::StagedFile out;
    const bool staged = !output.empty() && out.open(output);
    wrpdump::ReadResult result;
    if (output.empty())
        result = wrpdump::readAll(source, asBytes(password));
    else
        result.outcome = wrpdump::readToRecordFile(source, asBytes(password), result.file.info,
                                                   wrpdump::ByteSink{&out, &toOutput});
    if (!result.ok()) {
        const std::string hint =
            result.outcome.status == wrp::ReadStatus::NeedsPassword ? " (give it with --password-file)" : "";
        return fail(input + ": " + result.outcome.reason + hint);
    }
    if (output.empty()) {
        console::write(wrpdump::listing(result.file));
        return 0;
    }
    if (!staged || !out.commit())
        return fail(output + ": cannot be written");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return tool::run(argc, argv, "wrpdump", kUsage, dump, {{"--password-file", true}, {"-o", true}});
}
