// Field codings of the record stream, the static prefix code, and the worked example written
// field by field.
#include "wrpcodec/FileLayout.h"
#include "wrpcodec/MemoryDos_test.h"
#include "wrpcodec/PrefixCode.h"
#include "wrpcodec/RecordCodes.h"
#include "wrpcodec/TextCoder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

using namespace karsel;
using namespace karsel::wrp;
using karsel::wrp::testing::MemoryFile;

namespace {

// Collects what the field writers emit as a string of '0' and '1'.
struct Bits {
    // Receives the bytes that `out` writes. It is declared before `target` and `out`, so it is
    // destroyed after them.
    MemoryFile file;
    DosTarget target;
    OutputWriter out;
    Bits()
    {
        target.services = file.services();
        // The writer starts with nothing pending, so the first field of a test begins at the
        // highest bit of the first byte.
        out.reset(target, {}, 0);
    }
    // Ends the stream and returns its bits. Nothing here clears file.bytes, so each test calls
    // this once per Bits, after the last field.
    std::string take()
    {
        // Read before flushBits(), which pads the pending bits to 16 and so loses their number.
        // With 13 pending bits, 3 zeros are cut off again below; with none pending, cutting would
        // remove real bits or underflow the size of an empty string.
        const unsigned pending = out.pendingBits();
        out.flushBits();
        out.writeBuffer();
        std::string s;
        for (Byte b : file.bytes)
            for (int i = 7; i >= 0; --i)
                s += ((b >> i) & 1) ? '1' : '0';
        // Drop the flush padding: 16 - pending zero bits (none when nothing was pending).
        if (pending != 0)
            s.resize(s.size() - (16 - pending));
        return s;
    }
};

std::array<Byte, 8> doubleBytes(double d)
{
    const auto bits = std::bit_cast<std::uint64_t>(d);
    std::array<Byte, 8> v{};
    // Shifting, rather than copying memory, gives the low byte first on any host: 1.0 becomes six
    // zero bytes, then 0xF0 and 0x3F.
    for (int i = 0; i < 8; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<Byte>(bits >> (8 * i));
    return v;
}
// Takes the bit pattern itself, so a test can set single fraction bits or a NaN pattern without
// going through a double.
std::array<Byte, 8> rawBytes(std::uint64_t bits)
{
    std::array<Byte, 8> v{};
    for (int i = 0; i < 8; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<Byte>(bits >> (8 * i));
    return v;
}

std::span<const Byte> bytesOf(std::string_view s)
{
    // A view, not a copy: the characters must outlive the span, as string literals do.
    return {reinterpret_cast<const Byte*>(s.data()), s.size()};
}

} // namespace

TEST(RecordCodes, ColumnFieldCases)
{
    struct Case {
        // `reg` is the column register before the field is written. From 7, column 9 is a step of
        // 2 and gives 10 00, column 12 a step of 5 and gives 10 11, and column 13 a step of 6,
        // which needs the long form.
        std::uint16_t reg, column;
        const char* bits;
        // The register afterwards, which decides how the next column is coded.
        std::uint16_t after;
    } cases[] = {
        {7, 0, "00", 0},
        {7, 8, "01", 8},
        {7, 9, "1000", 9},
        {7, 12, "1011", 12},
        {7, 13, "1100001101", 13},
        {7, 6, "1100000110", 6},
        {kRegisterReset, 1, "1100000001", 1},
        {0, 0x1FF, "1111111111", 0xFF}, // only the low 8 bits are kept
    };
    for (const Case& c : cases) {
        Bits b;
        CoderRegisters regs;
        regs.column = c.reg;
        // The step is taken modulo 65536, so going back from 7 to 6 gives 0xFFFF and falls to the
        // long form. From the reset value 0xFFF0, column 1 gives 17 and does the same.
        columnField(b.out, regs, c.column);
        EXPECT_EQ(b.take(), c.bits) << c.reg << " " << c.column;
        EXPECT_EQ(regs.column, c.after);
    }
}

TEST(RecordCodes, RowFieldKeepsThirteenBits)
{
    Bits b;
    CoderRegisters regs;
    regs.row = 4;
    // The row equals the register, so a single 0 bit is enough.
    rowField(b.out, regs, 4);
    // 8192 is 0x2000, whose low 13 bits are all zero, so the field reads like that of row 0. The
    // register still keeps the whole row, and 8191 after it counts as a change.
    rowField(b.out, regs, 8192);
    rowField(b.out, regs, 8191);
    EXPECT_EQ(b.take(), "0"
                        "10000000000000"
                        "11111111111111");
    EXPECT_EQ(regs.row, 8191);
}

TEST(RecordCodes, CellHeaderResetsFormatAndColumnOnANewRow)
{
    Bits b;
    CoderRegisters regs;
    // Both format and column differ from the reset registers. Format 0xFF has its own short code
    // 10, and column 0 is 00 whatever the register holds.
    cellHeader(b.out, regs, 0xFF, 0, 0); // 10 00 1+row
    cellHeader(b.out, regs, 0xFF, 1, 0); // 00 01 0
    // Column 4 after column 1 is a step of 3, coded as 10 and then 3 - 2 = 01.
    cellHeader(b.out, regs, 0x12, 4, 0); // 11+fmt 1010 0
    // Format 0x12 is written again although the last cell had it, and column 5 after 4 does not
    // get the code 01, because the change of row sets both registers back first.
    cellHeader(b.out, regs, 0x12, 5, 1); // new row: 11+fmt 11+col 1+row
    EXPECT_EQ(b.take(), "10"
                        "00"
                        "10000000000000"
                        "00"
                        "01"
                        "0"
                        "1100010010"
                        "1001"
                        "0"
                        "1100010010"
                        "1100000101"
                        "10000000000001");
}

TEST(RecordCodes, FieldGroupWritesTheSameBitsAsFieldByField)
{
    // A step is a bit field (n bits of value) or, when `bytes` is set, a byte string, whose
    // pending-bit rule depends on the bits before it.
    struct Step {
        unsigned n;
        std::uint64_t value;
        // Null marks a bit field. An empty byte string therefore has to be "" and not null, so
        // that the zero-length call is tested too.
        const char* bytes = nullptr;
        // Given apart from the text because some strings contain zero bytes, where a length search
        // would stop early.
        std::size_t size = 0;
    };
    const std::vector<std::vector<Step>> cases = {
        // More than 48 bits gathered: handed over in parts.
        {{3, 5}, {37, 0x1234567ABCu}, {23, 0x7FFFFF}, {44, 0xABCDEF12345u}, {48, 0x123456789ABCu}, {1, 1}},
        // Byte strings of two and more bytes after loose bits, of one byte, and of none.
        {{5, 0x11}, {0, 0, "ab", 2}, {3, 1}},
        {{13, 0x1FFF},
         {0, 0, "x", 1},
         {0, 0, "", 0},
         {11, 3},
         {0, 0, "\x01\x02\x03\x04\x05\x06\x07\x08", 8},
         {2, 2}},
        {{8, 0x80}, {0, 0, "\xff\x00\xff", 3}, {0, 0, "zz", 2}},
    };
    // In the first case the group hands over 40 bits when the 23-bit field would make 63, then 23,
    // 44 and 48 bits in turn, leaving the last single bit to flush().
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Two writers get the same steps, one directly and one through the group; the direct one
        // supplies the expected result.
        Bits direct, grouped;
        FieldGroup fields(grouped.out);
        for (const Step& s : cases[i]) {
            const std::span<const Byte> bytes(reinterpret_cast<const Byte*>(s.bytes), s.size);
            if (s.bytes != nullptr) {
                direct.out.byteString(bytes);
                fields.byteString(bytes);
            } else {
                direct.out.bits(s.n, s.value);
                fields.bits(s.n, s.value);
            }
        }
        // The group still holds the fields since its last handover; without this call they would
        // be missing from both comparisons.
        fields.flush();
        // Compared before take(), which flushes the pending bits. It shows that both writers would
        // also carry on from the same position.
        EXPECT_EQ(grouped.out.pendingBits(), direct.out.pendingBits()) << "case " << i;
        EXPECT_EQ(grouped.take(), direct.take()) << "case " << i;
    }
}

TEST(RecordCodes, IntegerFieldAndPrefixCodes)
{
    Bits b;
    integerField(b.out, 127);
    // 128 is the first value that needs the long form: a 1 bit, then all 16 bits of the value. Up
    // to 127 the leading 0 bit of the 8 marks the short form.
    integerField(b.out, 128);
    EXPECT_EQ(b.take(), "01111111"
                        "10000000010000000");
    EXPECT_EQ(labelPrefixCode('\\'), 0u);
    EXPECT_EQ(labelPrefixCode('\''), 1u);
    EXPECT_EQ(labelPrefixCode('"'), 2u);
    EXPECT_EQ(labelPrefixCode('^'), 3u);
    // A first byte that is no prefix character gives 4, which means that the byte belongs to the
    // text.
    EXPECT_EQ(labelPrefixCode('A'), 4u);
}

TEST(RecordCodes, EmptyTextIsElevenBitsAndMode)
{
    Bits b;
    Payload p;
    // Even an empty text leaves 3 bits in the payload, so bitCount is 3 here and not 0.
    EXPECT_EQ(codeText({}, p), CaseMode::WordUpper);
    // 3 bits give a byte count of 3 / 8 + 1 = 1 with 3 bits used in that byte. No whole byte
    // precedes it, so the byte string is empty and just the 3 loose bits follow.
    packedText(b.out, p);
    EXPECT_EQ(b.take(), "00000001"
                        "011"
                        "100");
}

TEST(RecordCodes, PackedNumbers)
{
    struct Case {
        std::uint64_t bits;
        // In stream order: one bit for a short exponent, two for the precision, the sign, the
        // exponent in 6 or 11 bits, 8 fraction bits, then the rest. The short exponent is the
        // stored one less 992, so 1.0 has 1023 - 992 = 31, or 011111. 0x442 is 1090, above the
        // limit of 1055, and is written whole.
        const char* expect;
    } cases[] = {
        {std::bit_cast<std::uint64_t>(1.0), "100"
                                            "0"
                                            "011111"
                                            "00000000"},
        {std::bit_cast<std::uint64_t>(-1.5), "100"
                                             "1"
                                             "011111"
                                             "10000000"},
        // precision 1 to 3, and a long exponent
        {0x3FF0'0010'0000'0000, "101"
                                "0"
                                "011111"
                                "00000000"
                                "00000001"},
        {0x3FF0'0000'1000'0000, "110"
                                "0"
                                "011111"
                                "00000000"
                                "00000000"
                                "00000001"},
        {0x3FF0'0000'0000'0001, "111"
                                "0"
                                "011111"
                                "00000000"
                                "00000000"
                                "00000000"
                                "000000000000"
                                "0000000000000001"},
        // the lowest bit of each precision's band: 44 (none past the leading 8), 43, 35, 27
        {0x3FF0'1000'0000'0000, "100"
                                "0"
                                "011111"
                                "00000001"},
        {0x3FF0'0800'0000'0000, "101"
                                "0"
                                "011111"
                                "00000000"
                                "10000000"},
        {0x3FF0'0008'0000'0000, "110"
                                "0"
                                "011111"
                                "00000000"
                                "00000000"
                                "10000000"},
        {0x3FF0'0000'0800'0000, "111"
                                "0"
                                "011111"
                                "00000000"
                                "00000000"
                                "00000000"
                                "100000000000"
                                "0000000000000000"},
        {0x4420'0000'0000'0000, "000"
                                "0"
                                "10001000010"
                                "00000000"},
        {0, "000"
            "0"
            "00000000000"
            "00000000"},
    };
    for (const Case& c : cases) {
        Bits b;
        packedNumber(b.out, rawBytes(c.bits));
        EXPECT_EQ(b.take(), c.expect) << std::hex << c.bits;
    }
    Bits one;
    packedNumber(one.out, doubleBytes(1.0));
    // The shortest form there is: 3 + 1 + 6 + 8 bits, with no further fraction bits at precision
    // 0.
    EXPECT_EQ(one.take().size(), 18u);
}

TEST(RecordCodes, ShortFormulaValues)
{
    struct Case {
        std::uint64_t bits;
        // Sign, 8 exponent bits and the top 23 fraction bits. For -2.75 the exponent is 1024 - 896
        // = 128 and the fraction .375 gives 0x600 in its upper 12 bits.
        std::uint32_t expect;
    } cases[] = {
        {std::bit_cast<std::uint64_t>(1.0), 127u << 23},
        {std::bit_cast<std::uint64_t>(-2.75), (1u << 31) | (128u << 23) | (0x600u << 11)},
        // the low fraction bits are dropped, not rounded
        {0x3FF0'0000'1FFF'FFFF, (127u << 23) | 0},
        {0x3FF0'0000'2000'0000, (127u << 23) | 1},
        {0x0010'0000'0000'0000, 0},                              // too small
        {0xD000'0000'0000'0000, 0xFFu << 23},                    // too large: sign dropped
        {0x7FF8'0000'0000'0000, (0xFFu << 23) | (0x800u << 11)}, // E = 0x7FF, low word 0
        {0xFFF0'0000'00AB'1234, (1u << 31) | (0xFFu << 23) | (0x234u << 11) | 0xBB}, // low word set
    };
    // With exponent 0x7FF and a low word other than 0, that word fills the fraction instead:
    // 0x1234 gives 0x234 above, and below it the third byte 0xAB joined with 0x10 from the word,
    // which is 0xBB.
    for (const Case& c : cases)
        EXPECT_EQ(shortFormulaValue(rawBytes(c.bits)), c.expect) << std::hex << c.bits;
}

TEST(RecordCodes, FormulaValueForms)
{
    const auto v = doubleBytes(1.0);
    Bits full, shortForm, none;
    formulaValue(full.out, FormulaValues::Full, v);
    formulaValue(shortForm.out, FormulaValues::Short, v);
    formulaValue(none.out, FormulaValues::None, v);
    // The full form keeps the order of the eight stored bytes, low byte first, so 0xF0 and 0x3F
    // come last.
    EXPECT_EQ(full.take(), std::string(48, '0') + "11110000"
                                                  "00111111");
    // 1.0 has exponent 1023 - 896 = 127 and an empty fraction, the word 0x3F800000.
    EXPECT_EQ(shortForm.take(), "00111111100000000000000000000000");
    EXPECT_EQ(none.take(), "");
}

TEST(PrefixCode, IsACompletePrefixCode)
{
    // No code is a prefix of another, and the Kraft sum is exactly 1.
    double kraft = 0;
    for (unsigned i = 0; i < kClassCount; ++i) {
        const PrefixSymbol a = kClassCodes[i];
        // Lengths end at 16, so each term is a power of two that a double holds exactly, and the
        // sum gathers no rounding error.
        kraft += 1.0 / static_cast<double>(1u << a.length);
        for (unsigned j = 0; j < kClassCount; ++j) {
            if (i == j)
                continue;
            const PrefixSymbol b = kClassCodes[j];
            // A longer code cannot be a prefix of a shorter one, and the shift below would wrap.
            // The pair is tested when i and j have changed places; equal lengths pass through with
            // a shift of 0, which catches duplicates.
            if (b.length < a.length)
                continue;
            EXPECT_NE(b.code >> (b.length - a.length), a.code) << "class " << i + 1 << " prefixes " << j + 1;
        }
    }
    // With no code a prefix of another, a sum of 1 means that no bit pattern is left unused:
    // changing one code's length calls for changes in others.
    EXPECT_DOUBLE_EQ(kraft, 1.0);
    EXPECT_EQ(characterClass(' '), 2u);
    // The following checks sit at the edges of the ranges in characterClass(), where an offset
    // wrong by one would show.
    EXPECT_EQ(characterClass('@'), 34u);
    EXPECT_EQ(characterClass('a'), characterClass('A'));
    EXPECT_EQ(characterClass('`'), 40u);
    EXPECT_EQ(characterClass(0x7F), 71u);
    EXPECT_EQ(characterClass(0xFF), 72u);
    EXPECT_EQ(characterSymbol(0x85).length, 14u);
    EXPECT_EQ(kRunMarker.length, 11u);
}

// The worked example: four records coded with the field writers, after the header and before
// the closing sections.
TEST(RecordCodes, WorkedExampleByteExact)
{
    // A listing with no entries, so that the closing sections follow from the four records alone.
    class NoFormulas final : public FormulaListing {
      public:
        std::uint16_t formulaCount() const override { return 0; }
        void writeEntries(OutputWriter&) const override {}
    };
    MemoryFile file;
    DosTarget target{file.services(), 3};
    OutputWriter out;
    out.reset(target, {}, 0);
    // Comes before any record, and its result is kept because writeFinish() needs these positions
    // at the end.
    const LayoutPositions at = writeHeader(out, {}, 0);
    CoderRegisters regs;
    recordCode(out, kIntegerCell);
    cellHeader(out, regs, 0xFF, 0, 0);
    integerField(out, 5);
    // This record is its code alone and leaves the registers as they are. The label in column 2 is
    // therefore coded against column 0, as a step of 2: 1000.
    recordCode(out, kSameAsLeft);
    recordCode(out, kLabelCell);
    cellHeader(out, regs, 0xFF, 2, 0);
    out.bits(3, labelPrefixCode('\''));
    Payload p;
    EXPECT_EQ(codeText(bytesOf("Hello world"), p), CaseMode::FirstUpper);
    // 54 bits make 54 / 8 + 1 = 7 bytes with 54 % 8 = 6 bits used in the last, so six whole bytes
    // and then 6 loose bits are written.
    EXPECT_EQ(p.bitCount, 54u);
    packedText(out, p);
    recordCode(out, kNumberCell);
    cellHeader(out, regs, 0xFF, 0, 1);
    packedNumber(out, doubleBytes(1.0));
    // 13 pending bits take 3 bits of padding, so the last stream byte is five zero bits of the
    // fraction and three of padding.
    EXPECT_EQ(out.pendingBits(), 13u);
    ASSERT_TRUE(writeFinish(out, at, 0, NoFormulas()));

    const Bytes& b = file.bytes;
    // The first byte 0x31 is 001 for the integer cell, 10 for format 0xFF, 00 for column 0 and the
    // 1 that starts the row. 0x2E ends the value 5 with 00101 and adds 110, the same-as-left
    // record.
    const Bytes stream = {0x31, 0x00, 0x00, 0x2E, 0x64, 0x08, 0x3E, 0x65, 0xC7, 0x39,
                          0x3D, 0x94, 0x17, 0x29, 0x44, 0x00, 0x30, 0xF8, 0x00};
    // Stops the test if the file is too short, since the iterators below would otherwise run past
    // its end.
    ASSERT_GE(b.size(), 80u);
    // The records begin at byte 46 and take 19 bytes, so the closing sections start at byte 65.
    EXPECT_EQ(Bytes(b.begin() + 46, b.begin() + 65), stream);
    EXPECT_EQ(std::string(b.begin() + 65, b.begin() + 70), "SFTSP");
    // The 32-bit word at byte 26 holds the file position of the three bytes compared next.
    EXPECT_EQ(loadLE32(b.data() + 26), 74u);
    EXPECT_EQ(Bytes(b.begin() + 74, b.begin() + 77), (Bytes{0, 0, '!'}));
}
