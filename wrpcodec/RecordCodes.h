// Field writers of the record stream: record codes, the cell header coded against the three
// coder registers, integer fields, label prefix codes, packed texts, packed numbers and the
// formula value forms. Each writes bits to a sink: the output writer itself, or a field group
// that gathers a record's fields into few writes. Failures show in the writer's ok().
#pragma once

#include "wrpcodec/OutputWriter.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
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
// Eight bytes past the capacity let its bytes be read and stored as whole 8-byte words.
inline constexpr std::size_t kPayloadCapacity = 256;
struct Payload {
    std::array<Byte, kPayloadCapacity + 8> bytes{};
    unsigned bitCount = 0;
};

// Gathers the bit fields of one record and hands them to the writer in writes of up to 48
// bits: the same bits in the same order as field by field, in fewer calls. A byte string first
// hands over what is gathered, since its pending-bit rule depends on the bits before it.
// flush() hands over the rest; the record's coder calls it at the end of the record.
class FieldGroup {
  public:
    explicit FieldGroup(OutputWriter& out) : out_(out) {}
    FieldGroup(const FieldGroup&) = delete;
    FieldGroup& operator=(const FieldGroup&) = delete;

    // Appends n (1 to 48) bits, highest first; value holds exactly n bits (the field writers
    // build each field to its width).
    [[gnu::always_inline]] void bits(unsigned n, std::uint64_t value)
    {
        assert(n >= 1 && n <= kMaxGroup && (value >> n) == 0);
        if (length_ + n > kMaxGroup)
            flush();
        value_ = (value_ << n) | value;
        length_ += n;
    }
    [[gnu::always_inline]] void byteString(std::span<const Byte> bytes)
    {
        flush();
        out_.byteString(bytes);
    }
    [[gnu::always_inline]] void paddedByteString(const Byte* bytes, std::size_t count, unsigned lastBits)
    {
        flush();
        out_.paddedByteString(bytes, count, lastBits);
    }
    [[gnu::always_inline]] void eightBytes(std::uint64_t bytes)
    {
        flush();
        out_.eightBytes(bytes);
    }
    // The record's last field, 0 to 56 bits: the group and then these bits go to the writer
    // with no test of their lengths (the record's flush() then has nothing left to write).
    [[gnu::always_inline]] void lastBits(unsigned n, std::uint64_t value)
    {
        flush();
        out_.bits(n, value);
    }
    [[gnu::always_inline]] void flush()
    {
        if (length_ != 0)
            out_.bits(length_, value_); // the writer keeps only the low length_ bits
        length_ = 0;
    }

  private:
    static constexpr unsigned kMaxGroup = 48;
    OutputWriter& out_;
    std::uint64_t value_ = 0;
    unsigned length_ = 0;
};

template <class Sink> [[gnu::always_inline]] inline void recordCode(Sink& out, unsigned code)
{
    out.bits(3, code);
}

// A field's bits as they are built, so that a whole cell header reaches the sink in one write.
struct BitField {
    std::uint64_t value = 0;
    unsigned length = 0;
    [[gnu::always_inline]] void put(unsigned n, std::uint64_t v)
    {
        value = (value << n) | v;
        length += n;
    }
};

// The column field's bits, tested in this order: 00 column 0; 01 the register plus 1; 10 and
// two bits for a step of 2 to 5; else 11 and the low 8 bits. The register takes the low 8 bits.
[[gnu::always_inline]] inline void columnBits(BitField& f, CoderRegisters& regs, std::uint16_t column)
{
    const auto d = static_cast<std::uint16_t>(column - regs.column);
    if (column == 0)
        f.put(2, 0b00);
    else if (d == 1)
        f.put(2, 0b01);
    else if (d >= 2 && d <= 5)
        f.put(4, 0b1000u | (d - 2u));
    else
        f.put(10, 0b1100000000u | (column & 0xFFu));
    regs.column = column & 0xFF;
}

// 0 for the row of the register, else 1 and the row's low 13 bits.
[[gnu::always_inline]] inline void rowBits(BitField& f, CoderRegisters& regs, std::uint16_t row)
{
    if (row == regs.row)
        f.put(1, 0);
    else
        f.put(14, 0x2000u | (row & 0x1FFFu));
    regs.row = row;
}

// Format, column and row fields; a new row first sets the format and column registers back.
[[gnu::always_inline]] inline void headerBits(BitField& f, CoderRegisters& regs, Byte format,
                                              std::uint16_t column, std::uint16_t row)
{
    if (row != regs.row)
        regs.format = regs.column = kRegisterReset;
    // 00 the register's format, 10 format 0xFF, else 11 and the byte. Worked out without
    // branches: which of the three a cell takes is as good as random in most worksheets.
    const unsigned same = format == regs.format;
    const unsigned byteFollows = (format != 0xFF) & (same ^ 1u);
    f.put(2 + 8 * byteFollows, byteFollows * (0b1100000000u | format) + ((same | byteFollows) ^ 1u) * 0b10);
    regs.format = format;
    columnBits(f, regs, column);
    rowBits(f, regs, row);
}

template <class Sink>
[[gnu::always_inline]] inline void columnField(Sink& out, CoderRegisters& regs, std::uint16_t column)
{
    BitField f;
    columnBits(f, regs, column);
    out.bits(f.length, f.value);
}

template <class Sink>
[[gnu::always_inline]] inline void rowField(Sink& out, CoderRegisters& regs, std::uint16_t row)
{
    BitField f;
    rowBits(f, regs, row);
    out.bits(f.length, f.value);
}

