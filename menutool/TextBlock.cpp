// Compression and decompression of menu texts with the fixed 4-bit code tables.
#include "menutool/TextBlock.h"

#include <algorithm>
#include <array>

namespace karsel::menutool {
namespace {

constexpr std::string_view kPrimary = " etaroisnlhcdu";     // codes 0 to 13
constexpr std::string_view kSecondary = "fpm.gbykwv,xSz-)"; // after code 14
constexpr Byte kSecondaryEscape = 14;
constexpr Byte kRawEscape = 15;

// Code table: for each character, its codes (one to three of them), the first in the low
// four bits.
struct CharCodes {
    std::uint16_t codes = 0;
    Byte count = 0;
};

constexpr std::array<CharCodes, 256> makeCodeTable()
{
    std::array<CharCodes, 256> table{};
    for (unsigned c = 0; c < 256; ++c)
        table[c] = {static_cast<std::uint16_t>(kRawEscape | (c & 0x0F) << 4 | (c >> 4) << 8), 3};
    for (unsigned i = 0; i < kSecondary.size(); ++i)
        table[static_cast<Byte>(kSecondary[i])] = {static_cast<std::uint16_t>(kSecondaryEscape | i << 4), 2};
    for (unsigned i = 0; i < kPrimary.size(); ++i)
        table[static_cast<Byte>(kPrimary[i])] = {static_cast<std::uint16_t>(i), 1};
    return table;
}

constexpr std::array<CharCodes, 256> kCodeTable = makeCodeTable();

enum class State : Byte { Code, Secondary, RawLow, RawHigh };

// What one stored byte gives when it is read in the Code or the Secondary state: up to two
// characters and the state after it. `general` marks a byte with a raw escape in it, which the
// decoder reads half by half (at the very end such an escape ends the text).
struct ByteStep {
    std::array<char, 2> chars{};
    Byte count = 0;
    State next = State::Code;
    bool general = false;
};

constexpr ByteStep stepOf(State state, Byte stored)
{
    ByteStep step;
    for (const Byte code : {static_cast<Byte>(stored & 0x0F), static_cast<Byte>(stored >> 4)}) {
        if (state == State::Secondary) {
            step.chars[step.count++] = kSecondary[code];
            state = State::Code;
        } else if (code < kSecondaryEscape) {
            step.chars[step.count++] = kPrimary[code];
        } else if (code == kSecondaryEscape) {
            state = State::Secondary;
        } else {
            step.general = true;
            return step;
        }
    }
    step.next = state;
    return step;
}

constexpr std::array<ByteStep, 256> makeStepTable(State state)
{
    std::array<ByteStep, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = stepOf(state, static_cast<Byte>(b));
    return table;
}

constexpr std::array<ByteStep, 256> kCodeSteps = makeStepTable(State::Code);
constexpr std::array<ByteStep, 256> kSecondarySteps = makeStepTable(State::Secondary);

} // namespace

std::size_t compressTextInto(std::string_view text, std::span<Byte> out, std::size_t& characters)
{
    characters = 0;
    if (text.empty() || out.empty())
        return 0;
    const std::size_t capacity = out.size();
    out[0] = static_cast<Byte>(text[0]);
    // Codes collect in a small register and go out a byte at a time, low half first; a code
    // left over at the end gets the filler code in the high half.
    std::size_t size = 1;
    unsigned pending = 0;
    unsigned pendingCodes = 0; // 0 or 1 between characters
    // A text that fits even at three codes a character needs no test per character.
    const bool fitsWhole = 1 + (3 * (text.size() - 1) + 1) / 2 <= capacity;
    std::size_t i = 1;
    for (; i < text.size(); ++i) {
        const CharCodes cc = kCodeTable[static_cast<Byte>(text[i])];
        // The bytes the codes so far and this character's need, the last one perhaps half full.
        if (!fitsWhole && size + (pendingCodes + cc.count + 1) / 2 > capacity)
            break;
        pending |= unsigned{cc.codes} << (4 * pendingCodes);
        pendingCodes += cc.count;
        for (; pendingCodes >= 2; pendingCodes -= 2) {
            out[size++] = static_cast<Byte>(pending);
            pending >>= 8;
        }
    }
    if (pendingCodes != 0)
        out[size++] = static_cast<Byte>(pending | (kRawEscape << 4));
    characters = i;
    return size;
}

Bytes compressText(std::string_view text, std::size_t capacity)
{
    if (text.empty() || capacity == 0)
        return {};
    // At most three codes a character: the whole text or the capacity, whichever is less.
    Bytes out(std::min(capacity, 1 + (3 * (text.size() - 1) + 1) / 2));
    std::size_t characters = 0;
    out.resize(compressTextInto(text, out, characters));
    return out;
}

std::string decompressText(std::span<const Byte> stored, std::size_t capacity)
{
    if (stored.empty() || capacity == 0)
        return {};
    // The first character and at most two a byte after it; filled by index and cut at the end.
    // One more place lets a byte's step store both of its characters whatever its count.
    std::string out(std::min(capacity, 1 + 2 * (stored.size() - 1)) + 1, '\0');
    std::size_t n = 0;
    out[n++] = static_cast<char>(stored[0]);
    State state = State::Code;
    Byte low = 0;
    for (std::size_t b = 1; b < stored.size() && n < capacity; ++b) {
        if (state == State::Code || state == State::Secondary) {
            // The common byte: its characters from the table, when they all fit.
            const ByteStep& step = (state == State::Code ? kCodeSteps : kSecondarySteps)[stored[b]];
            if (!step.general && n + step.count <= capacity) {
                out[n] = step.chars[0];
                out[n + 1] = step.chars[1];
                n += step.count;
                state = step.next;
                continue;
            }
        }
        const Byte lowCode = stored[b] & 0x0F;
        const Byte highCode = stored[b] >> 4;
        const bool lastByte = b + 1 == stored.size();
        for (int half = 0; half < 2 && n < capacity; ++half) {
            const Byte code = half == 0 ? lowCode : highCode;
            switch (state) {
            case State::Code:
                if (code < kSecondaryEscape) {
                    out[n++] = kPrimary[code];
                } else if (code == kSecondaryEscape) {
                    state = State::Secondary;
                } else if (lastByte) {
                    out.resize(n); // the filler code of an odd count, or a cut raw escape
                    return out;
                } else {
                    state = State::RawLow;
                }
                break;
            case State::Secondary:
                out[n++] = kSecondary[code];
                state = State::Code;
                break;
            case State::RawLow:
                low = code;
                state = State::RawHigh;
                break;
            case State::RawHigh:
                out[n++] = static_cast<char>(low | (code << 4));
                state = State::Code;
                break;
            }
        }
    }
    out.resize(n);
    return out;
}

} // namespace karsel::menutool
