// The new menu file on disk: positioned reads and writes, the finish and the removal.
#include "menutool/SAMenuCloneFile.h"

#include <algorithm>

namespace karsel::menutool {
namespace {

constexpr std::size_t kContainerHeader = 8;
constexpr std::size_t kDirectoryEntry = 12;

}  // namespace

std::unique_ptr<NewMenuFile> NewMenuFile::create(std::string_view dosName)
{
    const dos::Result<dos::Handle> h = dos::create(dosName);
    if (!h.ok()) return nullptr;
    return std::unique_ptr<NewMenuFile>(new NewMenuFile(h.value, std::string(dosName)));
}

NewMenuFile::~NewMenuFile() { close(); }

void NewMenuFile::close()
{
    if (open_) {
        if (dos::close(handle_) != dos::err::none) failed_ = true;
    }
    open_ = false;
}

bool NewMenuFile::writeAt(std::uint32_t offset, std::span<const Byte> bytes)
{
    if (!open_ || failed_) return false;
    const dos::Result<std::uint32_t> at = dos::seek(handle_, static_cast<std::int32_t>(offset), dos::SeekFrom::start);
    const dos::Result<std::size_t> written = at.ok() ? dos::write(handle_, bytes) : dos::Result<std::size_t>{};
    if (!at.ok() || !written.ok() || written.value != bytes.size()) {
        failed_ = true;
        return false;
    }
    length_ = std::max<std::uint32_t>(length_, offset + static_cast<std::uint32_t>(bytes.size()));
    return true;
}

std::size_t NewMenuFile::readAt(std::uint32_t offset, std::span<Byte> out)
{
    if (!open_) return 0;
    const dos::Result<std::uint32_t> at = dos::seek(handle_, static_cast<std::int32_t>(offset), dos::SeekFrom::start);
    if (!at.ok()) return 0;
    const dos::Result<std::size_t> got = dos::read(handle_, out);
    return got.ok() ? got.value : 0;
}

bool NewMenuFile::finish(const MenuFileHeader& header, std::span<const Byte> defaults)
{
    if (!open_ || failed_) return false;
    std::array<Byte, kContainerHeader> container{};
    bool ok = readAt(0, container) == container.size() && loadLE16(&container[6]) == kMenuFileKind;
    Bytes directory(ok ? std::size_t{loadLE16(&container[4])} * kDirectoryEntry : 0);
    ok = ok && readAt(loadLE32(&container[0]), directory) == directory.size();
    bool headerDone = false;
    bool defaultsDone = false;
    for (std::size_t at = 0; ok && at < directory.size(); at += kDirectoryEntry) {
        const std::uint16_t id = loadLE16(&directory[at]);
        const std::uint16_t type = loadLE16(&directory[at + 2]);
        const std::uint32_t offset = loadLE32(&directory[at + 4]);
        const std::uint32_t size = loadLE32(&directory[at + 8]);
        if (!headerDone && type == kMenuRecordType && id == kHeaderId) {
            const Bytes bytes = encodeHeader(header);
            ok = writeAt(offset, std::span<const Byte>(bytes).first(std::min<std::size_t>(size, bytes.size())));
            headerDone = true;
        } else if (!defaultsDone && type == kValueType && id == kGlobalDefaultsId && size >= 2) {
            std::array<Byte, 2> word{};
            ok = readAt(offset, word) == word.size();
            const std::size_t n = std::min<std::size_t>({loadLE16(word.data()), size - 2, defaults.size()});
            ok = ok && writeAt(offset + 2, defaults.first(n));
            defaultsDone = true;
        }
    }
    ok = ok && headerDone && defaultsDone;
    close();
    return ok && !failed_;
}

void NewMenuFile::discard()
{
    close();
    (void)dos::remove(name_);
}

}  // namespace karsel::menutool