template <class Sink>
[[gnu::always_inline]] inline void cellHeader(Sink& out, CoderRegisters& regs, Byte format,
                                              std::uint16_t column, std::uint16_t row)
{
    BitField f;
    headerBits(f, regs, format, column, row);
    out.bits(f.length, f.value);
}

// recordCode() and cellHeader() in one write (at most 37 bits).
template <class Sink>
[[gnu::always_inline]] inline void cellStart(Sink& out, CoderRegisters& regs, unsigned code, Byte format,
                                             std::uint16_t column, std::uint16_t row)
{
    BitField f;
    f.put(3, code);
    headerBits(f, regs, format, column, row);
    out.bits(f.length, f.value);
}

template <class Sink> [[gnu::always_inline]] inline void integerField(Sink& out, std::uint16_t value)
{
    if (value < 128)
        out.bits(8, value);
    else
        out.bits(17, 0x10000u | value);
}

// Label prefix code of a label's first byte: 0 to 3 for \ ' " ^, else 4 (the byte is text).
// One table load: labels of each alignment come mixed.
inline constexpr std::array<Byte, 256> kLabelPrefixCodes = [] {
    std::array<Byte, 256> t{};
    t.fill(4);
    t[0x5C] = 0;
    t[0x27] = 1;
    t[0x22] = 2;
    t[0x5E] = 3;
    return t;
}();
[[nodiscard]] constexpr unsigned labelPrefixCode(Byte first)
{
    return kLabelPrefixCodes[first];
}
inline constexpr Byte kPrefixCharacters[4] = {0x5C, 0x27, 0x22, 0x5E};

// Byte count B and the bits E used in byte B of a payload of n bits.
[[nodiscard]] constexpr unsigned payloadByteCount(unsigned bitCount)
{
    return bitCount / 8 + 1;
}

// B and E in 11 bits, the first B - 1 bytes as a byte string, then E bits of byte B; `bytes`
// holds the payload's B bytes, and the 8 bytes after them must be readable (they are read in
// whole words).
template <class Sink>
[[gnu::always_inline]] inline void packedText(Sink& out, const Byte* bytes, unsigned bitCount)
{
    const unsigned count = payloadByteCount(bitCount);
    const unsigned lastBits = bitCount % 8;
    out.bits(11, ((count & 0xFF) << 3) | lastBits); // a payload never has 256 bytes
    out.paddedByteString(bytes, count - 1, lastBits);
}
template <class Sink> [[gnu::always_inline]] inline void packedText(Sink& out, const Payload& p)
{
    packedText(out, p.bytes.data(), p.bitCount);
}

// The 8 little-endian bytes of a number as one word, in one load.
[[nodiscard]] inline std::uint64_t doubleBits(std::span<const Byte, 8> v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, v.data(), 8);
    if constexpr (std::endian::native == std::endian::big)
        bits = __builtin_bswap64(bits);
    return bits;
}
// Bits high to low of a number's word.
[[nodiscard]] constexpr std::uint32_t bitField(std::uint64_t bits, unsigned high, unsigned low)
{
    return static_cast<std::uint32_t>((bits >> low) & ((std::uint64_t{1} << (high - low + 1)) - 1));
}

// Precision 0 to 3 of a double: the smallest that keeps every fraction bit that is set.
// Counted from the lowest fraction bit that is set (bit 44 stands for none), without branches.
[[nodiscard]] constexpr unsigned numberPrecision(std::uint64_t bits)
{
    const int lowest = std::countr_zero(bits | (std::uint64_t{1} << 44));
    return unsigned{lowest < 28} + unsigned{lowest < 36} + unsigned{lowest < 44};
}

// Writes an IEEE 754 double given as its 8 bytes, low byte first.
template <class Sink>
[[gnu::always_inline]] inline void packedNumber(Sink& out, std::span<const Byte, 8> value)
{
    const std::uint64_t bits = doubleBits(value);
    const unsigned p = numberPrecision(bits);
    const std::uint32_t exponent = bitField(bits, 62, 52);
    const bool shortExponent = exponent >= 992 && exponent <= 1055;
    // Precision, sign, exponent and the fraction's leading 8 bits (at most 23 bits), then the
    // fraction's next 8, 16 or 44 bits.
    std::uint64_t head = ((shortExponent ? 4u : 0u) | p) << 1 | bitField(bits, 63, 63);
    head = shortExponent ? (head << 6) | (exponent - 992) : (head << 11) | exponent;
    const unsigned headLength = shortExponent ? 10 : 15;
    out.bits(headLength + 8, (head << 8) | bitField(bits, 51, 44));
    // Numbers of every precision come mixed, so the rest (0, 8, 16 or 44 bits) is written
    // without a test of its length.
    const unsigned restLength = (0x2C100800u >> (8 * p)) & 0xFFu;
    out.lastBits(restLength, (bits & ((std::uint64_t{1} << 44) - 1)) >> (44 - restLength));
}

// The 32-bit short form of a formula value.
[[nodiscard]] std::uint32_t shortFormulaValue(std::span<const Byte, 8> value);

template <class Sink>
[[gnu::always_inline]] inline void formulaValue(Sink& out, FormulaValues form, std::span<const Byte, 8> value)
{
    switch (form) {
    case FormulaValues::None:
        return;
    case FormulaValues::Short:
        out.bits(32, shortFormulaValue(value));
        return;
    case FormulaValues::Full:
        out.eightBytes(loadBE64(value.data()));
        return;
    }
}

} // namespace karsel::wrp
