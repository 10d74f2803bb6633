// NewMUKS write mode: spec file or screen, the seed, the writer and the messages.
#include "menutool/WriteMode.h"

#include <optional>
#include <string>

#include "menutool/MenuSpecWriter.h"
#include "menutool/SAMUIFile.h"
#include "platform/Console.h"
#include "platform/Dos.h"

namespace karsel::menutool {
namespace {

constexpr std::string_view kCannotOpen = "Cannot open:";
constexpr std::string_view kCannotCreate = "Cannot create:";
constexpr std::string_view kCannotWrite = "Cannot write:";

// Screen output as the console shows it: character 127 rubs out the character before it.
void screenWrite(std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<Byte>(text[i]) != 127) continue;
        console::write(text.substr(from, i - from));
        console::write("\b \b");
        from = i + 1;
    }
    console::write(text.substr(from));
}

class ScreenOutput final : public SpecOutput {
public:
    bool write(std::string_view text) override
    {
        screenWrite(text);
        return true;
    }
};

// Unbuffered writes into the spec file; the progress indicator turns on the screen.
class FileOutput final : public SpecOutput {
public:
    explicit FileOutput(dos::Handle handle) : handle_(handle) {}
    bool write(std::string_view text) override
    {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        const dos::Result<std::size_t> written = dos::write(handle_, bytes);
        return written.ok() && written.value == bytes.size();
    }
    void menuStarted(std::uint16_t menu) override { showProgress(menu, true); }

private:
    dos::Handle handle_;
};

}  // namespace

void writeFileMessage(std::string_view literal, std::string_view name)
{
    while (!literal.empty() && literal.back() == ' ') literal.remove_suffix(1);
    screenWrite(std::string(literal) + " " + std::string(name) + "\r\n");
}

void showProgress(unsigned n, bool backward)
{
    static constexpr char kForward[] = {'|', '\\', '-', '/'};
    static constexpr char kBackward[] = {'|', '/', '-', '\\'};
    const char c = backward ? kBackward[n % 4] : kForward[n % 4];
    console::write(std::string{c, '\b'});
}

WriteModeResult runWriteMode(std::string_view seedName, std::string_view specName)
{
    std::optional<dos::Handle> specFile;
    if (!specName.empty()) {
        const dos::Result<dos::Handle> created = dos::create(specName);
        if (created.ok()) specFile = created.value;
        else writeFileMessage(kCannotCreate, specName);
    }
    std::unique_ptr<SeedFile> seed = SeedFile::open(seedName);
    if (!seed) {
        if (specFile) (void)dos::close(*specFile);
        if (!seedName.empty()) writeFileMessage(kCannotOpen, seedName);
        return WriteModeResult::seedNotOpened;
    }
    seed->seed().selectTree(kWantedTreeId);
    bool written = true;
    if (specFile) {
        FileOutput out(*specFile);
        written = writeMenuSpec(seed->seed(), out);
        written = dos::close(*specFile) == dos::err::none && written;
    } else {
        ScreenOutput out;
        (void)writeMenuSpec(seed->seed(), out);
    }
    seed->close();
    if (!written) writeFileMessage(kCannotWrite, specName);
    return WriteModeResult::done;
}

}  // namespace karsel::menutool
