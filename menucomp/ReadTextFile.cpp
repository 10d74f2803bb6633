// The DOS text line reader used for the message file.
#include "menucomp/ReadTextFile.h"

#include <algorithm>

namespace karsel::menucomp {

namespace {
constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kCtrlZ = 26;
}  // namespace

void ReadTextFile::beginText(common::FileHandle file, std::span<std::uint8_t> buffer)
{
    file_ = file;
    buffer_ = buffer;
    lineNumber_ = 1;
    common::SetFilePos(file_, 0);
    fill();
}

// Reads the next buffer's worth; the text ends before the first Ctrl-Z in it.
void ReadTextFile::fill()
{
    const std::size_t got = common::ReadBytes(file_, buffer_);
    lastReadFull_ = got == buffer_.size() && !buffer_.empty();
    const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(got);
    const auto ctrlZ = std::find(buffer_.begin(), end, kCtrlZ);
    valid_ = static_cast<std::size_t>(ctrlZ - buffer_.begin());
    if (ctrlZ != end) lastReadFull_ = false;  // nothing after a Ctrl-Z belongs to the text
    position_ = 1;
}

bool ReadTextFile::readLine(common::String& line)
{
    line.clear();
    common::SetFileStatus(common::fstatus::ok);
    bool gotByte = false;
    bool endedAtCR = false;
    for (;;) {
        if (position_ > valid_) {
            if (lastReadFull_) {
                fill();
                common::SetFileStatus(common::fstatus::ok);
            } else {
                valid_ = 0;
                position_ = 1;
            }
            if (valid_ == 0) {
                common::SetFileStatus(common::fstatus::endOfFile);
                break;
            }
        }
        const std::uint8_t c = buffer_[position_ - 1];
        ++position_;
        if (c == kCR) {
            endedAtCR = true;
            break;
        }
        if (c == kLF) continue;
        gotByte = true;
        common::AppendChar(line, c);
    }
    if (common::FileStatus() == common::fstatus::ok) ++lineNumber_;
    return endedAtCR || gotByte;
}

}  // namespace karsel::menucomp
