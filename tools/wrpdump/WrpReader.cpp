// The compressed worksheet reader behind wrpdump.
#include "tools/wrpdump/WrpReader.h"

#include "wrpcodec/FileLayout.h"
#include "wrpcodec/OutputWriter.h"
#include "wrpcodec/PrefixCode.h"
#include "wrpcodec/RecordCodes.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace karsel::wrpdump {

using namespace karsel::wrp;

namespace {

// Unpacks a compressed worksheet held in memory into plain records. readWorksheet tests the
// header, password and section positions, then loads the formula dictionary and checks the closing
// sections before it decodes the record stream, because formula cells refer to the dictionary by
// index. StreamDecoder pulls bit fields from a BitReader and keeps state between records: the last
// format, column and row, and two rows of earlier cells from which repeats are rebuilt. Records
// must therefore be decoded in order from the first. toRecordFile and listing turn the result into
// bytes or text.
constexpr std::size_t kStreamStart = 46;
// Register value at the start and after a range record. It lies above the 8-bit columns and 13-bit
// rows that the stream gives in full.
constexpr std::uint16_t kReset = 0xFFF0;

// Rotates within eight bits, with the count taken modulo 8: 0x81 by 1 gives 0x03.
Byte rotl8(unsigned v, unsigned n)
{
    n &= 7;
    v &= 0xFF;
    return static_cast<Byte>(n == 0 ? v : ((v << n) | (v >> (8 - n))));
}

// Undoes the password cipher over one section, from its fresh state.
class Decipher {
  public:
    // A section needs an object of its own, fed from its first byte in order; a skipped byte would
    // put the later ones out of step. The password is a view and must outlive the object.
    Decipher(std::span<const Byte> password, std::uint16_t check) : pw_(password), check_(check) {}
    Byte next(Byte c)
    {
        // Without a password the bytes pass unchanged, so plain files take the same path as
        // enciphered ones.
        if (pw_.empty())
            return c;
        const unsigned n = static_cast<unsigned>(pw_.size());
        // The check word is turned in two stages, its high byte alone by r3_, then the whole word
        // by r4_. Only the top byte of the result enters the mask.
        const Byte hi = rotl8(check_ >> 8, r3_);
        unsigned d = (static_cast<unsigned>(hi) << 8) | (check_ & 0xFFu);
        d = r4_ == 0 ? d : (((d << r4_) | (d >> (16 - r4_))) & 0xFFFF);
        // The password byte is turned by its own position, and so is the result of the xor.
        // Positions count modulo 8, so the tenth byte (k_ = 9) turns by 1.
        const Byte m = static_cast<Byte>(rotl8(pw_[k_], k_ % 8) ^ (d >> 8));
        const Byte plain = rotl8(static_cast<Byte>(c ^ m), k_ % 8);
        // The counters move like an odometer: k_ with every byte, r3_ after a pass through the
        // password, r4_ when r3_ comes round to 0. With 5 characters r3_ steps every 5 bytes and
        // r4_ every 40.
        if (++k_ == n) {
            k_ = 0;
            r3_ = (r3_ + 1) % 8;
            if (r3_ == 0)
                r4_ = (r4_ + 1) % 16;
        }
        return plain;
    }

  private:
    std::span<const Byte> pw_;
    std::uint16_t check_;
    unsigned k_ = 0, r3_ = kCipherR3, r4_ = kCipherR4;
};

// Treats the range as a section of its own, from a fresh cipher state. Callers must ensure from <=
// to <= file.size().
Bytes decipherRange(std::span<const Byte> file, std::size_t from, std::size_t to, std::span<const Byte> pw,
                    std::uint16_t check)
{
    Decipher d(pw, check);
    Bytes out;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i)
        out.push_back(d.next(file[i]));
    return out;
}

// Reads bits most significant first; a read past the end fails, sticky.
class BitReader {
  public:
    // bitCount may be less than the bytes hold, for a payload that ends inside a byte; it must not
    // be more.
    explicit BitReader(std::span<const Byte> bytes, std::size_t bitCount) : bytes_(bytes), total_(bitCount) {}
    explicit BitReader(std::span<const Byte> bytes) : BitReader(bytes, bytes.size() * 8) {}

