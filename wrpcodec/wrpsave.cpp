// wrpsave: the compression engine's host harness. Reads a record file in blocks, checks each
// record and hands it to the engine as a host would while saving, and reports the outcome. The
// output is staged, so a record file found damaged on the way leaves the old output as it was.
//   wrpsave [-e] [-f full|short|none] [--password-file FILE] INPUT OUTPUT
#include "platform/Console.h"
#include "platform/Program.h"
#include "platform/Staged.h"
#include "wrpcodec/CodingThread.h"
#include "wrpcodec/Engine.h"
#include "wrpcodec/HostFiles.h"
#include "wrpcodec/RecordFile.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

using namespace karsel;
using namespace karsel::wrp;

namespace {

constexpr int kExitEngine = 1;
constexpr int kExitInput = 2;

struct Arguments {
    bool dropEmpty = false;
    std::uint16_t formulaValues = 0;
    std::string passwordFile;
    std::string input, output;
};

constexpr std::string_view kUsage =
    "usage: wrpsave [-e] [-f full|short|none] [--password-file FILE] INPUT OUTPUT\n"
    "  INPUT   a record file (16-bit type, 16-bit length, data; little-endian), or -\n"
    "  -e      leave out blank cells and labels of spaces only\n"
    "  -f      formula values: full (default), short, none\n"
    "  --password-file FILE   encipher with the password on the first line of FILE\n";

bool parse(int argc, char** argv, Arguments& a)
{
    std::vector<std::string> plain;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-e") {
            a.dropEmpty = true;
        } else if (arg == "-f" && i + 1 < argc) {
            const std::string_view mode = argv[++i];
            if (mode == "full")
                a.formulaValues = 0;
            else if (mode == "short")
                a.formulaValues = 1;
            else if (mode == "none")
                a.formulaValues = 2;
            else
                return false;
        } else if (arg == "--password-file" && i + 1 < argc) {
            a.passwordFile = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return false;
        } else {
            plain.emplace_back(arg);
        }
    }
    if (plain.size() != 2)
        return false;
    a.input = plain[0];
    a.output = plain[1];
    return true;
}

int fail(int status, const std::string& message)
{
    console::writeError("wrpsave: " + message + "\n");
    return status;
}

// INPUT's next window, read and checked: its whole records go to `records`; 0, or the exit
// status of a read error or a bad record, whose message it gives.
int readChecked(const std::string& name, RecordInput& input, RecordInput::Window& w, std::span<const Byte>& records)
{
    w = input.read();
    if (w.error != 0)
        return fail(kExitInput, name + ": " + dosErrorText(w.error));
    const RecordRun run = checkRecords(w.bytes, w.offset, w.atEnd);
    if (!run.ok)
        return fail(kExitInput, name + ": byte offset " + std::to_string(run.faultOffset) + ": " + run.fault);
    records = w.bytes.first(run.whole);
    input.consume(run.whole);
    return 0;
}

// Reads INPUT on from where it stands to its end, checking every record; 0 or the exit status
// of a fault of INPUT. So a damaged or unreadable INPUT is reported, and nothing saved,
// whatever became of the output meanwhile.
int checkRest(const std::string& name, RecordInput& input)
{
    RecordInput::Window w;
    std::span<const Byte> records;
    do {
        if (const int status = readChecked(name, input, w, records))
            return status;
    } while (!w.atEnd);
    return 0;
}

// The message of a record whose coding failed.
std::string recordFailed(std::size_t record, std::size_t offset)
{
    return "writing record " + std::to_string(record) + " (byte offset " + std::to_string(offset) + ") failed";
}

// What became of the coded bytes' writes while the engine coded on its own thread.
struct OutputFailure {
    dos::Error error = 0;
    std::size_t record = 0, offset = 0;
};

