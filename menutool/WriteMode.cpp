// NewMUKS write mode: spec file or screen, the seed, the writer and the messages.
#include "menutool/WriteMode.h"

#include <memory>
#include <string>

#include "common/Files.h"
#include "common/Terminal.h"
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
    explicit FileOutput(common::FileHandle handle) : handle_(handle) {}
    bool write(std::string_view text) override
    {
        common::WriteBytes(handle_, std::span<const std::uint8_t>(
                                        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        return common::FileStatus() == common::fstatus::ok;
    }
    void menuStarted(std::uint16_t menu) override { showProgress(menu, true); }

  private:
    common::FileHandle handle_;
};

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
    // the seed cannot be read. A spec file that is the seed itself is refused like one that
    // cannot be created.
    dos::StagedOutput staged;
    common::FileHandle specFile = common::kNoFile;
    if (!specName.empty()) {
        if (!dos::sameHostFile(specName, seedName)) specFile = common::CreateStagedFile(common::String(specName), staged);
        if (specFile == common::kNoFile)
            writeFileMessage(kCannotCreate, specName);
    }
    std::unique_ptr<SeedFile> seed = SeedFile::open(seedName);
    if (!seed) {
        common::CloseFile(specFile);
        if (!seedName.empty())
            writeFileMessage(kCannotOpen, seedName);
        return WriteModeResult::seedNotOpened;
    }
    seed->seed().selectTree(kWantedTreeId);
    bool written = true;
    if (specFile != common::kNoFile) {
        FileOutput out(specFile);
        written = writeMenuSpec(seed->seed(), out);
        common::CloseFile(specFile);
        written = written && common::FileStatus() == common::fstatus::ok && staged.commit() == dos::err::none;
    } else {
        ScreenOutput out;
        (void)writeMenuSpec(seed->seed(), out);
    }
    seed->close();
    if (!written)
        writeFileMessage(kCannotWrite, specName);
    return WriteModeResult::done;
}

} // namespace karsel::menutool
