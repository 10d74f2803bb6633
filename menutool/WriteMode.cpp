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

// Unbuffered writes into the spec file; the progress indicator turns on the screen.
class FileOutput final : public SpecOutput {
  public:
    FileOutput(common::FileHandle handle, std::string_view name) : handle_(handle), name_(name) {}
    bool write(std::string_view text) override
    {
        common::WriteBytes(handle_, asBytes(text));
        return common::FileStatus() == common::fstatus::ok;
    }
    void menuStarted(std::uint16_t menu) override { showProgress(menu, true); }

    // Closes the finished text; false when the close fails.
    [[nodiscard]] bool keep()
    {
        common::CloseFile(handle_);
        return common::FileStatus() == common::fstatus::ok;
    }
    // Closes and removes a text that was not written whole, so that no partial text is kept.
    void abandon()
    {
        common::CloseFile(handle_);
        (void)common::DeleteFile(name_);
    }

  private:
    common::FileHandle handle_;
    common::String name_;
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
    std::optional<FileOutput> file;
    if (!specName.empty()) {
        const common::FileHandle h = common::CreateFile(common::String(specName));
        if (h == common::kNoFile)
            writeFileMessage(kCannotCreate, specName);
        else
            file.emplace(h, specName);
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
