// Escape sequences of terminal keys: control sequences (ESC [ ...), the single-shift form of
// the function and keypad keys (ESC O ...), and Alt with a key (ESC and one character).
#include "platform/KeySequence.h"

#include <utility>

namespace karsel::keys {
namespace {

constexpr bool isFinal(std::uint8_t c) { return c >= 0x40 && c <= 0x7E; }
// Parameter bytes (digits, ';', '?' ...) and intermediate bytes (blank to '/').
constexpr bool isInner(std::uint8_t c) { return c >= 0x20 && c <= 0x3F; }

// The body of ESC [ or ESC O from position 2: inner bytes up to a final byte. A byte that
// cannot stand in a sequence (a control byte, a byte above 126) ends it before that byte.
ScanResult scanBody(std::span<const std::uint8_t> bytes)
{
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        if (i == kMaxSequence) return {Scan::sequence, kMaxSequence};
        const std::uint8_t c = bytes[i];
        if (isFinal(c)) return {Scan::sequence, i + 1};
        if (!isInner(c)) return {Scan::sequence, i};
    }
    return {Scan::more, bytes.size()};
}

} // namespace

ScanResult scanSequence(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || bytes[0] != kEscape) return {Scan::escape, 1};
    if (bytes.size() == 1) return {Scan::more, 1};
    const std::uint8_t second = bytes[1];
    if (second == '[' || second == 'O') {
        // The Linux console's F1 to F5 send ESC [ [ and a letter.
        if (second == '[' && bytes.size() >= 3 && bytes[2] == '[') {
            if (bytes.size() == 3) return {Scan::more, 3};
            return {Scan::sequence, isFinal(bytes[3]) ? std::size_t{4} : std::size_t{3}};
        }
        return scanBody(bytes);
    }
    // ESC before a control byte (another ESC, Enter) is Esc typed before that key; before
    // anything else it is Alt with that key.
    if (second < 0x20) return {Scan::escape, 1};
    return {Scan::sequence, 2};
}

Key finishKey(const std::function<std::optional<std::uint8_t>()>& next, std::optional<std::uint8_t>& unread)
{
    std::uint8_t seen[kMaxSequence + 1] = {kEscape};
    std::size_t n = 1;
    for (;;) {
        ScanResult r = scanSequence(std::span<const std::uint8_t>(seen, n));
        if (r.scan == Scan::more) {
            if (auto b = next()) {
                seen[n++] = *b;
                continue;
            }
            // A pause: an ESC alone is Esc; a sequence begun is one key, its bytes came together.
            r = {n == 1 ? Scan::escape : Scan::sequence, n};
        }
        if (r.length < n) unread = seen[r.length];
        return r.scan == Scan::escape ? Key{kEscape, false} : Key{0, true};
    }
}

std::vector<Key> splitKeys(std::span<const std::uint8_t> bytes)
{
    std::vector<Key> keys;
    std::optional<std::uint8_t> unread;
    std::size_t i = 0;
    auto next = [&]() -> std::optional<std::uint8_t> {
        if (unread) return std::exchange(unread, std::nullopt);
        if (i == bytes.size()) return std::nullopt;
        return bytes[i++];
    };
    while (auto b = next())
        keys.push_back(*b == kEscape ? finishKey(next, unread) : Key{*b, false});
    return keys;
}

} // namespace karsel::keys
