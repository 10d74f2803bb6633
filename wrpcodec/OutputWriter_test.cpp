// The output writer at the bit level, the cipher against an independent decipher, and the
// byte layout of the header and closing sections.
#include "wrpcodec/FileLayout.h"
#include "wrpcodec/MemoryDos_test.h"
#include "wrpcodec/OutputWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace karsel;
using namespace karsel::wrp;
using karsel::wrp::testing::MemoryFile;

namespace {

// Packs bits most significant first, the plain way, for comparison.
struct BitList {
    std::vector<int> bits;
    void add(unsigned n, std::uint32_t v)
    {
        // The test comes before the decrement, so i runs from n - 1 down to 0 and a count of 0
        // adds nothing. Bits of v above the low n are ignored.
        for (unsigned i = n; i-- > 0;)
            bits.push_back((v >> i) & 1u);
    }
    Bytes bytes(std::size_t totalBits) const
    {
        // totalBits must be a multiple of 8. Asking for more bits than were added gives zero bits
        // at the end, which is how the writer's flush padding is modelled.
        Bytes out(totalBits / 8, 0);
        for (std::size_t i = 0; i < bits.size() && i < totalBits; ++i)
            if (bits[i])
                out[i / 8] = static_cast<Byte>(out[i / 8] | (0x80 >> (i % 8)));
        return out;
    }
};

// The service table in target holds a pointer to this object's own file, so a copied fixture would
// go on writing into the original's file. Build each one in place.
struct Fixture {
    MemoryFile file;
    DosTarget target;
    OutputWriter out;
    // The password is used up during reset(), which turns it into the cipher's tables, so the view
    // need not outlive the constructor. The default empty view leaves the cipher inactive.
    explicit Fixture(std::string_view password = {})
    {
        target.services = file.services();
        target.handle = 5;
        const std::span<const Byte> pw(reinterpret_cast<const Byte*>(password.data()), password.size());
        out.reset(target, pw, passwordCheckWord(pw));
    }
    // Pads the pending bits to the accumulator's 16 and sends the buffer out without a section
    // break, so the result is the plain stream plus padding.
    Bytes finish()
    {
        out.flushBits();
        out.writeBuffer();
        return file.bytes;
    }
};

class NoFormulas final : public FormulaListing {
  public:
    std::uint16_t formulaCount() const override { return 0; }
    void writeEntries(OutputWriter&) const override {}
};

// at + n must lie within b, so tests check the file's size before they read near its end.
std::string text(const Bytes& b, std::size_t at, std::size_t n)
{
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

} // namespace

TEST(OutputWriter, AccumulatorCarriesValuesAcrossWordBoundaries)
{
    // The first case by hand: 101 followed by the 13 bits 1101010111100 gives the bytes BA BC. In
    // the last case the value 7 is given with a count of 0 and must leave no trace.
    const std::vector<std::vector<std::pair<unsigned, std::uint32_t>>> cases = {
        {{3, 5}, {13, 0x1ABC}}, // exactly one word
        {{15, 0x7FFF}, {2, 2}}, // a word and one pending bit
        {{16, 0xBEEF}, {16, 0x1234}, {1, 1}},
        {{7, 0x55}, {11, 0x2AA}, {16, 0xF00F}, {9, 0x1FF}},
        {{0, 0}, {1, 1}, {0, 7}},
    };
    for (const auto& seq : cases) {
        Fixture f;
        BitList ref;
        std::size_t total = 0;
        for (auto [n, v] : seq) {
            f.out.bits(n, v);
            ref.add(n, v);
            total += n;
        }
        EXPECT_EQ(f.out.pendingBits(), total % 16);
        // Rounds up to whole 16-bit words, as the flush does: 17 bits become 32, while 16 stay 16
        // because nothing is pending.
        const std::size_t padded = (total + 15) / 16 * 16;
        EXPECT_EQ(f.finish(), ref.bytes(padded));
    }
}

TEST(OutputWriter, ByteStringsLeaveOnlyPendingModEight)
{
    const Bytes string3 = {0xA5, 0x3C, 0x81};
    for (unsigned p = 0; p < 16; ++p) {
        for (std::size_t len : {0u, 1u, 2u, 3u}) {
            Fixture f;
            BitList ref;
            f.out.bits(p, 0x5A5A);
            ref.add(p, 0x5A5A);
            f.out.byteString(std::span<const Byte>(string3.data(), len));
            for (std::size_t i = 0; i < len; ++i)
                ref.add(8, string3[i]);
            const std::size_t total = p + 8 * len;
            // No bytes leave P alone; one byte is 8 ordinary bits; longer strings send out every
            // whole byte they can.
            const unsigned pending = len <= 1 ? static_cast<unsigned>(total % 16) : p % 8;
            // Example: P = 13 and two bytes make 29 bits. Three whole bytes are sent and P becomes
            // 5, where plain counting modulo 16 would leave 13.
            EXPECT_EQ(f.out.pendingBits(), pending) << "P=" << p << " len=" << len;
            const std::size_t sent = total - pending;
            // The padding follows P and not the stream's length. With P = 13 and two bytes, 24
            // bits are sent and the remaining 5 are padded to 16, five bytes in all. With P = 8
            // and two bytes nothing is pending, so the file ends after an odd three bytes.
            EXPECT_EQ(f.finish(), ref.bytes(sent + (pending ? 16 : 0))) << "P=" << p << " len=" << len;
        }
    }
}

TEST(OutputWriter, FlushPadsToTwoBytesOrNothing)
{
    Fixture f;
    f.out.flushBits();
    EXPECT_EQ(f.out.bufferFill(), 0u);
    f.out.bits(1, 1);
    f.out.flushBits();
    EXPECT_EQ(f.finish(), (Bytes{0x80, 0x00}));
}

TEST(OutputWriter, SectionBreakOnlyWhenTheBufferHoldsBytes)
{
    // At 512 and 1024 the last raw byte fills the buffer and raw() writes it at once, so the
    // synchronisation point finds it empty and adds no break. 1025 leaves one byte over and gets
    // one.
    for (std::size_t fill : {0u, 1u, 511u, 512u, 1024u, 1025u}) {
        Fixture f;
        for (std::size_t i = 0; i < fill; ++i)
            f.out.raw('x');
        f.out.syncPoint();
        const bool broken = fill % 512 != 0;
        ASSERT_EQ(f.file.bytes.size(), fill + (broken ? 4 : 0)) << fill;
        if (broken) {
            EXPECT_EQ(text(f.file.bytes, fill, 4), "!\r\nZ");
        }
    }
}

TEST(OutputWriter, SavePositionAndSeekFlushAndBreakFirst)
{
    Fixture f;
    f.out.bits(4, 0xF);
    EXPECT_EQ(f.out.savePosition(), 6u); // two flushed bytes and a break
    f.out.raw('a');
    f.out.seek(1);
    f.out.raw('b');
    f.out.closingTrailer();
    // The seek first writes 'a' and its break at offsets 6 to 10. Then 'b' and the trailer replace
    // offsets 1 to 4, where the trailer's three bytes fall on the same three of the first break.
    // The 'Z' at offset 5 is left from that break.
    EXPECT_EQ(f.file.bytes, (Bytes{0xF0, 'b', '!', '\r', '\n', 'Z', 'a', '!', '\r', '\n', 'Z'}));
    EXPECT_TRUE(f.out.ok());
}

TEST(OutputWriter, FailedOrShortWritesAreStickyFailures)
{
    Fixture f;
    // The four characters and the break go out as one write of eight bytes, of which three fit.
    // The DOS error is 0 in that case, so the failure shows in the written count alone.
    f.file.diskSpace = 3;
    f.out.rawText("abcd");
    f.out.syncPoint();
    EXPECT_FALSE(f.out.ok());
    const int writes = f.file.writes;
    f.out.rawText("more");
    f.out.syncPoint();
    EXPECT_EQ(f.file.writes, writes); // nothing more is tried
}

TEST(OutputWriter, CheckWord)
{
    EXPECT_EQ(passwordCheckWord(Bytes{'A', 'B', 'C'}), 3 * 4096 + 65 + 66 * 2 + 67 * 3);
    // The positions 1 to 14 add up to 105, so the sum is 57344 + 26775 = 84119, which wraps to
    // 18583. This covers the reduction modulo 65536.
    EXPECT_EQ(passwordCheckWord(Bytes(14, 0xFF)), static_cast<std::uint16_t>(14 * 4096 + 0xFF * 105));
}

// Deciphers byte j of a section from scratch: the counters follow from j alone.
Byte decipher(Byte c, std::size_t j, const std::string& pw, std::uint16_t check)
{
    // pw must not be empty, since its length is the divisor. A round is one pass through the
    // password; the counters change between rounds, not within one.
    const std::size_t n = pw.size(), k = j % n, round = j / n;
    const unsigned r3 = static_cast<unsigned>((5 + round) % 8);
    // r4 moves on each time r3 wraps to 0. Rounds 0 to 2 have r3 = 5, 6, 7 and r4 = 11; round 3
    // has r3 = 0 and r4 = 12. After 128 rounds both are back at their start.
    const unsigned r4 = static_cast<unsigned>((11 + (5 + round) / 8) % 16);
    unsigned hi = check >> 8;
    // A rotation by 0 needs no special case: hi is at most 0xFF, so the right shift by 8 gives 0.
    // The same holds for the rotations below.
    hi = ((hi << r3) | (hi >> (8 - r3))) & 0xFF;
    unsigned d = (hi << 8) | (check & 0xFF);
    d = ((d << r4) | (d >> (16 - r4))) & 0xFFFF;
    const unsigned key = static_cast<Byte>(pw[k]);
    const unsigned m = (((key << (k % 8)) | (key >> (8 - k % 8))) & 0xFF) ^ (d >> 8);
    const unsigned x = (c ^ m) & 0xFF;
    // The writer rotates right by k mod 8 and then applies the mask, so the mask has to come off
    // before this left rotation.
    return static_cast<Byte>(((x << (k % 8)) | (x >> (8 - k % 8))) & 0xFF);
}

TEST(OutputWriter, CipherAgainstIndependentDecipher)
{
    for (const std::string pw : {"K", "ABC", "SECRETPASSWD14"}) {
        Fixture f(pw);
        const std::uint16_t check = passwordCheckWord(Bytes(pw.begin(), pw.end()));
        Bytes plain;
        // i * 37 alone repeats every 256 bytes; the i / 256 term shifts each run, so a byte taken
        // from a wrong block is noticed.
        for (std::size_t i = 0; i < 3000; ++i)
            plain.push_back(static_cast<Byte>(i * 37 + i / 256));
        for (std::size_t i = 0; i < 1500; ++i)
            f.out.coded(plain[i]);
        f.out.syncPoint(); // restarts the cipher
        for (std::size_t i = 1500; i < plain.size(); ++i)
            f.out.coded(plain[i]);
        f.out.writeBuffer();
        const Bytes& file = f.file.bytes;
        // The four extra bytes are the section break after byte 1500. writeBuffer() at the end
        // adds none.
        ASSERT_EQ(file.size(), plain.size() + 4);
        std::size_t mismatches = 0, same = 0;
        for (std::size_t i = 0; i < 1500; ++i) {
            mismatches += decipher(file[i], i, pw, check) != plain[i];
            same += file[i] == plain[i];
        }
        // Past the break the file runs four bytes ahead of the plain text, and the cipher's index
        // counts from 0 again.
        for (std::size_t i = 1500; i < plain.size(); ++i)
            mismatches += decipher(file[i + 4], i - 1500, pw, check) != plain[i];
        EXPECT_EQ(mismatches, 0u) << pw;
        // With an identity cipher the count would be 1500; a few equal bytes can occur by chance.
        EXPECT_LT(same, 100u) << pw; // the cipher does change the bytes
    }
}

// The stream a run of writer operations must give, worked out bit by bit: the bits in order,
// P counted apart (the byte-string rule and the flush padding depend on it), a section break
// wherever the buffer holds bytes at a synchronisation point. Each byte is marked raw or coded,
// with its place in its cipher section.
struct StreamModel {
    BitList stream;
    unsigned p = 0;
    std::size_t sectionStart = 0;    // byte where the current cipher section began
    std::size_t lastWrite = 0;       // byte after the last buffer write at a synchronisation point
    std::vector<bool> raw;           // per byte
    std::vector<std::size_t> section; // per byte: the start of its section
    std::vector<std::size_t> writes;  // the DOS writes' sizes