    [[nodiscard]] bool ok() const { return ok_; }
    // Zero after a failure, so loops over the remaining bits end by themselves; ok() then tells
    // damage from a true end.
    [[nodiscard]] std::size_t remaining() const { return ok_ ? total_ - pos_ : 0; }
    [[nodiscard]] std::size_t position() const { return pos_; }
    // n is at most 32. A read that does not fit consumes nothing and returns 0, and so do the
    // reads after it, which lets callers take several fields and test ok() once.
    std::uint32_t get(unsigned n)
    {
        if (!ok_ || n > total_ - pos_) {
            ok_ = false;
            return 0;
        }
        std::uint32_t v = 0;
        // Position 10 is byte 1, shifted right by 7 - 2 = 5.
        for (unsigned i = 0; i < n; ++i, ++pos_)
            v = (v << 1) | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
        return v;
    }
    // The next 16 bits without moving, zeros past the end.
    [[nodiscard]] std::uint32_t peek16() const
    {
        // The zeros let a short last code still index the class table; the caller compares the
        // code's length with remaining() to refuse one that needed them.
        std::uint32_t v = 0;
        for (std::size_t i = 0, p = pos_; i < 16; ++i, ++p)
            v = (v << 1) | (p < total_ ? ((bytes_[p / 8] >> (7 - p % 8)) & 1u) : 0u);
        return v;
    }
    void skip(unsigned n) { (void)get(n); }
    void fail() { ok_ = false; }
    [[nodiscard]] bool restIsZero() const
    {
        for (std::size_t p = pos_; p < total_; ++p)
            if ((bytes_[p / 8] >> (7 - p % 8)) & 1u)
                return false;
        return true;
    }

  private:
    std::span<const Byte> bytes_;
    std::size_t total_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Class of the prefix code that the next 16 bits start with (0 when none).
const std::array<Byte, 65536>& classTable()
{
    static const std::array<Byte, 65536> table = [] {
        std::array<Byte, 65536> t{};
        for (unsigned cls = 1; cls <= kClassCount; ++cls) {
            const PrefixSymbol s = kClassCodes[cls - 1];
            // A code fills every 16-bit value that starts with it: a 5-bit code takes 1 << 11 =
            // 2048 slots. One lookup then finds the class, and kClassCodes gives its length. Slots
            // that no code covers stay 0.
            const unsigned shift = 16u - s.length;
            for (unsigned low = 0; low < (1u << shift); ++low)
                t[(s.code << shift) | low] = static_cast<Byte>(cls);
        }
        return t;
    }();
    return table;
}

// The character of a class other than 1 and 72 (letters in lower case).
Byte classCharacter(unsigned cls)
{
    // The classes follow ASCII order but leave out the capitals, since case is coded apart: 3 to
    // 34 are 0x21 to 0x40, 35 to 40 are 0x5B to 0x60, 41 to 66 are a to z. Class 43 gives c.
    if (cls == 2)
        return 0x20;
    if (cls <= 34)
        return static_cast<Byte>(0x21 + cls - 3);
    if (cls <= 40)
        return static_cast<Byte>(0x5B + cls - 35);
    if (cls <= 66)
        return static_cast<Byte>(0x61 + cls - 41);
    return static_cast<Byte>(0x7B + cls - 67);
}

// Decodes a packed text's payload; false when it is damaged.
bool decodePayload(BitReader& in, Bytes& text)
{
    const unsigned count = in.get(8);
    const unsigned lastBits = in.get(3);
    if (!in.ok() || count == 0)
        return false;
    // count includes the last, partly used byte: count 3 with lastBits 5 gives 2 * 8 + 5 = 21 bits
    // in 3 payload bytes.
    const std::size_t bits = (count - 1) * 8u + lastBits;
    if (bits > in.remaining())
        return false;
    // Copied to a byte boundary, because the stream is not aligned and the first whole byte
    // decides between the two forms.
    Bytes payload((bits + 7) / 8, 0);
    for (std::size_t i = 0; i < bits; ++i)
        if (in.get(1))
            payload[i / 8] = static_cast<Byte>(payload[i / 8] | (0x80 >> (i % 8)));
    text.clear();
    // 0x1F marks the literal form, where a run is written as byte, 0, count: 41 42 00 03 after the
    // mark gives ABBB. As packed text 0x1F would begin with mode 0, which is refused below, so the
    // forms cannot be confused.
    if (bits >= 8 && payload[0] == 0x1F) {
        const std::size_t n = bits / 8;
        for (std::size_t i = 1; i < n;) {
            if (i + 2 < n && payload[i + 1] == 0) {
                text.insert(text.end(), payload[i + 2], payload[i]);
                i += 3;
            } else {
                // Zero is the run marker and not a character here. A run cut off before its count
                // also ends up at this test.
                if (payload[i] == 0)
                    return false;
                text.push_back(payload[i++]);
            }
        }
        return true;
    }
    BitReader p(payload, bits);
    // The mode sets the case of letters for the whole text: 1 lower, 2 upper, 3 first letter
    // upper, 4 first letter of a word upper, 5 one bit after each letter.
    const unsigned mode = p.get(3);
    if (!p.ok() || mode == 0 || mode > 5)
        return false;
    bool atWordStart = true, firstLetter = true;
    while (p.remaining() > 0) {
        const unsigned cls = classTable()[p.peek16()];
        // Class 0 starts no code; a code longer than the rest matched only through the zeros of
        // peek16().
        if (cls == 0 || kClassCodes[cls - 1].length > p.remaining())
            return false;
        p.skip(kClassCodes[cls - 1].length);
        Byte c = 0;
        // Five more bits follow class 1: 1 to 31 are the control characters themselves, 0
        // introduces a run.
        if (cls == 1) {
            c = static_cast<Byte>(p.get(5));
            if (c == 0) { // run marker: the last character stands n times in all
                const unsigned n = p.get(8);
                if (!p.ok() || text.empty() || n == 0)
                    return false;
                // n includes the character already in the text, so A with n = 4 becomes AAAA. The
                // copy keeps its case and takes no case bit.
                text.insert(text.end(), n - 1, text.back());
                continue;
            }
        } else if (cls == 72) {
            c = static_cast<Byte>(0x80 | p.get(7));
        } else {
            c = classCharacter(cls);
        }
        if (isLetter(c)) {
            bool upper = false;
            switch (mode) {
            case 1:
                upper = false;
                break;
            case 2:
                upper = true;
                break;
            case 3:
                upper = firstLetter;
                break;
            case 4:
                upper = atWordStart;
                break;
            default:
                upper = p.get(1) != 0;
                break;
            }
            if (upper)
                c = static_cast<Byte>(c - 0x20);
            atWordStart = false;
            // Digits and punctuation leave both flags as they are, and only a space opens a new
            // word: in mode 4 x-ray becomes X-ray and 2nd becomes 2Nd.
            firstLetter = false;
        } else if (c == 0x20) {
            atWordStart = true;
        }
        if (!p.ok())
            return false;
        text.push_back(c);
    }
    return p.ok();
}

// What the history remembers of a cell: enough to rebuild a repeat of it.
struct Cell {
    // False in the slots of a cleared row, so that a repeat of a column without a cell can be
    // refused.
    bool present = false;
    std::uint16_t type = 0;
    Byte format = 0;
    Bytes value; // integer, number or label data from offset 5; formula bytes for formulas
    bool inlineFormula = false;
};

// Serves for one run over one stream, since registers and history depend on the records before. It
// keeps a reference to the file, for options and formulas, and a view of the stream; both must
// outlive it.
class StreamDecoder {
  public:
    StreamDecoder(const DecodedFile& file, std::span<const Byte> stream) : file_(file), in_(stream) {}

