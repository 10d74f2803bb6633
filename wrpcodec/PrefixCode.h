// The static prefix code of packed texts: one code per character class, shared by the engine
// and by any reader of its files.
#pragma once

#include <array>
#include <cstdint>

namespace karsel::wrp {

// Maps every byte value to a bit code of varying length, all of it worked out at compile time.
// characterClass() folds a byte to a class number, which picks an entry of kClassCodes, and
// characterSymbol() appends the low bits that tell apart the bytes of the two classes holding many
// characters. kCharacterSymbols keeps that result for each byte, so that coding a character takes
// one table load. Both cases of a letter give the same symbol, so the case has to travel outside
// these codes.
struct PrefixSymbol {
    std::uint16_t code; // read left to right from its highest of `length` bits
    // Leading zeros belong to a code, so its value means nothing without the length: 0b0000 with
    // length 4 and 0b00101 with length 5 differ from the plain numbers 0 and 5.
    std::uint8_t length;
};

// The classes add up as 1 for control bytes, 1 for the space, 32 for 0x21 to 0x40, 6 for 0x5B to
// 0x60, 26 for letters, 5 for 0x7B to 0x7F and 1 for the high bytes.
inline constexpr unsigned kClassCount = 72;

// Class codes, class 1 first. Class 1 (0x00 to 0x1F) is followed by 5 more bits and class 72
// (0x80 to 0xFF) by 7 more bits, the character's low bits.
inline constexpr std::array<PrefixSymbol, kClassCount> kClassCodes = {{{0b101011, 6},
                                                                       {0b111, 3},
                                                                       {0b10110001101111, 14},
                                                                       {0b1101111100, 10},
                                                                       {0b01011101010, 11},
                                                                       {0b11011111011, 11},
                                                                       {0b1101111101011, 13},
                                                                       {0b01011101011, 11},
                                                                       {0b0101110100, 10},
                                                                       {0b101111100, 9},
                                                                       {0b101111101, 9},
                                                                       {0b01011100, 8},
                                                                       {0b1011000110110, 13},
                                                                       {0b10111100, 8},
                                                                       {0b10100, 5},
                                                                       {0b100110, 6},
                                                                       {0b110111111, 9},
                                                                       {0b1001111, 7},
                                                                       {0b1010101, 7},
                                                                       {0b0101100, 7},
                                                                       {0b10101000, 8},
                                                                       {0b01111111, 8},
                                                                       {0b10101001, 8},
                                                                       {0b10011100, 8},
                                                                       {0b110111101, 9},
                                                                       {0b01011011, 8},
                                                                       {0b110111100, 9},
                                                                       {0b010111011, 9},
                                                                       {0b101100011010, 12},
                                                                       {0b1001110100, 10},
                                                                       {0b10110000, 8},
                                                                       {0b1001110110, 10},
                                                                       {0b110111110100, 12},
                                                                       {0b1101111101010, 13},
                                                                       {0b10011101011, 11},
                                                                       {0b10110001111, 11},
                                                                       {0b10110001100, 11},
                                                                       {0b101100011011100, 15},
                                                                       {0b10111111, 8},
                                                                       {0b1011000110111011, 16},
                                                                       {0b0110, 4},
                                                                       {0b1101110, 7},
                                                                       {0b10010, 5},
                                                                       {0b01010, 5},
                                                                       {0b1100, 4},
                                                                       {0b011110, 6},
                                                                       {0b001000, 6},
                                                                       {0b00101, 5},
                                                                       {0b0000, 4},
                                                                       {0b010110100, 9},
                                                                       {0b10111101, 8},
                                                                       {0b01110, 5},
                                                                       {0b110110, 6},
                                                                       {0b0011, 4},
                                                                       {0b0100, 4},
                                                                       {0b101101, 6},
                                                                       {0b1011000101, 10},
                                                                       {0b0001, 4},
                                                                       {0b11010, 5},
                                                                       {0b1000, 4},
                                                                       {0b101110, 6},
                                                                       {0b0111110, 7},
                                                                       {0b1011001, 7},
                                                                       {0b01111110, 8},
                                                                       {0b001001, 6},
                                                                       {0b10110001110, 11},
                                                                       {0b1011000100, 10},
                                                                       {0b10011101010, 11},
                                                                       {0b1001110111, 10},
                                                                       {0b010110101, 9},
                                                                       {0b1011000110111010, 16},
                                                                       {0b0101111, 7}}};

// Class (1 to 72) of a character; the two cases of a letter share a class.
constexpr unsigned characterClass(std::uint8_t c)
{
    // The tests run upward through the byte values, and each relies on the ones before it having
    // taken all lower bytes. Moving one would make its subtraction wrap or give a wrong class.
    if (c < 0x20)
        return 1;
    if (c == 0x20)
        return 2;
    // 0x21 gives class 3 and 0x40 gives class 34.
    if (c <= 0x40)
        return 3 + (c - 0x21u);
    // Upper case skips ahead to classes 41 to 66, because the six characters that follow 'Z' are
    // numbered before the letters.
    if (c <= 0x5A)
        return 41 + (c - 0x41u);
    // 0x5B to 0x60 fill classes 35 to 40, directly after '@' in class 34.
    if (c <= 0x60)
        return 35 + (c - 0x5Bu);
    // Same base as upper case, so 'a' and 'A' both give 41 and 'z' and 'Z' both give 66.
    if (c <= 0x7A)
        return 41 + (c - 0x61u);
    // Continues after the letters: 0x7B is class 67 and 0x7F is class 71.
    if (c <= 0x7F)
        return 67 + (c - 0x7Bu);
    return 72;
}

constexpr bool isUpper(std::uint8_t c)
{
    // Covers the ASCII letters only, the same range that characterClass() sends to classes 41 to
    // 66; a byte from 0x80 on is neither upper nor lower case.
    return c >= 'A' && c <= 'Z';
}
constexpr bool isLower(std::uint8_t c)
{
    return c >= 'a' && c <= 'z';
}
constexpr bool isLetter(std::uint8_t c)
{
    // True exactly for the bytes whose symbol loses information, namely the case.
    return isUpper(c) || isLower(c);
}

// The whole code of one character (class code and its extra bits), at most 16 bits; a letter's
// case bit is not included.
constexpr PrefixSymbol characterSymbol(std::uint8_t c)
{
    const unsigned cls = characterClass(c);
    // Classes count from 1 and the array from 0. characterClass() returns 1 to 72, so the index
    // stays within 0 to 71.
    const PrefixSymbol s = kClassCodes[cls - 1];
    // Byte 0x09 becomes 101011 followed by 01001, 11 bits in all. The shift works in int, so the
    // casts are needed for the result to go into the braces without a narrowing error.
    if (cls == 1)
        return {static_cast<std::uint16_t>((s.code << 5) | (c & 0x1F)),
                static_cast<std::uint8_t>(s.length + 5)};
    // Byte 0x85 becomes 0101111 followed by 0000101, 14 bits in all.
    if (cls == 72)
        return {static_cast<std::uint16_t>((s.code << 7) | (c & 0x7F)),
                static_cast<std::uint8_t>(s.length + 7)};
    // Every other class stands for one character or one letter pair, so the class code is already
    // whole; the longest, of classes 40 and 71, fill the 16 bits of `code`.
    return s;
}

// characterSymbol() for every byte, computed once.
inline constexpr std::array<PrefixSymbol, 256> kCharacterSymbols = [] {
    std::array<PrefixSymbol, 256> t{};
    // The counter is wider than a byte because an 8-bit one would wrap from 255 to 0 and never end
    // the loop.
    for (unsigned c = 0; c < 256; ++c)
        t[c] = characterSymbol(static_cast<std::uint8_t>(c));
    // Entry 0 holds the same 11 bits as kRunMarker, so those bits alone do not tell a zero byte
    // from the start of a run.
    return t;
}();

// The run marker: the class 1 code with the 5 bits 00000; an 8-bit count follows it.
inline constexpr PrefixSymbol kRunMarker = characterSymbol(0);
// Marker and count take 11 + 8 = 19 bits together, more than one PrefixSymbol can hold, and the
// count field reaches 255 at most.
inline constexpr unsigned kRunCountBits = 8;

} // namespace karsel::wrp