    // Whole bytes only: loose bits at the end are not counted until later bits complete their
    // byte.
    std::size_t bytes() const { return stream.bits.size() / 8; }
    // Labels the whole bytes that have no label yet. It must therefore run before the kind of byte
    // or the section start changes, or earlier bytes would get the wrong label.
    void mark(bool isRaw)
    {
        while (raw.size() < bytes()) {
            raw.push_back(isRaw);
            section.push_back(sectionStart);
        }
    }
    void bits(unsigned n, std::uint64_t v)
    {
        for (unsigned i = n; i-- > 0;)
            stream.bits.push_back(static_cast<int>((v >> i) & 1u));
        p = (p + n) % 16;
    }
    void byteString(const Bytes& b)
    {
        const unsigned before = p;
        for (Byte c : b)
            bits(8, c);
        // The stream gets the same bits either way; P alone differs, and it shows later in how
        // much the next flush pads.
        if (b.size() >= 2)
            p = before % 8;
    }
    void flush()
    {
        if (p != 0)
            bits(16 - p, 0);
    }
    void rawByte(Byte b) // goes in whole, outside the accumulator: P stays
    {
        // Whatever came before this byte was coded, so it is labelled first. The stream must be at
        // a byte boundary here.
        mark(false);
        const unsigned before = p;
        bits(8, b);
        p = before;
        mark(true);
    }
    void writesUpTo(std::size_t end)
    {
        // Blocks are counted from the last synchronisation point, where the buffer was left empty:
        // 1300 bytes since then give writes of 512, 512 and 276.
        for (std::size_t n = end - lastWrite; n > 0; n -= std::min<std::size_t>(n, 512))
            writes.push_back(std::min<std::size_t>(n, 512));
        lastWrite = end;
    }
    void sync()
    {
        mark(false);
        // The remainder modulo 512 is the buffer's fill. If the break itself fills the block, as
        // from 508 bytes, the result is a single write of 512.
        if ((bytes() - lastWrite) % 512 != 0)
            for (char c : std::string("!\r\nZ"))
                rawByte(static_cast<Byte>(c));
        writesUpTo(bytes());
        // The section restarts even when no break was written, because the writer resets its
        // cipher before it looks at the buffer's fill.
        sectionStart = bytes();
    }
};

TEST(OutputWriter, MixedWritesGiveTheModelsStreamAndCipher)
{
    for (const std::string pw : {"", "K", "ABC", "SECRETPASSWD14"}) {
        Fixture f(pw);
        StreamModel model;
        // The fixed seed makes every run, and every password, go through the same operations, so a
        // failure can be repeated.
        std::uint32_t seed = 12345;
        auto next = [&](std::uint32_t below) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of this generator repeat after short periods, so the lowest eight are
            // dropped.
            return (seed >> 8) % below;
        };
        // Long enough to cross many 512-byte blocks and the longest cipher period.
        while (model.bytes() < 9000) {
            switch (next(16)) {
            case 0: { // raw bytes between flushed bits
                // raw() and coded() assert that P is 0, so a flush has to precede them; the same
                // goes for the break at a synchronisation point.
                f.out.flushBits();
                model.flush();
                const std::string tag = next(2) ? "SFTSP" : "Z";
                f.out.rawText(tag);
                for (char c : tag)
                    model.rawByte(static_cast<Byte>(c));
                break;
            }
            case 1: { // coded words after a flush
                f.out.flushBits();
                model.flush();
                const auto w = static_cast<std::uint16_t>(next(65536));
                f.out.codedWord(w);
                // Low byte first, as codedWord() writes it. The two bytes add 16 to the model's P,
                // which leaves it at 0 like the writer's.
                model.bits(8, w & 0xFF);
                model.bits(8, w >> 8);
                break;
            }
            case 2:
                if (next(8) == 0) {
                    f.out.flushBits();
                    model.flush();
                    f.out.syncPoint();
                    model.sync();
                }
                break;
            case 3:
            case 4:
            case 5: { // byte strings of every length class, aligned or not
                // One length in four is 0 to 2, where the P rule changes; the others reach 599, so
                // a single string can cross a block end.
                Bytes b(next(4) == 0 ? next(3) : next(600));
                for (Byte& c : b)
                    c = static_cast<Byte>(next(256));
                f.out.byteString(b);
                model.byteString(b);
                break;
            }
            case 6: { // a packed text's bytes and last bits, read from a padded buffer
                const std::size_t count = next(4) == 0 ? next(3) : next(256);
                const unsigned lastBits = next(8);
                // The eight extra bytes are needed: the last 8-byte load may start at offset
                // count.
                Bytes b(count + 8);
                for (Byte& c : b)
                    c = static_cast<Byte>(next(256));
                f.out.paddedByteString(b.data(), count, lastBits);
                model.byteString(Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(count)));
                // The last bits are the high ones of the byte after the string, so lastBits = 3
                // takes its top three. They add to P after the string's own rule has been applied.
                model.bits(lastBits, b[count] >> (8 - lastBits));
                break;
            }
            case 7: { // a formula value's 8 bytes as one word, after 0 to 15 bits
                const unsigned n = next(16);
                const std::uint32_t v = next(1u << 16) & ((1u << n) - 1);
                f.out.bits(n, v);
                model.bits(n, v);
                Bytes b(8);
                std::uint64_t w = 0;
                for (Byte& c : b) {
                    c = static_cast<Byte>(next(256));
                    w = (w << 8) | c;
                }
                f.out.eightBytes(w);
                model.byteString(b);
                break;
            }
            default: {
                // 56 is the most bits() can take: with 7 loose bits before them they make 63,
                // which still fits the 64-bit register.
                const unsigned n = next(57);
                // The three parts fill all 64 bits, so v usually has bits set above the low n, and
                // the writer has to mask them off itself.
                const std::uint64_t v =
                    (std::uint64_t{next(1u << 24)} << 40) | (std::uint64_t{next(1u << 24)} << 16) | next(1u << 16);
                f.out.bits(n, v);
                model.bits(n, v & ((std::uint64_t{1} << n) - 1));
                break;
            }
            }
            // Checked after every step, so a wrong P is caught at the operation that caused it and
            // not at some later flush.
            ASSERT_EQ(f.out.pendingBits(), model.p);
        }
        f.out.flushBits();
        model.flush();
        f.out.writeBuffer();
        model.mark(false);
        model.writesUpTo(model.bytes());
        const Bytes plain = model.stream.bytes(model.stream.bits.size());
        const Bytes& file = f.file.bytes;
        ASSERT_EQ(file.size(), plain.size()) << pw;
        // The block boundaries must agree too, not just the bytes: a writer that split its output
        // differently would fail here.
        EXPECT_EQ(f.file.sizes, model.writes) << pw;
        const std::uint16_t check = passwordCheckWord(Bytes(pw.begin(), pw.end()));
        std::size_t wrong = 0, first = SIZE_MAX, coded = 0;
        for (std::size_t i = 0, j = 0; i < file.size(); ++i) {
            // j counts the coded bytes of the current section. Raw bytes do not advance the
            // cipher, so they must not advance j.
            if (i > 0 && model.section[i] != model.section[i - 1])
                j = 0;
            Byte expected = file[i];
            // The empty password has to be kept out of decipher(), which divides by the password's
            // length.
            if (!model.raw[i] && !pw.empty())
                expected = decipher(file[i], j++, pw, check);
            coded += !model.raw[i];
            if (expected != plain[i] && wrong++ == 0)
                first = i;
        }
        EXPECT_EQ(wrong, 0u) << "password \"" << pw << "\", first wrong byte " << first;
        // Guards the comparison above, which would prove little about the cipher if most of the
        // stream were raw.
        EXPECT_GT(coded, 8000u);
    }
}