    // Decodes until only the flush padding is left; false with a reason on damage.
    bool run(std::vector<DecodedRecord>& out, std::string& error)
    {
        while (in_.remaining() > 0) {
            // Fewer than 16 bits, all zero, end the stream. A longer tail or a set bit is decoded
            // as a record, and a cut-off one then fails.
            if (in_.remaining() < 16 && in_.restIsZero())
                return true;
            // Kept from before the record, as a failed decode leaves the reader somewhere inside
            // it.
            const std::size_t at = in_.position();
            DecodedRecord r;
            if (!record(r) || !in_.ok()) {
                error = "damaged record stream at bit " + std::to_string(at) + " (record " +
                        std::to_string(out.size() + 1) + ")";
                return false;
            }
            out.push_back(std::move(r));
        }
        return true;
    }

  private:
    // Two bits choose column 0, the last column + 1, the last + 2 to 5, or eight bits in full.
    // After column 7, choice 2 with extra bits 3 gives 7 + 2 + 3 = 12.
    std::uint16_t columnField()
    {
        std::uint16_t column = 0;
        switch (in_.get(2)) {
        case 0:
            column = 0;
            break;
        case 1:
            column = static_cast<std::uint16_t>(regs_.column + 1);
            break;
        case 2:
            column = static_cast<std::uint16_t>(regs_.column + 2 + in_.get(2));
            break;
        default:
            column = static_cast<std::uint16_t>(in_.get(8));
            break;
        }
        // The register keeps eight bits while the returned column is not cut: after 255 the next
        // column returns as 256 and the register holds 0.
        regs_.column = column & 0xFF;
        return column;
    }
    // A clear bit repeats the last row; a set one is followed by 13 bits, rows 0 to 8191.
    std::uint16_t rowField()
    {
        if (in_.get(1) != 0)
            regs_.row = static_cast<std::uint16_t>(in_.get(13));
        return regs_.row;
    }
    // Reads format, column and row in stream order and leaves them in the registers for the next
    // record. It reports damage through the reader alone, so callers must test ok().
    void header(Byte& format, std::uint16_t& column, std::uint16_t& row)
    {
        switch (in_.get(2)) {
        case 0:
            format = static_cast<Byte>(regs_.format);
            break;
        case 2:
            format = 0xFF;
            break;
        case 3:
            format = static_cast<Byte>(in_.get(8));
            break;
        default:
            in_.fail();
            format = 0;
            break; // 01 is no format field
        }
        regs_.format = format;
        column = columnField();
        // On a new row the writer coded format and column against fresh registers, which for
        // columns 0 to 255 means in full: the registers above already read right.
        row = rowField();
    }
    // Values 0 to 127 fit the short form of 8 bits with its flag; the long form takes 17.
    std::uint16_t integerField() { return static_cast<std::uint16_t>(in_.get(1) ? in_.get(16) : in_.get(7)); }
    // Tests the whole length before taking a byte. The empty result of a failure looks like n = 0,
    // and ok() tells them apart.
    Bytes bytes(std::size_t n)
    {
        Bytes b;
        if (n * 8 > in_.remaining()) {
            in_.fail();
            return b;
        }
        for (std::size_t i = 0; i < n; ++i)
            b.push_back(static_cast<Byte>(in_.get(8)));
        return b;
    }

