// MPBUILD's main sequence: messages, the two paths, the .MP making and the report.
#include "menucomp/MpBuild.h"

#include "common/CmdLine.h"
#include "common/Files.h"
#include "common/Host.h"
#include "common/Terminal.h"
#include "menucomp/MpMgr.h"
#include "menucomp/MpPath.h"
#include "menucomp/ReadTextFile.h"

namespace karsel::menucomp {

namespace {
constexpr std::size_t kPathCapacity = 64;
constexpr std::uint16_t kPathNotFound = 3;  // the DOS error for a path that cannot be used
constexpr std::size_t kMessageFileBuffer = 256;

enum Message : std::size_t { usage, making, from, done, notMade, fileStatus };
}  // namespace

MessageTable DefaultMessages()
{
    const char* const texts[] = {
        "[path]MPBUILD [source path]menufilename.mu [target path]",
        "Making .MP on path: ",
        "From: ",
        "Done",
        "Error: .MP not made. Error with path: ",
        "File status=",
    };
    MessageTable table;
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = common::String(texts[i], kMessageCapacity);
    return table;
}

MessageTable LoadMessages()
{
    MessageTable table = DefaultMessages();
    common::FileHandle file = common::OpenFile(common::String("MPBUILD.DAT"), common::FileMode::read);
    if (file == common::kNoFile) return table;
    std::array<std::uint8_t, kMessageFileBuffer> buffer{};
    ReadTextFile reader;
    reader.beginText(file, buffer);
    for (common::String& message : table) {
        common::String line(kMessageCapacity);
        if (!reader.readLine(line)) break;
        message = line;
    }
    common::CloseFile(file);
    return table;
}

void RunMpBuild()
{
    common::CmdLine().Capture();
    const MessageTable messages = LoadMessages();
    // The paths are taken whole from the command line: one longer than its field, or cut by
    // the end of the command tail, would name another folder or file, so it is reported below
    // instead of used.
    const std::string fullTail = common::host::fullCommandTail();
    const common::String sourceWord(common::TailWord(fullTail, 1));
    const common::String targetWord(common::TailWord(fullTail, 2));
    if (sourceWord.empty()) {
        common::WriteString(messages[usage]);
        return;
    }
    // The target as given: empty when there is none (the .MP file then goes into the current
    // directory, which only the failure message calls ".").
    common::WriteString(messages[making]);
    common::WriteString(targetWord);
    common::WriteLineEnd();
    common::WriteString(messages[from]);
    common::WriteString(sourceWord);
    common::WriteLineEnd();

    if (const std::optional<common::RefusedWord> refused = common::RefusedArgument(fullTail, 2, kPathCapacity)) {
        if (refused->position != 0) {
            common::WriteString(messages[notMade]);
            common::WriteString(common::String(refused->word));
            common::WriteLineEnd();
            common::WriteString(messages[fileStatus]);
            common::WriteNumber(kPathNotFound);
            common::WriteLineEnd();
        }
        common::WriteString(refused->reason);
        common::WriteLineEnd();
        return;
    }
    const common::String source(sourceWord.view(), kPathCapacity);
    const common::String target(targetWord.view(), kPathCapacity);
    const MpResult result = MakeMpFile(source, target);
    if (result == MpResult::made) {
        common::WriteString(messages[done]);
        common::WriteLineEnd();
        return;
    }
    const std::uint16_t status = common::FileStatus();
    common::WriteString(messages[notMade]);
    if (result == MpResult::sourceFailed) common::WriteString(source);
    else common::WriteString(target.empty() ? common::String(". ") : target);
    common::WriteLineEnd();
    common::WriteString(messages[fileStatus]);
    common::WriteNumber(status);
}

}  // namespace karsel::menucomp
