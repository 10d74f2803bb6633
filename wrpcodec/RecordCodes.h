// Field writers of the record stream: record codes, the cell header coded against the three
// coder registers, integer fields, label prefix codes, packed texts, packed numbers and the
// formula value forms. Each writes bits through the output writer; failures show in its ok().
#pragma once

#include "wrpcodec/OutputWriter.h"

#include <array>
#include <cstdint>
#include <span>

namespace karsel::wrp {

inline constexpr std::uint16_t kRegisterReset = 0xFFF0;

// Last format byte, column and row; all start at 0xFFF0.
struct CoderRegisters {
    std::uint16_t format = kRegisterReset;
    std::uint16_t column = kRegisterReset;
    std::uint16_t row = kRegisterReset;
    void reset() { format = column = row = kRegisterReset; }
};

enum RecordCode : unsigned {
    kSameAsAbove = 0,
    kIntegerCell = 1,
    kNumberCell = 2,
    kLabelCell = 3,
    kFormulaCell = 4,
    kOtherRecord = 5,
    kSameAsLeft = 6,
    kSameAsAboveAt = 7,
};

enum class FormulaValues { Full, Short, None };

// A packed text's payload: bits from the highest bit of byte 0 on, at most 255 bytes' worth.
inline constexpr std::size_t kPayloadCapacity = 256;
struct Payload {
    std::array<Byte, kPayloadCapacity> bytes{};
    unsigned bitCount = 0;
};

inline void recordCode(OutputWriter& out, unsigned code)
{
    out.bits(3, code);
}
void columnField(OutputWriter& out, CoderRegisters& regs, std::uint16_t column);
void rowField(OutputWriter& out, CoderRegisters& regs, std::uint16_t row);
void cellHeader(OutputWriter& out, CoderRegisters& regs, Byte format, std::uint16_t column,
                std::uint16_t row);
// recordCode() and cellHeader() in one write (at most 37 bits).
void cellStart(OutputWriter& out, CoderRegisters& regs, unsigned code, Byte format, std::uint16_t column,
               std::uint16_t row);
void integerField(OutputWriter& out, std::uint16_t value);

// Label prefix code of a label's first byte: 0 to 3 for \ ' " ^, else 4 (the byte is text).
[[nodiscard]] constexpr unsigned labelPrefixCode(Byte first)
{
    switch (first) {
    case 0x5C:
        return 0;
    case 0x27:
        return 1;
    case 0x22:
        return 2;
    case 0x5E:
        return 3;
    default:
        return 4;
    }
}
inline constexpr Byte kPrefixCharacters[4] = {0x5C, 0x27, 0x22, 0x5E};

// Byte count B and the bits E used in byte B of a payload of n bits.
[[nodiscard]] constexpr unsigned payloadByteCount(unsigned bitCount)
{
    return bitCount / 8 + 1;
}
void packedText(OutputWriter& out, const Payload& payload);

// Precision 0 to 3 of a double: the smallest that keeps every fraction bit that is set.
[[nodiscard]] unsigned numberPrecision(std::uint64_t bits);
// Writes an IEEE 754 double given as its 8 bytes, low byte first.
void packedNumber(OutputWriter& out, std::span<const Byte, 8> value);
// The 32-bit short form of a formula value.
[[nodiscard]] std::uint32_t shortFormulaValue(std::span<const Byte, 8> value);
void formulaValue(OutputWriter& out, FormulaValues form, std::span<const Byte, 8> value);

} // namespace karsel::wrp