    std::array<Byte, 8> formulaValue()
    {
        std::array<Byte, 8> v{};
        // The stream holds no value under this option, so the cell gets eight zero bytes, which
        // read as 0.0.
        if (file_.noFormulaValues)
            return v;
        if (!file_.shortFormulaValues) {
            const Bytes b = bytes(8);
            if (b.size() == 8)
                std::memcpy(v.data(), b.data(), 8);
            return v;
        }
        // A single-precision number: sign, 8 exponent bits, and 23 fraction bits split here into
        // 12 and 11.
        const std::uint32_t s = in_.get(32);
        const std::uint64_t sign = s >> 31, exponent = (s >> 23) & 0xFF, high = (s >> 11) & 0xFFF,
                            low = s & 0x7FF;
        std::uint64_t bits = sign << 63;
        // Zero is left out, because the added 896 would make it a tiny nonzero number; its sign
        // stays.
        if (exponent != 0 || high != 0 || low != 0) {
            // Moves the exponent from bias 127 to bias 1023: 1.0 has 127, and 127 + 896 = 1023.
            // 0xFF, for infinity and NaN, becomes 0x7FF.
            const std::uint64_t e = exponent == 0xFF ? 0x7FF : exponent + 896;
            bits |= (e << 52) | (high << 40) | (low << 29);
        }
        for (int i = 0; i < 8; ++i)
            v[static_cast<std::size_t>(i)] = static_cast<Byte>(bits >> (8 * i));
        return v;
    }

    std::array<Byte, 8> numberValue()
    {
        // Bit 2 of form chooses the short exponent, 6 bits above 992, and the low two bits the
        // precision. 1.5 can take form 4, sign 0, exponent 31 and fraction 0x80: 18 bits instead
        // of 64.
        const unsigned form = in_.get(3);
        const unsigned p = form & 3;
        std::uint64_t bits = std::uint64_t{in_.get(1)} << 63;
        const std::uint64_t e = (form & 4) ? in_.get(6) + 992u : in_.get(11);
        bits |= e << 52;
        // The fraction fills from the top: p of 0, 1 or 2 gives 8, 16 or 24 bits, and 3 gives all
        // 52 (24 + 12 + 16). Bits not sent stay 0.
        bits |= std::uint64_t{in_.get(8)} << 44;
        if (p >= 1)
            bits |= std::uint64_t{in_.get(8)} << 36;
        if (p >= 2)
            bits |= std::uint64_t{in_.get(8)} << 28;
        if (p == 3) {
            bits |= std::uint64_t{in_.get(12)} << 16;
            bits |= in_.get(16);
        }
        std::array<Byte, 8> v{};
        for (int i = 0; i < 8; ++i)
            v[static_cast<std::size_t>(i)] = static_cast<Byte>(bits >> (8 * i));
        return v;
    }

    // Moves the position tracking to a cell, as the writer does for every history cell.
    void track(std::uint16_t row, std::uint16_t column, const Cell& cell)
    {
        // Further right in the same row keeps both rows, the next row makes this one the row
        // above, and a step back or a skipped row drops the history. After row 4, row 5 shifts and
        // row 6 clears.
        if (row == currentRow_ && column > currentColumn_) {
        } else if (row == static_cast<std::uint16_t>(currentRow_ + 1)) {
            above_ = thisRow_;
            thisRow_ = {};
            aboveAvailable_ = true;
        } else {
            above_ = {};
            thisRow_ = {};
            aboveAvailable_ = false;
        }
        currentRow_ = row;
        currentColumn_ = column;
        // Columns above 255 have no slot; the position still moves to them.
        if (column < thisRow_.size())
            thisRow_[column] = cell;
        tracking_ = true;
    }

