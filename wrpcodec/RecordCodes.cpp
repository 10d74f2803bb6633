// Field writers of the record stream.
#include "wrpcodec/RecordCodes.h"

#include <bit>
#include <cstring>

namespace karsel::wrp {

namespace {
// A field as its bits and their count, so that a cell header goes out in one write.
struct Field {
    std::uint64_t value = 0;
    unsigned length = 0;
    void put(unsigned n, std::uint64_t v)
    {
        value = (value << n) | v;
        length += n;
    }
};

[[gnu::always_inline]] inline void columnBits(Field& f, CoderRegisters& regs, std::uint16_t column)
{
    const auto d = static_cast<std::uint16_t>(column - regs.column);
    if (column == 0)
        f.put(2, 0b00);
    else if (d == 1)
        f.put(2, 0b01);
    else if (d >= 2 && d <= 5)
        f.put(4, 0b1000 | (d - 2u));
    else
        f.put(10, 0b1100000000u | (column & 0xFFu));
    regs.column = column & 0xFF;
}

[[gnu::always_inline]] inline void rowBits(Field& f, CoderRegisters& regs, std::uint16_t row)
{
    if (row == regs.row)
        f.put(1, 0);
    else
        f.put(14, 0x2000u | (row & 0x1FFFu));
    regs.row = row;
}
} // namespace

void columnField(OutputWriter& out, CoderRegisters& regs, std::uint16_t column)
{
    Field f;
    columnBits(f, regs, column);
    out.bits(f.length, f.value);
}

void rowField(OutputWriter& out, CoderRegisters& regs, std::uint16_t row)
{
    Field f;
    rowBits(f, regs, row);
    out.bits(f.length, f.value);
}

namespace {
[[gnu::always_inline]] inline void headerBits(Field& f, CoderRegisters& regs, Byte format,
                                              std::uint16_t column, std::uint16_t row)
{
    if (row != regs.row)
        regs.format = regs.column = kRegisterReset;
    if (format == regs.format)
        f.put(2, 0b00);
    else if (format == 0xFF)
        f.put(2, 0b10);
    else
        f.put(10, 0b1100000000u | format);
    regs.format = format;
    columnBits(f, regs, column);
    rowBits(f, regs, row);
}
} // namespace

void cellHeader(OutputWriter& out, CoderRegisters& regs, Byte format, std::uint16_t column, std::uint16_t row)
{
    Field f;
    headerBits(f, regs, format, column, row);
    out.bits(f.length, f.value);
}

void cellStart(OutputWriter& out, CoderRegisters& regs, unsigned code, Byte format, std::uint16_t column,
               std::uint16_t row)
{
    Field f;
    f.put(3, code);
    headerBits(f, regs, format, column, row);
    out.bits(f.length, f.value);
}

void integerField(OutputWriter& out, std::uint16_t value)
{
    if (value < 128)
        out.bits(8, value);
    else
        out.bits(17, 0x10000u | value);
}

void packedText(OutputWriter& out, const Payload& p)
{
    const unsigned count = payloadByteCount(p.bitCount);
    const unsigned lastBits = p.bitCount % 8;
    out.bits(11, (count << 3) | lastBits);
    out.byteString(std::span<const Byte>(p.bytes.data(), count - 1));
    if (lastBits != 0)
        out.bits(lastBits, p.bytes[count - 1] >> (8 - lastBits));
}

namespace {
// The 8 little-endian bytes of a number as one word, in one load.
std::uint64_t doubleBits(std::span<const Byte, 8> v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, v.data(), 8);
    if constexpr (std::endian::native == std::endian::big)
        bits = __builtin_bswap64(bits);
    return bits;
}
std::uint32_t field(std::uint64_t bits, unsigned high, unsigned low)
{
    return static_cast<std::uint32_t>((bits >> low) & ((std::uint64_t{1} << (high - low + 1)) - 1));
}
} // namespace

unsigned numberPrecision(std::uint64_t bits)
{
    if (field(bits, 27, 0) != 0)
        return 3;
    if (field(bits, 35, 28) != 0)
        return 2;
    if (field(bits, 43, 36) != 0)
        return 1;
    return 0;
}

void packedNumber(OutputWriter& out, std::span<const Byte, 8> value)
{
    const std::uint64_t bits = doubleBits(value);
    const unsigned p = numberPrecision(bits);
    const std::uint32_t exponent = field(bits, 62, 52);
    const bool shortExponent = exponent >= 992 && exponent <= 1055;
    // Precision, sign, exponent and the fraction's leading 8 bits (at most 23 bits), then the
    // fraction's next 8, 16 or 44 bits.
    std::uint64_t head = ((shortExponent ? 4u : 0u) | p) << 1 | field(bits, 63, 63);
    head = shortExponent ? (head << 6) | (exponent - 992) : (head << 11) | exponent;
    const unsigned headLength = shortExponent ? 10 : 15;
    out.bits(headLength + 8, (head << 8) | field(bits, 51, 44));
    if (p >= 1) {
        const unsigned restLength = p == 1 ? 8 : p == 2 ? 16 : 44;
        out.bits(restLength, (bits & ((std::uint64_t{1} << 44) - 1)) >> (44 - restLength));
    }
}

std::uint32_t shortFormulaValue(std::span<const Byte, 8> value)
{
    const std::uint64_t bits = doubleBits(value);
    const std::uint32_t sign = field(bits, 63, 63);
    const auto e = static_cast<int>(field(bits, 62, 52));
    std::uint32_t exponent = 0, high = 0, low = 0;
    std::uint32_t s = sign;
    if (e == 0x7FF) {
        exponent = 0xFF;
        const std::uint32_t w = value[0] | (value[1] << 8u);
        if (w == 0) {
            high = field(bits, 51, 40);
            low = field(bits, 39, 29);
        } else {
            high = w & 0xFFF;
            low = (value[2] | ((w >> 8) & 0xF0)) & 0xFF;
        }
    } else if (e - 896 < 0) {
        s = 0;
    } else if (e - 896 >= 256) {
        s = 0;
        exponent = 0xFF;
    } else {
        exponent = static_cast<std::uint32_t>(e - 896);
        high = field(bits, 51, 40);
        low = field(bits, 39, 29);
    }
    return (s << 31) | (exponent << 23) | (high << 11) | low;
}

void formulaValue(OutputWriter& out, FormulaValues form, std::span<const Byte, 8> value)
{
    switch (form) {
    case FormulaValues::None:
        return;
    case FormulaValues::Short: {
        out.bits(32, shortFormulaValue(value));
        return;
    }
    case FormulaValues::Full:
        out.byteString(value);
        return;
    }
}

} // namespace karsel::wrp
