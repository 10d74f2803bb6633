// Compression and decompression of menu texts with the fixed 4-bit code tables.
#include "menutool/TextBlock.h"

#include <array>
#include <vector>

namespace karsel::menutool {
namespace {

constexpr std::string_view kPrimary = " etaroisnlhcdu";     // codes 0 to 13
constexpr std::string_view kSecondary = "fpm.gbykwv,xSz-)"; // after code 14
constexpr Byte kSecondaryEscape = 14;
constexpr Byte kRawEscape = 15;

// Code table: for each character, its codes (one to three of them).
struct CharCodes {
    std::array<Byte, 3> code{};
    Byte count = 0;
};

std::array<CharCodes, 256> makeCodeTable()
{
    std::array<CharCodes, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = {{kRawEscape, static_cast<Byte>(c & 0x0F), static_cast<Byte>(c >> 4)}, 3};
    for (std::size_t i = 0; i < kSecondary.size(); ++i)
        table[static_cast<Byte>(kSecondary[i])] = {{kSecondaryEscape, static_cast<Byte>(i), 0}, 2};
    for (std::size_t i = 0; i < kPrimary.size(); ++i)
        table[static_cast<Byte>(kPrimary[i])] = {{static_cast<Byte>(i), 0, 0}, 1};
    return table;
}

const std::array<CharCodes, 256>& codeTable()
{
    static const std::array<CharCodes, 256> table = makeCodeTable();
    return table;
}

} // namespace

Bytes compressText(std::string_view text, std::size_t capacity)
{
    Bytes out;
    if (text.empty() || capacity == 0)
        return out;
    out.push_back(static_cast<Byte>(text[0]));
    std::vector<Byte> codes;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const CharCodes& cc = codeTable()[static_cast<Byte>(text[i])];
        if (1 + (codes.size() + cc.count + 1) / 2 > capacity)
            break;
        codes.insert(codes.end(), cc.code.begin(), cc.code.begin() + cc.count);
    }
    for (std::size_t i = 0; i < codes.size(); i += 2) {
        const Byte high = i + 1 < codes.size() ? codes[i + 1] : kRawEscape;
        out.push_back(static_cast<Byte>(codes[i] | (high << 4)));
    }
    return out;
}

std::string decompressText(std::span<const Byte> stored, std::size_t capacity)
{
    std::string out;
    if (stored.empty() || capacity == 0)
        return out;
    out.push_back(static_cast<char>(stored[0]));
    enum class State { Code, Secondary, RawLow, RawHigh } state = State::Code;
    Byte low = 0;
    for (std::size_t b = 1; b < stored.size() && out.size() < capacity; ++b) {
        const bool lastByte = b + 1 == stored.size();
        for (int half = 0; half < 2 && out.size() < capacity; ++half) {
            const Byte code = half == 0 ? (stored[b] & 0x0F) : (stored[b] >> 4);
            switch (state) {
            case State::Code:
                if (code < kSecondaryEscape)
                    out.push_back(kPrimary[code]);
                else if (code == kSecondaryEscape)
                    state = State::Secondary;
                else if (lastByte)
                    return out; // the filler code of an odd count, or a cut raw escape
                else
                    state = State::RawLow;
                break;
            case State::Secondary:
                out.push_back(kSecondary[code]);
                state = State::Code;
                break;
            case State::RawLow:
                low = code;
                state = State::RawHigh;
                break;
            case State::RawHigh:
                out.push_back(static_cast<char>(low | (code << 4)));
                state = State::Code;
                break;
            }
        }
    }
    return out;
}

} // namespace karsel::menutool