    static Bytes cellData(Byte format, std::uint16_t column, std::uint16_t row)
    {
        Bytes d(5);
        d[0] = format;
        storeLE16(d.data() + 1, column);
        storeLE16(d.data() + 3, row);
        return d;
    }

    // Rebuilds the record of a cell; for formulas the value comes from the stream.
    DecodedRecord cellRecord(const Cell& cell, std::uint16_t column, std::uint16_t row)
    {
        DecodedRecord r;
        r.type = cell.type;
        r.data = cellData(cell.format, column, row);
        // The head takes 5 bytes, the value 8 and the length 2, so formula bytes start at 15. The
        // value is read from the stream here, for repeats too, so the fields before it must have
        // been read already.
        if (cell.type == 16) {
            const std::array<Byte, 8> v = formulaValue();
            r.data.insert(r.data.end(), v.begin(), v.end());
            Byte len[2];
            storeLE16(len, static_cast<std::uint16_t>(cell.value.size()));
            r.data.insert(r.data.end(), len, len + 2);
        }
        r.data.insert(r.data.end(), cell.value.begin(), cell.value.end());
        return r;
    }

    // Rebuilds a cell from the history. Only the form with a column field touches the registers;
    // the other two move the tracked position alone, so the two can differ afterwards.
    bool repeat(unsigned code, DecodedRecord& r)
    {
        if (!tracking_)
            return false;
        std::uint16_t row = currentRow_, column = 0;
        const Cell* source = nullptr;
        if (code == kSameAsLeft) {
            column = static_cast<std::uint16_t>(currentColumn_ + 1);
            source = currentColumn_ < thisRow_.size() ? &thisRow_[currentColumn_] : nullptr;
        } else if (code == kSameAsAbove) {
            column = static_cast<std::uint16_t>(currentColumn_ + 1);
            source = aboveAvailable_ && column < above_.size() ? &above_[column] : nullptr;
        } else {
            // The column also decides the row. Right of the last cell it stays in this row and
            // copies from above; otherwise the cell is one row down and this row is the one above
            // it. After row 4 column 6, column 2 means row 5.
            column = columnField();
            if (column > currentColumn_) {
                source = aboveAvailable_ && column < above_.size() ? &above_[column] : nullptr;
            } else {
                row = static_cast<std::uint16_t>(row + 1);
                source = column < thisRow_.size() ? &thisRow_[column] : nullptr;
            }
        }
        // Blank cells stand in the history with an empty value, so they are refused as a source
        // like missing ones.
        if (source == nullptr || !source->present || source->value.empty())
            return false;
        // A copy, because track() may shift or clear the arrays that source points into.
        const Cell cell = *source;
        r = cellRecord(cell, column, row);
        r.code = code;
        track(row, column, cell);
        return true;
    }

    // Three bits choose the kind. Integer and number cells share the steps after the switch, while
    // labels and formulas finish in their own case, as their history rule or extra fields differ.
    bool record(DecodedRecord& r)
    {
        const unsigned code = in_.get(3);
        if (code == kSameAsAbove || code == kSameAsLeft || code == kSameAsAboveAt)
            return repeat(code, r);
        r.code = code;
        Cell cell;
        cell.present = true;
        std::uint16_t column = 0, row = 0;
        switch (code) {
        case kIntegerCell: {
            header(cell.format, column, row);
            cell.type = 13;
            cell.value.resize(2);
            storeLE16(cell.value.data(), integerField());
            break;
        }
        case kNumberCell: {
            header(cell.format, column, row);
            cell.type = 14;
            const std::array<Byte, 8> v = numberValue();
            cell.value.assign(v.begin(), v.end());
            break;
        }
        case kLabelCell: {
            header(cell.format, column, row);
            cell.type = 15;
            // 0 to 3 pick a prefix character, 4 means the label has none, and 5 to 7 count as
            // damage.
            const unsigned prefix = in_.get(3);
            if (prefix > 4)
                return false;
            Bytes text;
            if (!decodePayload(in_, text))
                return false;
            if (prefix < 4)
                cell.value.push_back(kPrefixCharacters[prefix]);
            cell.value.insert(cell.value.end(), text.begin(), text.end());
            cell.value.push_back(0);
            r = cellRecord(cell, column, row);
            r.code = code;
            // A longer label neither enters the history nor moves the position, so a later repeat
            // refers to the cell before it. The limit includes five leading bytes, prefix and
            // final zero, which leaves 13 characters with a prefix.
            if (r.data.size() <= 20)
                track(row, column, cell);
            return in_.ok();
        }
        case kFormulaCell: {
            header(cell.format, column, row);
            cell.type = 16;
            // A set bit means the formula's bytes follow in the stream; a clear one, that an index
            // into the dictionary does.
            if (in_.get(1)) {
                const std::uint16_t length = integerField();
                cell.value = bytes(length);
                cell.inlineFormula = true;
            } else {
                const std::uint16_t index = integerField();
                if (index >= file_.formulas.size())
                    return false;
                cell.value = file_.formulas[index];
            }
            if (!in_.ok())
                return false;
            r = cellRecord(cell, column, row);
            r.code = code;
            r.inlineFormula = cell.inlineFormula;
            track(row, column, cell);
            return in_.ok();
        }
        default:
            return otherRecord(r);
        }
        if (!in_.ok())
            return false;
        r = cellRecord(cell, column, row);
        r.code = code;
        track(row, column, cell);
        return true;
    }

