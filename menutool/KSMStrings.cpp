// The reader's string pool: texts with their escapes resolved, compressed, back to back.
#include "menutool/KSMStrings.h"

#include <algorithm>
#include <array>

#include "common/String.h"
#include "menutool/TextBlock.h"

namespace karsel::menutool {

StringPool::StringPool() : area_(kSize + 1, 0), lengths_(kSize + 1, 0) {}

std::optional<std::uint16_t> StringPool::store(std::string_view text)
{
    // A text without a backslash has no escapes to resolve: it is only cut to 255 characters.
    const bool escaped = text.find('\\') != std::string_view::npos;
    std::optional<common::String> expanded;
    if (escaped)
        common::ExpandEscapes(expanded.emplace(), common::String(text));
    std::array<Byte, 255> packed;
    std::size_t characters = 0;
    const std::size_t size = compressTextInto(
        escaped ? expanded->view() : text.substr(0, common::String::kMaxCapacity), packed, characters);
    if (size == 0) return std::uint16_t{0};
    if (top_ + size > kSize) return std::nullopt;  // length byte at top_, last byte at top_+size
    const std::size_t handle = top_;
    area_[handle] = static_cast<Byte>(size);
    std::copy_n(packed.begin(), size, area_.begin() + static_cast<std::ptrdiff_t>(handle + 1));
    top_ += size + 1;
    lengths_[handle] = static_cast<Byte>(characters);  // the text was cut to 255 characters
    return static_cast<std::uint16_t>(handle);
}

std::span<const Byte> StringPool::fetch(std::uint16_t handle) const
{
    if (handle == 0 || handle >= top_) return {};
    const std::size_t length = area_[handle];
    if (handle + length >= top_) return {};
    return std::span<const Byte>(area_).subspan(handle + 1, length);
}

std::size_t StringPool::length(std::uint16_t handle) const
{
    return handle < top_ ? lengths_[handle] : 0;
}

}  // namespace karsel::menutool