// Writes the chunks in order, up to the first that fails (which stops the coding); the rest are
// dropped, as their records would not have been coded.
void writeChunks(std::vector<CodedChunk> chunks, const dos::StagedOutput& staged, CodingThread& coder,
                 OutputFailure& failure)
{
    for (CodedChunk& c : chunks) {
        if (failure.error == 0) {
            if (const dos::Error e = CachedOutput::writeOut(staged.handle(), c.bytes)) {
                failure = {e, c.record, c.offset};
                coder.requestStop();
            }
            // The disk takes each 256 KB while the rest is coded: the commit's fsync then waits
            // only for the end of the file.
            staged.startWriteBack();
        }
        coder.giveBack(std::move(c.bytes));
    }
}

// A window's label texts coded ahead stay, like its records, until the window is coded: they
// must outlive the coding thread.
using LabelTexts = std::array<InputBytes, RecordInput::kKeptWindows>;

// Reads and checks INPUT window by window, codes the windows' label texts ahead, hands each
// window to the coding thread and writes the coded bytes that the windows seven back filled; 0,
// or the exit status of a fault of INPUT (the coding then stops).
int feedRecords(const std::string& name, RecordInput& input, CodingThread& coder, LabelTexts& texts,
                const dos::StagedOutput& staged, OutputFailure& failure)
{
    RecordInput::Window w;
    std::span<const Byte> records;
    for (std::size_t window = 0; window == 0 || !w.atEnd; ++window) {
        if (window >= RecordInput::kKeptWindows - 1)
            writeChunks(coder.codedUpTo(window - (RecordInput::kKeptWindows - 1)), staged, coder, failure);
        if (const int status = readChecked(name, input, w, records))
            return status;
        InputBytes& t = texts[window % texts.size()];
        // The entries take no more room than the records, and the engine reads 8 bytes past them.
        t.resize(records.size() + 8);
        const std::size_t coded = codeLabelTexts(records, std::span<Byte>(t.data(), records.size()));
        coder.give({records, w.offset, t.view().first(coded)});
    }
    writeChunks(coder.finish(), staged, coder, failure);
    return 0;
}

// The records as the coding thread hands them to the engine: record n (from 1) at its offset;
// the first one the engine refuses stops the coding.
struct RecordCoding {
    RecordCoding(Engine& e, CodingThread& c) : engine(e), coder(c) {}

    Engine& engine;
    CodingThread& coder;
    std::size_t n = 1, offset = 0;
    std::size_t problemRecord = 0; // the refused record, or 0
    std::string problem;

    void code(const CodingWindow& w)
    {
        engine.useCodedTexts(w.texts);
        for (std::size_t i = 0; i < w.records.size() && !coder.stopRequested();) {
            offset = w.offset + i;
            const std::span<const Byte> record = nextRecord(w.records, i);
            if (engine.call(WRP_PUT_RECORD, record.data()) != Signal::Success) {
                problem = recordFailed(n, offset);
                problemRecord = n;
                coder.requestStop();
                return;
            }
            ++n;
        }
    }
};

// The closing sections (written even after a failure, as far as the disk allows), the last
// cached bytes and the commit of OUTPUT when nothing failed; 0 or the exit status.
int finishOutput(const std::string& output, Engine& engine, CachedOutput& cache, dos::StagedOutput& staged,
                 const std::string& problem)
{
    const bool finished = engine.call(WRP_END_FILE, nullptr) == Signal::Success;
    const dos::Error flushed = cache.flush();
    const dos::Error closed = dos::close(staged.handle());
    if (!problem.empty())
        return fail(kExitEngine, output + ": " + problem + "; nothing was saved");
    if (!finished)
        return fail(kExitEngine, output + ": writing the closing sections failed");
    if (flushed != 0)
        return fail(kExitEngine, output + ": " + dosErrorText(flushed) + "; nothing was saved");
    if (closed != 0)
        return fail(kExitEngine, output + ": " + dosErrorText(closed));
    if (const dos::Error e = staged.commit())
        return fail(kExitEngine, output + ": " + dosErrorText(e));
    return 0;
}