    bool otherRecord(DecodedRecord& r)
    {
        r.type = static_cast<std::uint16_t>(in_.get(8));
        switch (r.type) {
        // A blank cell has no code of its own, yet it moves the position and takes a slot like the
        // coded cells.
        case 12: {
            Cell cell;
            cell.present = true;
            cell.type = 12;
            std::uint16_t column = 0, row = 0;
            header(cell.format, column, row);
            r.data = cellData(cell.format, column, row);
            if (in_.ok())
                track(row, column, cell);
            return in_.ok();
        }
        case 37:
        case 38:
        case 39: {
            if (!decodePayload(in_, r.data))
                return false;
            r.data.push_back(0);
            return true;
        }
        case 71: {
            Bytes fields(9);
            // The second corner is coded against the registers that the first one left, so the
            // four reads must keep this order. The stream has the corners before the name, the
            // record after it.
            storeLE16(fields.data(), columnField());
            storeLE16(fields.data() + 2, rowField());
            storeLE16(fields.data() + 4, columnField());
            storeLE16(fields.data() + 6, rowField());
            fields[8] = static_cast<Byte>(in_.get(1));
            Bytes name;
            if (!decodePayload(in_, name))
                return false;
            // Fifteen characters leave at least one zero in the 16-byte name field.
            if (name.size() > 15)
                return false;
            r.data.assign(16, 0);
            std::copy(name.begin(), name.end(), r.data.begin());
            r.data.insert(r.data.end(), fields.begin(), fields.end());
            // The next header starts from reset registers, while the cell history and position
            // stay.
            regs_ = {};
            return in_.ok();
        }
        default: {
            const std::uint16_t length = integerField();
            r.data = bytes(length);
            return in_.ok() && r.data.size() == length;
        }
        }
    }

    // The last field values read, against which the next are coded; currentRow_ and currentColumn_
    // follow the cells instead.
    struct Registers {
        std::uint16_t format = kReset, column = kReset, row = kReset;
    };

    const DecodedFile& file_;
    BitReader in_;
    Registers regs_;
    bool tracking_ = false, aboveAvailable_ = false;
    // No 13-bit row equals 0x7FFF or follows it, so the first cell starts with a cleared history.
    std::uint16_t currentRow_ = 0x7FFF, currentColumn_ = 0;
    std::array<Cell, 256> above_{}, thisRow_{};
};

bool readDictionary(std::span<const Byte> file, std::size_t from, std::span<const Byte> pw,
                    std::uint16_t check, DecodedFile& out, std::string& error)
{
    // One cipher state runs through the whole section, so its bytes must be taken through next()
    // and in order.
    Decipher d(pw, check);
    std::size_t at = from;
    auto next = [&](Byte& b) {
        if (at >= file.size())
            return false;
        b = d.next(file[at++]);
        return true;
    };
    auto word = [&](std::uint16_t& w) {
        Byte lo = 0, hi = 0;
        if (!next(lo) || !next(hi))
            return false;
        w = static_cast<std::uint16_t>(lo | (hi << 8));
        return true;
    };
    std::uint16_t count = 0;
    // Set ahead so that the early returns carry it; cleared when the closing mark was found.
    error = "damaged formula dictionary";
    if (!word(count))
        return false;
    out.formulas.assign(count, Bytes());
    std::vector<bool> seen(count, false);
    for (std::uint16_t n = 0; n < count; ++n) {
        std::uint16_t index = 0, length = 0;
        // Indexes lie below count and do not repeat, so after count entries every slot is filled.
        // The length is held against the bytes left before the resize.
        if (!word(index) || !word(length) || index >= count || seen[index] || length > file.size() - at)
            return false;
        seen[index] = true;
        Bytes& f = out.formulas[index];
        f.resize(length);
        for (auto& b : f)
            if (!next(b))
                return false;
    }
    Byte mark = 0;
    if (!next(mark) || mark != '!')
        return false;
    error.clear();
    return true;
}

// The pointer table leads to the end text, which ends the file's content.
bool closingSectionsIntact(std::span<const Byte> file, std::size_t table, std::span<const Byte> pw,
                           std::uint16_t check)
{
    // The caller has refused a table beyond the file's end, so the subtraction cannot wrap.
    if (table < kStreamStart || file.size() - table < kPointerTableSize)
        return false;
    const Bytes t = decipherRange(file, table, table + kPointerTableSize, pw, check);
    // The table gives the end text's position at offset 2. The text itself is compared as it
    // stands in the file, without deciphering.
    const std::size_t endText = loadLE32(t.data() + 2);
    const std::size_t length = sizeof kEndText - 1;
    return endText <= file.size() && file.size() - endText >= length &&
           std::memcmp(file.data() + endText, kEndText, length) == 0;
}

// Makes a password match in either case; bytes other than a to z stay as they are.
std::string upperPassword(std::span<const Byte> password)
{
    std::string s;
    for (Byte c : password)
        s += static_cast<char>((c >= 'a' && c <= 'z') ? c - 0x20 : c);
    return s;
}

} // namespace

