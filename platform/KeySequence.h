// Keys as a terminal sends them: an arrow, function or editing key (or Alt with a key) sends
// ESC and more bytes at once, and those bytes together are one key; Esc alone is a lone ESC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace karsel::keys {

inline constexpr std::uint8_t kEscape = 27;
// A run of sequence bytes longer than this is cut here: the first part is one key.
inline constexpr std::size_t kMaxSequence = 32;

struct Key {
    std::uint8_t code = 0; // the character; 0 for a sequence key
    bool sequence = false; // a key that sent an escape sequence
    friend bool operator==(const Key&, const Key&) = default;
};

enum class Scan : std::uint8_t {
    more,     // the bytes begin a sequence that more bytes would continue
    sequence, // the first `length` bytes are one whole sequence
    escape,   // the ESC is a key of its own (Esc); the bytes after it are keys of their own
};

struct ScanResult {
    Scan scan = Scan::more;
    std::size_t length = 0;
    friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

// Looks at the bytes that have arrived so far, which begin with ESC (anything else, or no
// bytes, is the escape result of length 1). A result other than `more` never looks past the
// byte that decided it, so at most one byte after `length` has been taken.
[[nodiscard]] ScanResult scanSequence(std::span<const std::uint8_t> bytes);

// The key that began with ESC: `next` gives each following byte as it arrives, or nothing at
// a pause (the wait for a following byte has passed). A byte taken past the key is left in
// `unread` for the next read.
[[nodiscard]] Key finishKey(const std::function<std::optional<std::uint8_t>()>& next,
                            std::optional<std::uint8_t>& unread);

// Splits bytes that arrived together, followed by a pause, into keys: a sequence still
// incomplete at the end is one key (its bytes came together), a lone ESC at the end is Esc.
[[nodiscard]] std::vector<Key> splitKeys(std::span<const std::uint8_t> bytes);

} // namespace karsel::keys
