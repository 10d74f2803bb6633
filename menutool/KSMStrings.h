// The string pool of the MenuSpec reader: one fixed area of 65,000 bytes that holds the
// compressed names and descriptions of a parsed tree until the builder stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"

namespace karsel::menutool {

class StringPool {
public:
    static constexpr std::size_t kSize = 65000;  // positions 1 to kSize are usable

    StringPool();

    // Forgets every stored text; the next one starts at position 1.
    void reset() { top_ = 1; }

    // Stores `text` with its escapes resolved, compressed into at most 255 bytes, as a length
    // byte and the bytes. Returns the handle (the position where it starts; 0 for a text that
    // comes out empty, which is not stored), or nothing when the pool has no room for it.
    [[nodiscard]] std::optional<std::uint16_t> store(std::string_view text);

    // The compressed bytes stored at `handle` (without the length byte); empty for handle 0 or
    // a handle that does not name a stored text.
    [[nodiscard]] std::span<const Byte> fetch(std::uint16_t handle) const;

    // The number of characters of the text that store put at `handle`, which is what
    // decompressText gives back for its bytes; 0 for handle 0 and past the stored texts.
    [[nodiscard]] std::size_t length(std::uint16_t handle) const;

    // Next free position.
    [[nodiscard]] std::size_t top() const { return top_; }

private:
    Bytes area_;  // index 0 unused so that positions are the indexes
    std::size_t top_ = 1;
    Bytes lengths_;  // characters (a stored text has at most 255), by handle
};

}  // namespace karsel::menutool