// The file part of the result is filled at the very end, so a failure returns the error without
// the records decoded before it.
ReadResult readWorksheet(std::span<const Byte> file, std::span<const Byte> password)
{
    ReadResult result;
    // The size test also covers the fixed header offsets read below, the last of which is 39.
    if (file.size() < kStreamStart || std::memcmp(file.data(), "Z20", 3) != 0) {
        result.error = "not a compressed worksheet (no Z20 header)";
        return result;
    }
    for (std::size_t i = 3; i < 12; ++i) {
        if (file[i] != 'Y' && file[i] != 'N') {
            result.error = "damaged header: option byte " + std::to_string(i) + " is neither Y nor N";
            return result;
        }
    }
    DecodedFile out;
    out.dropEmpty = file[3] == 'Y';
    out.noFormulaValues = file[4] == 'Y';
    out.enciphered = file[6] == 'Y';
    out.shortFormulaValues = file[7] == 'Y';

    // A password given for a plain file is ignored, which leaves pw empty. pw is a view of pwText,
    // so pwText must stay alive and unchanged.
    const std::string pwText = out.enciphered ? upperPassword(password) : std::string();
    const std::span<const Byte> pw(reinterpret_cast<const Byte*>(pwText.data()), pwText.size());
    if (out.enciphered && pw.empty()) {
        result.error = "the file is enciphered: give its password with --password-file";
        return result;
    }
    if (pw.size() > kPasswordCapacity) {
        result.error = "a password has at most 14 characters";
        return result;
    }
    const std::uint16_t check = passwordCheckWord(pw);
    // Two short sections with a fresh cipher state each: the check word and dictionary position,
    // then the pointer table position.
    const Bytes fields = decipherRange(file, 24, 30, pw, check);
    const Bytes table = decipherRange(file, 36, 40, pw, check);
    out.checkWord = loadLE16(fields.data());
    if (out.enciphered && out.checkWord != check) {
        result.error = "wrong password";
        return result;
    }
    const std::uint32_t dictionary = loadLE32(fields.data() + 2);
    const std::uint32_t pointerTable = loadLE32(table.data());
    // The shortest end mark has 5 bytes, so even an empty stream puts the dictionary at 46 + 5 =
    // 51 or later.
    if (dictionary < kStreamStart + 5 || dictionary > file.size() || pointerTable > file.size()) {
        result.error = "damaged header: section positions lie outside the file (an unfinished file?)";
        return result;
    }
    std::size_t streamEnd = 0;
    // The end mark stands just before the dictionary, not enciphered, in a form of 9 or 5 bytes.
    // With the dictionary at 1000 the stream ends at 991 or 995.
    if (dictionary >= kStreamStart + 9 && std::memcmp(file.data() + dictionary - 9, "SFTSP!\r\nZ", 9) == 0)
        streamEnd = dictionary - 9;
    else if (std::memcmp(file.data() + dictionary - 5, "SFTSP", 5) == 0)
        streamEnd = dictionary - 5;
    else {
        result.error = "damaged file: the end of the record stream is not where the header says";
        return result;
    }
    if (!readDictionary(file, dictionary, pw, check, out, result.error))
        return result;
    if (!closingSectionsIntact(file, pointerTable, pw, check)) {
        result.error = "damaged file: the pointer table or the end text is missing (an unfinished file?)";
        return result;
    }

    const Bytes stream = decipherRange(file, kStreamStart, streamEnd, pw, check);
    StreamDecoder decoder(out, stream);
    if (!decoder.run(out.records, result.error))
        return result;
    result.file = std::move(out);
    return result;
}