// INPUT's records handed to the engine one by one, on the coding thread, as they are read and
// checked, and OUTPUT finished; 0 or the exit status. A fault of INPUT comes before any of the
// output or the engine.
int codeRecords(const Arguments& args, RecordInput& input, Engine& engine, CachedOutput& cache,
                dos::StagedOutput& staged)
{
    LabelTexts texts;
    CodingThread coder;
    RecordCoding coding(engine, coder);
    cache.handFullCachesTo([&](Bytes& full) { coder.handOver(full, coding.n, coding.offset); });
    if (!coder.start([&](const CodingWindow& w) { coding.code(w); })) {
        (void)dos::close(staged.handle());
        return fail(kExitEngine, "cannot start the coding thread");
    }
    OutputFailure failure;
    if (const int status = feedRecords(args.input, input, coder, texts, staged, failure)) {
        // Nothing more is written; the staged output goes, the old OUTPUT stays.
        (void)dos::close(staged.handle());
        return status;
    }
    cache.handFullCachesTo(nullptr);
    // The first record that failed is named, whether the engine refused it or its coded bytes
    // could not be written.
    if (failure.error != 0 && (coding.problem.empty() || failure.record < coding.problemRecord))
        coding.problem = recordFailed(failure.record, failure.offset);
    return finishOutput(args.output, engine, cache, staged, coding.problem);
}

// INPUT compressed into a new OUTPUT; 0 or the exit status.
int compress(const Arguments& args, const std::string& password, RecordInput& input)
{
    // OUTPUT is staged: an old file stays whole until the new one is, and for good when the
    // engine fails or INPUT proves damaged. An OUTPUT that is one of the inputs is refused
    // before anything is written.
    const bool isInput = dos::sameHostFile(args.output, args.input) ||
                         (!args.passwordFile.empty() && dos::sameHostFile(args.output, args.passwordFile));
    auto staged = isInput ? dos::Result<dos::StagedOutput>{{}, dos::err::accessDenied} : dos::stageOutput(args.output);
    if (!staged.ok()) {
        if (const int status = checkRest(args.input, input))
            return status;
        return fail(kExitEngine, args.output + ": " + dosErrorText(staged.error));
    }
    const dos::Handle handle = staged.value.handle();
    CachedOutput cache(handle);
    const WrpDosServices services = cache.services();
    static Engine engine(&services);
    Bytes passwordBlock{static_cast<Byte>(password.size())};
    passwordBlock.insert(passwordBlock.end(), password.begin(), password.end());
    const WrpBeginBlock begin{
        handle,    static_cast<std::uint16_t>(args.dropEmpty ? 1 : 0),   args.formulaValues,
        0,         static_cast<std::uint16_t>(password.empty() ? 0 : 1), passwordBlock.data()};
    if (engine.call(WRP_BEGIN_FILE, &begin) == Signal::Success)
        return codeRecords(args, input, engine, cache, staged.value);
    if (const int status = checkRest(args.input, input))
        return status;
    // The engine refuses a password of 15 characters before it writes anything.
    if (password.size() == kRefusedPasswordLength)
        return fail(kExitEngine, "the password is too long: the engine refuses 15 characters (at most 14)");
    return finishOutput(args.output, engine, cache, staged.value, "writing the header failed");
}

int save(int argc, char** argv)
{
    Arguments args;
    if (!parse(argc, argv, args))
        return program::usageError();
    std::string password;
    if (!args.passwordFile.empty()) {
        const auto line = readFirstLine(args.passwordFile);
        if (!line.ok())
            return fail(kExitInput, args.passwordFile + ": " + dosErrorText(line.error));
        if (const char* why = passwordLineFault(line.value))
            return fail(kExitInput, args.passwordFile + ": " + why);
        password = line.value;
        // 15 characters go to the engine, which refuses them itself; more than that it could not
        // even be given.
        if (password.size() > kRefusedPasswordLength)
            return fail(kExitInput, args.passwordFile + ": the password is too long (at most 14 characters)");
        if (password.empty())
            console::writeError("wrpsave: warning: " + args.passwordFile +
                                ": the first line is empty, so the worksheet is not enciphered\n");
    }
    RecordInput input;
    if (const dos::Error e = input.open(args.input))
        return fail(kExitInput, args.input + ": " + dosErrorText(e));
    return compress(args, password, input);
}

} // namespace

int main(int argc, char** argv)
{
    return program::run(argc, argv, {"wrpsave", kUsage}, program::Requests::anyWord, save);
}
