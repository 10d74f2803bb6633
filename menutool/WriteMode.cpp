// NewMUKS write mode: spec file or screen, the seed, the writer and the messages.
#include "menutool/WriteMode.h"

#include <memory>
#include <optional>
#include <string>

#include "common/Files.h"
#include "common/Terminal.h"
#include "menutool/MenuSpecReader.h"
#include "menutool/MenuSpecWriter.h"
#include "menutool/SAMUIFile.h"
#include "platform/Staged.h"

namespace karsel::menutool {
namespace {

class ScreenOutput final : public SpecOutput {
  public:
    bool write(std::string_view text) override
    {
        common::WriteString(text);
        return true;
    }
};

// Unbuffered writes into the staged spec file; the progress indicator turns on the screen.
class FileOutput final : public SpecOutput {
  public:
    FileOutput(common::FileHandle handle, dos::StagedOutput staged) : handle_(handle), staged_(std::move(staged)) {}
    bool write(std::string_view text) override
    {
        common::WriteBytes(handle_, asBytes(text));
        return common::FileStatus() == common::fstatus::ok;
    }
    void menuStarted(std::uint16_t menu) override { showProgress(menu, true); }

    // Closes the finished text and puts it in the old one's place; false when that fails (the
    // old text then stays).
    [[nodiscard]] bool keep()
    {
        common::CloseFile(handle_);
        return common::FileStatus() == common::fstatus::ok && staged_.commit() == dos::err::none;
    }
    // Throws away a text that was not written whole; the old text of that name stays.
    void abandon()
    {
        common::CloseFile(handle_);
        staged_.abandon();
    }

  private:
    common::FileHandle handle_;
    dos::StagedOutput staged_;
};

// The message for a text that was not written whole, or nothing when it was.
void reportOutcome(WriteOutcome outcome, std::string_view seedName, std::string_view specName)
{
    switch (outcome) {
    case WriteOutcome::written: return;
    case WriteOutcome::outputRefused: writeFileMessage(kCannotWrite, specName); return;
    case WriteOutcome::seedUnreadable: writeFileMessage(kCannotOpen, seedName); return;
    case WriteOutcome::tooComplex: writeFileMessage(kTooComplex, seedName); return;
    }
}

} // namespace

void writeFileMessage(std::string_view literal, std::string_view name)
{
    common::WriteMessage(literal, common::String(name));
}

void showProgress(unsigned n, bool backward)
{
    static constexpr char kForward[] = {'|', '\\', '-', '/'};
    static constexpr char kBackward[] = {'|', '/', '-', '\\'};
    common::WriteChar(static_cast<std::uint8_t>(backward ? kBackward[n % 4] : kForward[n % 4]));
    common::WriteChar('\b');
}

WriteModeResult runWriteMode(std::string_view seedName, std::string_view specName)
{
    // The text is staged: the old spec file stays until the new one is whole, and for good when
    // it is not. A spec file that is the seed itself is refused like one that cannot be created.
    std::optional<FileOutput> file;
    if (!specName.empty()) {
        dos::StagedOutput staged;
        const common::FileHandle h = dos::sameHostFile(specName, seedName)
                                         ? common::kNoFile
                                         : common::CreateStagedFile(common::String(specName), staged);
        if (h == common::kNoFile)
            writeFileMessage(kCannotCreate, specName);
        else
            file.emplace(h, std::move(staged));
    }
    std::unique_ptr<SeedFile> seed = SeedFile::open(seedName);
    if (!seed) {
        if (file)
            file->abandon();
        if (!seedName.empty())
            writeFileMessage(kCannotOpen, seedName);
        return WriteModeResult::seedNotOpened;
    }
    seed->seed().selectTree(kWantedTreeId);
    // On the screen the text shown so far stays when it stops; the message follows it.
    ScreenOutput screen;
    SpecOutput& out = file ? static_cast<SpecOutput&>(*file) : screen;
    WriteOutcome outcome = writeMenuSpec(seed->seed(), out);
    if (file && outcome != WriteOutcome::written)
        file->abandon();
    else if (file && !file->keep())
        outcome = WriteOutcome::outputRefused;
    seed->close();
    reportOutcome(outcome, seedName, specName);
    return WriteModeResult::done;
}

} // namespace karsel::menutool