// Records follow each other without a count or end mark; an integer cell takes 4 + 7 = 11 bytes.
Bytes toRecordFile(const std::vector<DecodedRecord>& records)
{
    ByteWriter w;
    for (const DecodedRecord& r : records) {
        w.le16(r.type);
        w.le16(static_cast<std::uint16_t>(r.data.size()));
        w.bytes(r.data);
    }
    return w.take();
}

namespace {

// Builds the letters from the right: column 255 gives V, then 255 / 26 = 9 less one is 8, which
// gives I, so IV.
std::string cellAddress(std::uint16_t column, std::uint16_t row)
{
    std::string name;
    unsigned c = column;
    do {
        name.insert(name.begin(), static_cast<char>('A' + c % 26));
        c = c / 26;
    } while (c-- > 0);
    return name + std::to_string(row + 1u);
}

std::string quoted(std::span<const Byte> text)
{
    std::string s = "\"";
    for (Byte c : text) {
        if (c == 0)
            break;
        if (c == '"' || c == '\\')
            s += '\\';
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + "\"";
}

std::string hex(std::span<const Byte> bytes)
{
    std::string s;
    for (Byte b : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X", b);
        if (!s.empty())
            s += ' ';
        s += h;
    }
    return s;
}

// Joins the bytes from the last to the first, so the result does not depend on the host's byte
// order; v needs 8 of them.
std::string number(std::span<const Byte> v)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | v[static_cast<std::size_t>(i)];
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", std::bit_cast<double>(bits));
    return text;
}

// Offsets match what cellRecord() and otherRecord() build. The length tests let a short record
// show less instead of reading past its data.
std::string recordLine(const DecodedRecord& r)
{
    const Bytes& d = r.data;
    const bool cell = r.type >= 12 && r.type <= 16 && d.size() >= 5;
    if (!cell) {
        if (r.type == 71 && d.size() >= 25)
            return "range    " + quoted(std::span<const Byte>(d).first(16)) + " " +
                   cellAddress(loadLE16(&d[16]), loadLE16(&d[18])) + ".." +
                   cellAddress(loadLE16(&d[20]), loadLE16(&d[22])) + " flag " + std::to_string(d[24]);
        if (r.type >= 37 && r.type <= 39)
            return "text     type " + std::to_string(r.type) + " " + quoted(d);
        return "record   type " + std::to_string(r.type) + ", " + std::to_string(d.size()) + " bytes" +
               (d.empty() ? "" : ": " + hex(d));
    }
    char format[16];
    std::snprintf(format, sizeof format, " [format %02X]", d[0]);
    std::string line = cellAddress(loadLE16(&d[1]), loadLE16(&d[3]));
    line.resize(9, ' ');
    switch (r.type) {
    case 12:
        line += "blank";
        break;
    case 13:
        // Shown as signed, so stored FF FF prints as -1.
        line += "integer  " + std::to_string(static_cast<std::int16_t>(d.size() >= 7 ? loadLE16(&d[5]) : 0));
        break;
    case 14:
        line += "number   " + (d.size() >= 13 ? number(std::span<const Byte>(d).subspan(5, 8)) : "");
        break;
    case 15:
        line += "label    " + (d.size() > 5 ? quoted(std::span<const Byte>(d).subspan(5)) : "");
        break;
    default:
        // Bytes 13 and 14 hold the formula's length and are left out.
        if (d.size() >= 15)
            line += "formula  " + hex(std::span<const Byte>(d).subspan(15)) + " = " +
                    number(std::span<const Byte>(d).subspan(5, 8));
        break;
    }
    return line + format;
}

} // namespace

std::string listing(const DecodedFile& f)
{
    std::string s = "options: drop-empty " + std::string(f.dropEmpty ? "Y" : "N") + ", formula values " +
                    (f.noFormulaValues      ? "none"
                     : f.shortFormulaValues ? "short"
                                            : "full") +
                    ", password " + (f.enciphered ? "Y" : "N") + "\n";
    s += "formulas in the dictionary: " + std::to_string(f.formulas.size()) + "\n";
    for (const DecodedRecord& r : f.records)
        s += recordLine(r) + "\n";
    s += std::to_string(f.records.size()) + " records\n";
    return s;
}

} // namespace karsel::wrpdump
