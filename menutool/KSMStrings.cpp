// The reader's string pool and the escape rule of quoted MenuSpec texts.
#include "menutool/KSMStrings.h"

#include <algorithm>

#include "menutool/TextBlock.h"

namespace karsel::menutool {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string expandEscapes(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i++];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        while (digits < 3 && i < text.size() && isDigit(text[i])) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits > 0) out.push_back(static_cast<char>(value % 256));
        else if (i < text.size()) out.push_back(text[i++]);
        // A backslash at the very end stands for nothing (never for a character of code 0).
    }
    return out;
}

StringPool::StringPool() : area_(kSize + 1, 0) {}

std::optional<std::uint16_t> StringPool::store(std::string_view text)
{
    const Bytes packed = compressText(expandEscapes(text), 255);
    if (packed.empty()) return std::uint16_t{0};
    if (top_ + packed.size() > kSize) return std::nullopt;  // length byte at top_, last byte at top_+size
    const std::size_t handle = top_;
    area_[handle] = static_cast<Byte>(packed.size());
    std::copy(packed.begin(), packed.end(), area_.begin() + static_cast<std::ptrdiff_t>(handle + 1));
    top_ += packed.size() + 1;
    return static_cast<std::uint16_t>(handle);
}

std::span<const Byte> StringPool::fetch(std::uint16_t handle) const
{
    if (handle == 0 || handle >= top_) return {};
    const std::size_t length = area_[handle];
    if (handle + length >= top_) return {};
    return std::span<const Byte>(area_).subspan(handle + 1, length);
}

}  // namespace karsel::menutool