TEST(OutputWriter, RawBytesAndBreaksAreNeverEnciphered)
{
    Fixture f("PW");
    f.out.rawText("SFTSP");
    f.out.syncPoint();
    EXPECT_EQ(text(f.file.bytes, 0, 9), "SFTSP!\r\nZ");
}

TEST(FileLayout, EmptyWorksheetOffsets)
{
    Fixture f;
    const LayoutPositions at = writeHeader(f.out, {true, false, false, true}, 0x1234);
    // 24 is 12 characters, a 4-byte break, a 4-byte field and another break. The table field
    // follows at 24 + 2 + 4 + 6 = 36.
    EXPECT_EQ(at.headerFields, 24u);
    EXPECT_EQ(at.tableField, 36u);
    ASSERT_TRUE(writeFinish(f.out, at, 0x1234, NoFormulas()));
    const Bytes& b = f.file.bytes;
    ASSERT_EQ(b.size(), 167u);
    EXPECT_EQ(text(b, 0, 12), "Z20YNNNYNNNY");
    EXPECT_EQ(text(b, 12, 4), "!\r\nZ");
    EXPECT_EQ(loadLE32(b.data() + 16), 0u);
    EXPECT_EQ(text(b, 20, 4), "!\r\nZ");
    EXPECT_EQ(loadLE16(b.data() + 24), 0x1234);
    // Positions are stored low byte first and point just past a break: the "SFTSP" section starts
    // at 46 and takes 9 bytes, so this one is 55.
    EXPECT_EQ(loadLE32(b.data() + 26), 55u); // the dictionary
    EXPECT_EQ(text(b, 30, 6), "!\r\nZ\nZ");
    EXPECT_EQ(loadLE32(b.data() + 36), 71u); // the pointer table
    EXPECT_EQ(text(b, 40, 6), "!\r\nZ\nZ");
    EXPECT_EQ(text(b, 46, 9), "SFTSP!\r\nZ");
    EXPECT_EQ(b[55], 0);
    EXPECT_EQ(b[56], 0);
    EXPECT_EQ(b[57], '!');
    EXPECT_EQ(text(b, 58, 13), "!\r\nZAPPTR!\r\nZ");
    EXPECT_EQ(loadLE16(b.data() + 71), 0);
    EXPECT_EQ(loadLE32(b.data() + 73), 141u); // slot 0: the end text
    // These 60 bytes are room for fifteen more 4-byte slots after slot 0. With the 2-byte word and
    // slot 0 the table runs from 71 to 136.
    for (std::size_t i = 77; i < 137; ++i)
        EXPECT_EQ(b[i], 0xEF) << i;
    EXPECT_EQ(text(b, 137, 4), "!\r\nZ");
    // The file closes with the three-character trailer, without the 'Z' that ends a section break.
    EXPECT_EQ(text(b, 141, 26), std::string(kEndText) + "!\r\n");
}

TEST(FileLayout, HeaderPlaceholdersStayWhenTheFinishNeverComes)
{
    Fixture f;
    (void)writeHeader(f.out, {}, 0xABCD);
    f.out.writeBuffer();
    const Bytes& b = f.file.bytes;
    ASSERT_EQ(b.size(), 46u);
    EXPECT_EQ(text(b, 3, 9), "NNNNNNNNY");
    for (std::size_t at : {24u, 26u, 28u})
        EXPECT_EQ(loadLE16(b.data() + at), 0xABCD);
    // Read low byte first, this is an 'N' followed by 0xAB. In a finished file the break after the
    // dictionary position covers these bytes, so the finish replaces more than the position
    // itself.
    EXPECT_EQ(loadLE16(b.data() + 30), 0xAB00 | 'N');
    EXPECT_EQ(loadLE16(b.data() + 36), 0x2121);
    EXPECT_EQ(loadLE16(b.data() + 40), 0x2100 | 'N');
}
