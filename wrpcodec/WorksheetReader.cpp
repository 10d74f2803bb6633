// The compressed worksheet reader: sections, cipher, record stream and the rebuilt records.
#include "wrpcodec/WorksheetReader.h"

#include "wrpcodec/wrpcodec.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace karsel::wrp {

namespace {

constexpr std::size_t kStreamStart = 46;
constexpr std::size_t kTableSize = 66;
constexpr char kEnd[] = "***** End of WRP! *****";
constexpr std::size_t kEndLength = sizeof kEnd - 1;
constexpr std::size_t kMaxPassword = 14;
// The engine's 10000-byte pool keeps at most 640 formulas (11 bytes or more each, beside the
// 2500-byte ring and the 454-byte hash table); a count above this bound is damage.
constexpr std::size_t kMaxFormulas = 1024;
constexpr std::size_t kMaxData = 0xFFFF;
constexpr std::uint16_t kRegisterStart = 0xFFF0;

Byte rotateLeft(Byte v, unsigned n)
{
    n &= 7;
    return n == 0 ? v : static_cast<Byte>((v << n) | (v >> (8 - n)));
}

// The cipher of one section, by the byte's index from the section's start: after j bytes the
// key index is j mod n and the two counters have stepped j div n times from 5 and 11. That state
// comes back after n * 128 bytes, so one period of masks is worked out when the password is known.
class SectionCipher {
  public:
    SectionCipher() = default;
    SectionCipher(std::span<const Byte> password, std::uint16_t check)
    {
        const std::size_t n = password.size();
        period_ = n * 128;
        for (std::size_t index = 0; index < period_; ++index) {
            const std::size_t k = index % n, steps = index / n;
            const unsigned r3 = static_cast<unsigned>((5 + steps) % 8);
            const unsigned r4 = static_cast<unsigned>((11 + (5 + steps) / 8) % 16);
            const Byte high = rotateLeft(static_cast<Byte>(check >> 8), r3);
            const unsigned d = (unsigned{high} << 8) | (check & 0xFFu);
            const unsigned rotated = r4 == 0 ? d : (((d << r4) | (d >> (16 - r4))) & 0xFFFFu);
            mask_[index] =
                static_cast<Byte>(rotateLeft(password[k], static_cast<unsigned>(k % 8)) ^ (rotated >> 8));
            turn_[index] = static_cast<Byte>(k % 8);
        }
    }

    [[nodiscard]] Byte plain(Byte stored, std::size_t index) const
    {
        if (period_ == 0)
            return stored;
        const std::size_t i = index % period_;
        return rotateLeft(static_cast<Byte>(stored ^ mask_[i]), turn_[i]);
    }
    // Deciphers bytes in place; the first is the section's byte `index`.
    void plain(Byte* bytes, std::size_t count, std::size_t index) const
    {
        if (period_ == 0)
            return;
        std::size_t i = index % period_;
        for (std::size_t j = 0; j < count; ++j) {
            bytes[j] = rotateLeft(static_cast<Byte>(bytes[j] ^ mask_[i]), turn_[i]);
            if (++i == period_)
                i = 0;
        }
    }

  private:
    std::array<Byte, 14 * 128> mask_{}, turn_{};
    std::size_t period_ = 0;
};

std::uint64_t loadBE64(const Byte* p)
{
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// Bits taken one field after another from one 64-bit load of the stream.
struct Peek {
    std::uint64_t bits = 0;
    unsigned used = 0;
    // n is 1 to 32.
    std::uint32_t take(unsigned n)
    {
        const auto v = static_cast<std::uint32_t>((bits << used) >> (64 - n));
        used += n;
        return v;
    }
};

// Bits of one enciphered section, most significant first, read by the 64-bit word from a
// window of deciphered bytes that follows the position. Reading past the end fails, sticky; so
// does a window that the source cannot give.
class SectionBits {
  public:
    SectionBits(const ByteSource& source, std::size_t start, std::size_t size, const SectionCipher& cipher)
        : source_(source), start_(start), size_(size), cipher_(cipher)
    {
    }

    [[nodiscard]] bool inputFailed() const { return inputFailed_; }
    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] std::size_t position() const { return position_; }
    [[nodiscard]] std::size_t left() const { return ok_ ? end_ - position_ : 0; }
    void moveTo(std::size_t bit) { position_ = bit; }
    void fail()
    {
        ok_ = false;
        end_ = 0;
    }

    // The next 57 bits or more from one load (zeros past the section's end), taken field by
    // field and then passed with skip().
    [[nodiscard]] Peek peek()
    {
        const std::size_t at = position_ / 8;
        if (at < base_ || at + 8 > base_ + kWindow)
            load(at);
        return Peek{loadBE64(window_.data() + (at - base_)) << (position_ % 8)};
    }
    void skip(unsigned n)
    {
        if (position_ + n > end_)
            fail();
        else
            position_ += n;
    }
    // n is 0 to 32.
    std::uint32_t get(unsigned n)
    {
        // After a failure the end is 0, so every later read fails too.
        if (position_ + n > end_) {
            fail();
            return 0;
        }
        if (n == 0)
            return 0;
        const std::size_t at = position_ / 8;
        if (at < base_ || at + 8 > base_ + kWindow)
            load(at);
        std::uint64_t word = loadBE64(window_.data() + (at - base_)) << (position_ % 8);
        position_ += n;
        return static_cast<std::uint32_t>(word >> (64 - n));
    }
    // Whether the bits left are all zero (the padding of the final flush).
    [[nodiscard]] bool restIsZero()
    {
        while (left() > 0) {
            const unsigned n = left() < 32 ? static_cast<unsigned>(left()) : 32;
            if (get(n) != 0)
                return false;
        }
        return true;
    }

  private:
    static constexpr std::size_t kWindow = 4096;

    // The window from byte `at`: deciphered bytes, zeros past the section's end.
    void load(std::size_t at)
    {
        base_ = at;
        const std::size_t count = at >= size_ ? 0 : size_ - at < kWindow ? size_ - at : kWindow;
        std::memset(window_.data() + count, 0, kWindow - count);
        if (count > 0 && !source_.read(source_.context, start_ + at, std::span<Byte>(window_.data(), count))) {
            std::memset(window_.data(), 0, count);
            inputFailed_ = true;
            fail();
            return;
        }
        cipher_.plain(window_.data(), count, at);
    }

    const ByteSource& source_;
    std::size_t start_ = 0, size_ = 0; // the section's place in the file
    const SectionCipher& cipher_;
    std::size_t end_ = size_ * 8;
    std::size_t position_ = 0;
    std::size_t base_ = SIZE_MAX / 2;
    std::array<Byte, kWindow> window_{};
    bool ok_ = true;
    bool inputFailed_ = false;
};

// The static prefix code of packed texts: one code per character class, in class order.
// Class 1 is 0x00 to 0x1F (5 more bits), class 72 is 0x80 to 0xFF (7 more bits).
// clang-format off
constexpr const char* kCodes[72] = {
    "101011", "111", "10110001101111", "1101111100", "01011101010", "11011111011", // classes 1 to 6
    "1101111101011", "01011101011", "0101110100", "101111100", "101111101", "01011100", // classes 7 to 12
    "1011000110110", "10111100", "10100", "100110", "110111111", "1001111", // classes 13 to 18
    "1010101", "0101100", "10101000", "01111111", "10101001", "10011100", // classes 19 to 24
    "110111101", "01011011", "110111100", "010111011", "101100011010", "1001110100", // classes 25 to 30
    "10110000", "1001110110", "110111110100", "1101111101010", "10011101011", "10110001111", // classes 31 to 36
    "10110001100", "101100011011100", "10111111", "1011000110111011", "0110", "1101110", // classes 37 to 42
    "10010", "01010", "1100", "011110", "001000", "00101", // classes 43 to 48
    "0000", "010110100", "10111101", "01110", "110110", "0011", // classes 49 to 54
    "0100", "101101", "1011000101", "0001", "11010", "1000", // classes 55 to 60
    "101110", "0111110", "1011001", "01111110", "001001", "10110001110", // classes 61 to 66
    "1011000100", "10011101010", "1001110111", "010110101", "1011000110111010", "0101111", // classes 67 to 72
};
// clang-format on

// The character of classes 2 to 71 (letters in lower case).
constexpr Byte classCharacter(unsigned cls)
{
    if (cls == 2)
        return 0x20;
    if (cls <= 34)
        return static_cast<Byte>(0x21 + (cls - 3));
    if (cls <= 40)
        return static_cast<Byte>(0x5B + (cls - 35));
    if (cls <= 66)
        return static_cast<Byte>(0x61 + (cls - 41));
    return static_cast<Byte>(0x7B + (cls - 67));
}

// The code as a binary tree: node 0 is the root; a child is another node or, negated, a class.
struct CodeTree {
    std::array<std::array<int, 2>, 72> next{};
};

constexpr CodeTree buildTree()
{
    CodeTree t{};
    int nodes = 1;
    for (int cls = 1; cls <= 72; ++cls) {
        const char* code = kCodes[cls - 1];
        int node = 0;
        for (std::size_t i = 0; code[i] != 0; ++i) {
            const int bit = code[i] - '0';
            auto& slot = t.next[static_cast<std::size_t>(node)][static_cast<std::size_t>(bit)];
            if (code[i + 1] == 0) {
                slot = -cls;
            } else {
                if (slot == 0)
                    slot = nodes++;
                node = slot;
            }
        }
    }
    return t;
}

constexpr CodeTree kTree = buildTree();

// The tree walked 8 bits at a time: for each value of the next 8 bits, where the walk stands
// after them (a node, or a class negated) and how many of them it took.
struct ByteStep {
    std::int8_t to = 0;
    std::uint8_t used = 0;
};

constexpr std::array<ByteStep, 256> buildByteSteps()
{
    std::array<ByteStep, 256> steps{};
    for (unsigned v = 0; v < 256; ++v) {
        int node = 0;
        unsigned used = 0;
        while (node >= 0 && used < 8) {
            node = kTree.next[static_cast<std::size_t>(node)][(v >> (7 - used)) & 1u];
            ++used;
            if (node == 0)
                break; // no code starts so: used 0 marks it
        }
        steps[v] = {static_cast<std::int8_t>(node), static_cast<std::uint8_t>(node == 0 ? 0 : used)};
    }
    return steps;
}

constexpr std::array<ByteStep, 256> kByteSteps = buildByteSteps();

bool isLetterByte(Byte c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A cell that codes 0, 6 and 7 can repeat: its type, format byte and contents. A formula's
// contents are its dictionary index, or where its bytes stand in the stream.
struct HistoryCell {
    bool present = false;
    std::uint64_t stamp = 0; // the row it was stored for: a cell of an older row is absent
    Byte type = 0;
    Byte format = 0;
    Byte length = 0; // value bytes (integer 2, number 8, a label's data from offset 5)
    std::array<Byte, 16> value{};
    bool inlineFormula = false;
    std::uint16_t formulaIndex = 0;
    std::size_t formulaBit = 0; // inline formula bytes: their place and count in the stream
    std::uint16_t formulaLength = 0;
};

struct FormulaEntry {
    std::size_t offset = 0; // of its bytes in the dictionary section
    std::uint16_t length = 0;
};

class Reader {
  public:
    Reader(const ByteSource& file, std::span<const Byte> password, WorksheetInfo& info, const RecordSink& sink,
           ReadOutcome& outcome)
        : file_(file), info_(info), sink_(sink), outcome_(outcome)
    {
        for (Byte c : password.first(password.size() < kMaxPassword ? password.size() : kMaxPassword))
            password_[passwordLength_++] = (c >= 'a' && c <= 'z') ? static_cast<Byte>(c - 0x20) : c;
        tooLong_ = password.size() > kMaxPassword;
    }

    void run();

  private:
    bool damaged(const char* what)
    {
        outcome_.status = ReadStatus::Damaged;
        std::snprintf(outcome_.reason, kReasonSize, "%s", what);
        return false;
    }
    // Bytes of the file from `offset` (within its size); zeros and false on an input error.
    bool fetch(std::size_t offset, Byte* out, std::size_t count)
    {
        if (count == 0 || file_.read(file_.context, offset, std::span<Byte>(out, count)))
            return true;
        std::memset(out, 0, count);
        inputFailed_ = true;
        return false;
    }
    // Enciphered section bytes from the section's byte `index`, deciphered.
    bool fetchPlain(std::size_t offset, std::size_t index, Byte* out, std::size_t count)
    {
        const bool got = fetch(offset, out, count);
        cipher_.plain(out, count, index);
        return got;
    }
    bool inputError();
    bool readHeader(std::size_t& streamEnd, std::size_t& dictionary, std::size_t& table);
    bool readDictionary(std::size_t at);
    bool closingIntact(std::size_t table);
    void decodeStream(std::size_t end);

    // Record stream fields.
    std::uint16_t columnField(SectionBits& in);
    std::uint16_t rowField(SectionBits& in);
    std::uint16_t columnField(Peek& p);
    std::uint16_t rowField(Peek& p);
    bool cellHeader(SectionBits& in, Byte& format, std::uint16_t& column, std::uint16_t& row);
    std::uint16_t integerField(SectionBits& in)
    {
        return static_cast<std::uint16_t>(in.get(1) ? in.get(16) : in.get(7));
    }
    bool text(SectionBits& in, std::size_t at, std::size_t& length);
    bool plainText(std::span<const Byte> payload, std::size_t at, std::size_t& length);
    bool codedText(std::span<const Byte> payload, std::size_t bits, std::size_t at, std::size_t& length);
    void numberValue(SectionBits& in, Byte* out);
    void formulaValue(SectionBits& in, Byte* out);

    bool record(SectionBits& in, ReadRecord& r);
    bool otherRecord(SectionBits& in, ReadRecord& r);
    bool repeat(SectionBits& in, unsigned code, ReadRecord& r);
    bool rebuild(SectionBits& in, const HistoryCell& cell, std::uint16_t column, std::uint16_t row,
                 std::size_t& length);
    void track(std::uint16_t row, std::uint16_t column, const HistoryCell& cell);
    bool formulaBytes(std::uint16_t index, std::size_t at);

    const ByteSource& file_;
    bool inputFailed_ = false;
    WorksheetInfo& info_;
    const RecordSink& sink_;
    ReadOutcome& outcome_;
    std::array<Byte, kMaxPassword> password_{};
    std::size_t passwordLength_ = 0;
    bool tooLong_ = false;
    std::uint16_t check_ = 0;
    SectionCipher cipher_;
    std::size_t dictionaryAt_ = 0;
    std::array<FormulaEntry, kMaxFormulas> formulas_{};

    std::uint16_t formatRegister_ = kRegisterStart, columnRegister_ = kRegisterStart,
                  rowRegister_ = kRegisterStart;
    bool tracking_ = false, aboveAvailable_ = false;
    std::uint16_t currentRow_ = 0, currentColumn_ = 0;
    // The row above and this row, swapped at a next row; a cell counts only when it carries its
    // row's stamp, so moving on to a row copies and clears nothing.
    std::array<std::array<HistoryCell, 256>, 2> rows_{};
    unsigned thisRow_ = 0;
    std::uint64_t stamps_[2] = {1, 2}, nextStamp_ = 3;
    [[nodiscard]] const HistoryCell* cellOf(unsigned row, std::uint16_t column) const
    {
        const HistoryCell& c = rows_[row][column];
        return c.stamp == stamps_[row] ? &c : nullptr;
    }
    std::array<Byte, kMaxData + 16> record_{};
};

// The reader lives on the caller's stack; wrpcodec.h promises at most 128 KB.
static_assert(sizeof(Reader) <= 120 * 1024, "the reader's state outgrew its stack budget");

std::span<const Byte> passwordSpan(const std::array<Byte, kMaxPassword>& pw, std::size_t n)
{
    return std::span<const Byte>(pw.data(), n);
}

std::uint16_t checkWordOf(std::span<const Byte> pw)
{
    if (pw.empty())
        return 0;
    std::uint32_t sum = static_cast<std::uint32_t>(pw.size()) * 4096u;
    for (std::size_t i = 0; i < pw.size(); ++i)
        sum += pw[i] * static_cast<std::uint32_t>(i + 1);
    return static_cast<std::uint16_t>(sum);
}

std::uint32_t le32(const Byte* p)
{
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (std::uint32_t{p[3]} << 24);
}

bool Reader::readHeader(std::size_t& streamEnd, std::size_t& dictionary, std::size_t& table)
{
    Byte head[kStreamStart];
    if (file_.size < kStreamStart || !fetch(0, head, kStreamStart) || std::memcmp(head, "Z20", 3) != 0)
        return damaged("not a compressed worksheet (no Z20 header)");
    for (std::size_t i = 3; i < 12; ++i)
        if (head[i] != 'Y' && head[i] != 'N')
            return damaged("damaged header: an option byte is neither Y nor N");
    info_.dropEmpty = head[3] == 'Y';
    info_.noFormulaValues = head[4] == 'Y';
    info_.enciphered = head[6] == 'Y';
    info_.shortFormulaValues = head[7] == 'Y';
    if (!info_.enciphered)
        passwordLength_ = 0;
    else if (passwordLength_ == 0) {
        outcome_.status = ReadStatus::NeedsPassword;
        std::snprintf(outcome_.reason, kReasonSize, "the file is enciphered: its password is needed");
        return false;
    } else if (tooLong_) {
        outcome_.status = ReadStatus::WrongPassword;
        std::snprintf(outcome_.reason, kReasonSize, "wrong password (a password has at most 14 characters)");
        return false;
    }
    const std::span<const Byte> pw = passwordSpan(password_, passwordLength_);
    check_ = checkWordOf(pw);
    cipher_ = SectionCipher(pw, check_);
    const SectionCipher& cipher = cipher_;
    Byte fields[6], tableField[4];
    for (std::size_t i = 0; i < 6; ++i)
        fields[i] = cipher.plain(head[24 + i], i);
    for (std::size_t i = 0; i < 4; ++i)
        tableField[i] = cipher.plain(head[36 + i], i);
    if (info_.enciphered && static_cast<std::uint16_t>(fields[0] | (fields[1] << 8)) != check_) {
        outcome_.status = ReadStatus::WrongPassword;
        std::snprintf(outcome_.reason, kReasonSize, "wrong password");
        return false;
    }
    dictionary = le32(fields + 2);
    table = le32(tableField);
    if (dictionary < kStreamStart + 5 || dictionary > file_.size || table > file_.size)
        return damaged("damaged header: section positions lie outside the file (an unfinished file?)");
    // The stream ends before "SFTSP" and its section break (absent when the buffer was full).
    Byte mark[9] = {};
    const std::size_t markAt = dictionary >= kStreamStart + 9 ? dictionary - 9 : dictionary - 5;
    if (!fetch(markAt, mark, dictionary - markAt))
        return damaged("damaged file: the record stream does not end where the header says");
    if (dictionary - markAt == 9 && std::memcmp(mark, "SFTSP!\r\nZ", 9) == 0)
        streamEnd = dictionary - 9;
    else if (std::memcmp(mark + (dictionary - markAt - 5), "SFTSP", 5) == 0)
        streamEnd = dictionary - 5;
    else
        return damaged("damaged file: the record stream does not end where the header says");
    return true;
}

bool Reader::readDictionary(std::size_t at)
{
    const std::size_t sectionSize = file_.size - at;
    std::size_t i = 0;
    auto word = [&](std::uint16_t& w) {
        Byte b[2];
        if (sectionSize - i < 2 || !fetchPlain(at + i, i, b, 2))
            return false;
        w = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        i += 2;
        return true;
    };
    std::uint16_t count = 0;
    if (!word(count))
        return damaged("damaged formula dictionary: it is cut short");
    if (count > kMaxFormulas)
        return damaged("damaged formula dictionary: more formulas than the engine can hold");
    std::array<bool, kMaxFormulas> seen{};
    for (std::uint16_t n = 0; n < count; ++n) {
        std::uint16_t index = 0, length = 0;
        if (!word(index) || !word(length) || length > sectionSize - i)
            return damaged("damaged formula dictionary: it is cut short");
        if (index >= count || seen[index])
            return damaged("damaged formula dictionary: an index is out of order");
        seen[index] = true;
        formulas_[index] = {i, length};
        i += length;
    }
    Byte endMark = 0;
    if (i >= sectionSize || !fetchPlain(at + i, i, &endMark, 1) || endMark != '!')
        return damaged("damaged formula dictionary: its end mark is missing");
    info_.formulaCount = count;
    dictionaryAt_ = at;
    return true;
}

bool Reader::closingIntact(std::size_t table)
{
    if (table < kStreamStart || file_.size - table < kTableSize)
        return damaged("damaged file: the pointer table is missing (an unfinished file?)");
    Byte slot[4];
    if (!fetchPlain(table + 2, 2, slot, 4))
        return damaged("damaged file: the pointer table is missing (an unfinished file?)");
    const std::size_t end = le32(slot);
    Byte endText[kEndLength];
    if (end > file_.size || file_.size - end < kEndLength || !fetch(end, endText, kEndLength) ||
        std::memcmp(endText, kEnd, kEndLength) != 0)
        return damaged("damaged file: the end text is missing (an unfinished file?)");
    return true;
}

void Reader::run()
{
    std::size_t streamEnd = 0, dictionary = 0, table = 0;
    if (!readHeader(streamEnd, dictionary, table) || !readDictionary(dictionary) || !closingIntact(table))
        (void)inputError();
    else
        decodeStream(streamEnd);
}

// After an input error the outcome says so, instead of the damage that the missing bytes made
// it look like; true when there was one.
bool Reader::inputError()
{
    if (!inputFailed_)
        return false;
    outcome_.status = ReadStatus::Damaged;
    std::snprintf(outcome_.reason, kReasonSize, "the file could not be read (an input error)");
    return true;
}

void Reader::decodeStream(std::size_t end)
{
    SectionBits in(file_, kStreamStart, end - kStreamStart, cipher_);
    while (in.left() > 0) {
        if (in.left() < 16 && in.restIsZero() && !in.inputFailed())
            return;
        ReadRecord r;
        r.bitOffset = in.position();
        if (!record(in, r) || !in.ok()) {
            inputFailed_ = inputFailed_ || in.inputFailed();
            if (inputError())
                return;
            std::snprintf(outcome_.reason, kReasonSize, "damaged record stream at bit %zu (record %u)",
                          r.bitOffset, static_cast<unsigned>(outcome_.recordCount + 1));
            outcome_.status = ReadStatus::Damaged;
            return;
        }
        ++outcome_.recordCount;
        if (sink_.record == nullptr || !sink_.record(sink_.context, r)) {
            outcome_.status = ReadStatus::Stopped;
            std::snprintf(outcome_.reason, kReasonSize, "stopped by the receiver of the records");
            return;
        }
    }
}

// ---- fields

std::uint16_t Reader::columnField(Peek& p)
{
    std::uint16_t column = 0;
    switch (p.take(2)) {
    case 0:
        column = 0;
        break;
    case 1:
        column = static_cast<std::uint16_t>(columnRegister_ + 1);
        break;
    case 2:
        column = static_cast<std::uint16_t>(columnRegister_ + 2 + p.take(2));
        break;
    default:
        column = static_cast<std::uint16_t>(p.take(8));
        break;
    }
    columnRegister_ = column & 0xFF;
    return column;
}

std::uint16_t Reader::rowField(Peek& p)
{
    if (p.take(1) != 0)
        rowRegister_ = static_cast<std::uint16_t>(p.take(13));
    // A row keeps its low 13 bits, also one that equals the register's start value 0xFFF0.
    return rowRegister_ & 0x1FFF;
}

std::uint16_t Reader::columnField(SectionBits& in)
{
    Peek p = in.peek();
    const std::uint16_t column = columnField(p);
    in.skip(p.used);
    return column;
}

std::uint16_t Reader::rowField(SectionBits& in)
{
    Peek p = in.peek();
    const std::uint16_t row = rowField(p);
    in.skip(p.used);
    return row;
}

bool Reader::cellHeader(SectionBits& in, Byte& format, std::uint16_t& column, std::uint16_t& row)
{
    // On a new row the writer coded the format and the column against registers set back to
    // 0xFFF0; for a format byte and a column up to 255 those codes are the full forms, which
    // read the same whatever the registers hold. The header has at most 34 bits: one load.
    Peek p = in.peek();
    switch (p.take(2)) {
    case 0:
        if (formatRegister_ > 0xFF)
            return false;
        format = static_cast<Byte>(formatRegister_);
        break;
    case 2:
        format = 0xFF;
        break;
    case 3:
        format = static_cast<Byte>(p.take(8));
        break;
    default:
        return false; // 01 is no format code
    }
    formatRegister_ = format;
    column = columnField(p);
    row = rowField(p);
    in.skip(p.used);
    return in.ok();
}

void Reader::numberValue(SectionBits& in, Byte* out)
{
    // At most 23 bits before the fraction's rest of 8, 16 or 44 bits: one load, two for 44.
    Peek p = in.peek();
    const unsigned form = p.take(3);
    const unsigned precision = form & 3;
    std::uint64_t bits = std::uint64_t{p.take(1)} << 63;
    const std::uint64_t exponent = (form & 4) ? p.take(6) + 992u : p.take(11);
    bits |= (exponent & 0x7FF) << 52;
    bits |= std::uint64_t{p.take(8)} << 44;
    if (precision == 1)
        bits |= std::uint64_t{p.take(8)} << 36;
    else if (precision == 2)
        bits |= std::uint64_t{p.take(16)} << 28;
    in.skip(p.used);
    if (precision == 3) {
        p = in.peek();
        bits |= std::uint64_t{p.take(12)} << 32;
        bits |= p.take(32);
        in.skip(p.used);
    }
    for (unsigned i = 0; i < 8; ++i)
        out[i] = static_cast<Byte>(bits >> (8 * i));
}

void Reader::formulaValue(SectionBits& in, Byte* out)
{
    std::memset(out, 0, 8);
    if (info_.noFormulaValues)
        return;
    if (!info_.shortFormulaValues) {
        for (unsigned i = 0; i < 8; ++i)
            out[i] = static_cast<Byte>(in.get(8));
        return;
    }
    const std::uint32_t s = in.get(32);
    const std::uint64_t sign = s >> 31, exponent = (s >> 23) & 0xFF, high = (s >> 11) & 0xFFF,
                        low = s & 0x7FF;
    std::uint64_t bits = sign << 63;
    if (exponent != 0 || high != 0 || low != 0) {
        const std::uint64_t e = exponent == 0xFF ? 0x7FF : exponent + 896;
        bits |= (e << 52) | (high << 40) | (low << 29);
    }
    for (unsigned i = 0; i < 8; ++i)
        out[i] = static_cast<Byte>(bits >> (8 * i));
}

// A packed text into the record buffer at `at`; its length (without a terminator) in `length`.
bool Reader::text(SectionBits& in, std::size_t at, std::size_t& length)
{
    const unsigned count = in.get(8);
    const unsigned lastBits = in.get(3);
    if (!in.ok() || count == 0)
        return false;
    const std::size_t bits = (count - 1) * 8u + lastBits;
    if (bits > in.left())
        return false;
    // 8 bytes of zeros after the payload let its coded form be read by the word.
    std::array<Byte, 256 + 8> payload;
    std::memset(payload.data() + count - 1, 0, payload.size() - (count - 1));
    std::size_t i = 0;
    for (; i + 32 <= bits; i += 32)
        storeBE32(payload.data() + i / 8, in.get(32));
    for (; i + 8 <= bits; i += 8)
        payload[i / 8] = static_cast<Byte>(in.get(8));
    if (lastBits != 0)
        payload[count - 1] = static_cast<Byte>(in.get(lastBits) << (8 - lastBits));
    if (bits >= 8 && payload[0] == 0x1F) {
        if (lastBits != 0)
            return false; // the plain form is whole bytes
        return plainText(std::span<const Byte>(payload.data(), bits / 8), at, length);
    }
    return codedText(std::span<const Byte>(payload.data(), (bits + 7) / 8), bits, at, length);
}

bool Reader::plainText(std::span<const Byte> p, std::size_t at, std::size_t& length)
{
    length = 0;
    for (std::size_t i = 1; i < p.size();) {
        // A character, a zero byte and a count n: n copies in all.
        const bool run = i + 2 < p.size() && p[i + 1] == 0;
        const std::size_t copies = run ? p[i + 2] : 1;
        if (p[i] == 0 || at + length + copies > kMaxData)
            return false;
        std::memset(record_.data() + at + length, p[i], copies);
        length += copies;
        i += run ? 3 : 1;
    }
    return true;
}

bool Reader::codedText(std::span<const Byte> p, std::size_t bits, std::size_t at, std::size_t& length)
{
    std::size_t pos = 0;
    // The payload stands in a buffer with 8 more bytes after it (zeros), read by the word.
    auto peek = [&](unsigned n) {
        return static_cast<std::uint32_t>((loadBE64(p.data() + pos / 8) << (pos % 8)) >> (64 - n));
    };
    auto get = [&](unsigned n, std::uint32_t& v) {
        if (bits - pos < n)
            return false;
        v = peek(n);
        pos += n;
        return true;
    };
    std::uint32_t mode = 0;
    if (!get(3, mode) || mode == 0 || mode > 5)
        return false;
    length = 0;
    bool wordStart = true, firstLetter = true;
    while (pos < bits) {
        // A class code has at most 16 bits: they are taken at once and walked down the tree.
        const std::uint32_t code = peek(16);
        const ByteStep first = kByteSteps[code >> 8];
        int node = first.to;
        std::size_t used = first.used;
        if (used == 0 || used > bits - pos)
            return false; // no such code, or it runs past the payload
        while (node >= 0) {
            if (used == bits - pos)
                return false;
            node = kTree.next[static_cast<std::size_t>(node)][(code >> (15 - used)) & 1u];
            ++used;
            if (node == 0)
                return false;
        }
        pos += used;
        const unsigned cls = static_cast<unsigned>(-node);
        std::uint32_t low = 0;
        Byte c = 0;
        if (cls == 1) {
            if (!get(5, low))
                return false;
            if (low == 0) { // the run marker: the last character stands n times in all
                std::uint32_t n = 0;
                if (!get(8, n) || length == 0 || n == 0 || at + length + n - 1 > kMaxData)
                    return false;
                std::memset(record_.data() + at + length, record_[at + length - 1], n - 1);
                length += n - 1;
                continue;
            }
            c = static_cast<Byte>(low);
        } else if (cls == 72) {
            if (!get(7, low))
                return false;
            c = static_cast<Byte>(0x80 | low);
        } else {
            c = classCharacter(cls);
        }
        if (isLetterByte(c)) {
            bool upper = false;
            switch (mode) {
            case 2:
                upper = true;
                break;
            case 3:
                upper = firstLetter;
                break;
            case 4:
                upper = wordStart;
                break;
            case 5:
                if (!get(1, low))
                    return false;
                upper = low != 0;
                break;
            default:
                break;
            }
            if (upper)
                c = static_cast<Byte>(c - 0x20);
            wordStart = firstLetter = false;
        } else if (c == 0x20) {
            wordStart = true;
        }
        if (at + length + 1 > kMaxData)
            return false;
        record_[at + length++] = c;
    }
    return true;
}

// ---- records

void putWord(Byte* p, std::uint16_t v)
{
    p[0] = static_cast<Byte>(v);
    p[1] = static_cast<Byte>(v >> 8);
}

bool Reader::formulaBytes(std::uint16_t index, std::size_t at)
{
    const FormulaEntry& f = formulas_[index];
    return fetchPlain(dictionaryAt_ + f.offset, f.offset, &record_[at], f.length);
}

// Writes the record of a cell at (column, row) into the record buffer; for a formula cell its
// value follows in the stream.
bool Reader::rebuild(SectionBits& in, const HistoryCell& cell, std::uint16_t column, std::uint16_t row,
                     std::size_t& length)
{
    record_[0] = cell.format;
    putWord(&record_[1], column);
    putWord(&record_[3], row);
    if (cell.type != 16) {
        std::memcpy(&record_[5], cell.value.data(), cell.length);
        length = 5u + cell.length;
        return true;
    }
    formulaValue(in, &record_[5]);
    if (cell.inlineFormula) {
        // The bytes stand in the stream where the cell was first written.
        const std::size_t back = in.position();
        in.moveTo(cell.formulaBit);
        for (std::size_t i = 0; i < cell.formulaLength; ++i)
            record_[15 + i] = static_cast<Byte>(in.get(8));
        in.moveTo(back);
        putWord(&record_[13], cell.formulaLength);
        length = 15u + cell.formulaLength;
        return in.ok();
    }
    const std::uint16_t formulaLength = formulas_[cell.formulaIndex].length;
    putWord(&record_[13], formulaLength);
    length = 15u + formulaLength;
    return formulaBytes(cell.formulaIndex, 15);
}

// The position tracking of the history, with rows as the stream keeps them (13 bits).
void Reader::track(std::uint16_t row, std::uint16_t column, const HistoryCell& cell)
{
    if (column > 255)
        return; // beyond the column index: no part in the history
    if (tracking_ && row == currentRow_ && column > currentColumn_) {
        // the same row, further right
    } else if (tracking_ && row == ((currentRow_ + 1) & 0x1FFF)) {
        thisRow_ ^= 1; // this row becomes the row above; the other array starts empty
        stamps_[thisRow_] = nextStamp_++;
        aboveAvailable_ = true;
    } else {
        stamps_[0] = nextStamp_++;
        stamps_[1] = nextStamp_++;
        aboveAvailable_ = false;
    }
    tracking_ = true;
    currentRow_ = row;
    currentColumn_ = column;
    HistoryCell& stored = rows_[thisRow_][column];
    stored = cell;
    stored.stamp = stamps_[thisRow_];
}

bool Reader::repeat(SectionBits& in, unsigned code, ReadRecord& r)
{
    if (!tracking_)
        return false;
    std::uint16_t row = currentRow_, column = static_cast<std::uint16_t>(currentColumn_ + 1);
    const HistoryCell* source = nullptr;
    if (code == 6) {
        source = cellOf(thisRow_, currentColumn_);
    } else {
        if (code == 7)
            column = columnField(in);
        if (column > 255)
            return false;
        if (code == 0 || column > currentColumn_) {
            source = aboveAvailable_ ? cellOf(thisRow_ ^ 1, column) : nullptr;
        } else {
            row = static_cast<std::uint16_t>((row + 1) & 0x1FFF);
            source = cellOf(thisRow_, column);
        }
    }
    if (source == nullptr || !source->present || (source->type != 16 && source->length == 0))
        return false;
    const HistoryCell cell = *source;
    std::size_t length = 0;
    if (!rebuild(in, cell, column, row, length))
        return false;
    r.type = cell.type;
    r.data = std::span<const Byte>(record_.data(), length);
    r.code = code;
    r.inlineFormula = cell.inlineFormula;
    track(row, column, cell);
    return in.ok();
}

bool Reader::record(SectionBits& in, ReadRecord& r)
{
    const unsigned code = in.get(3);
    if (!in.ok())
        return false;
    if (code == 0 || code == 6 || code == 7)
        return repeat(in, code, r);
    if (code == 5)
        return otherRecord(in, r);
    HistoryCell cell;
    cell.present = true;
    std::uint16_t column = 0, row = 0;
    if (!cellHeader(in, cell.format, column, row))
        return false;
    r.code = code;
    std::size_t length = 0;
    switch (code) {
    case 1:
        cell.type = 13;
        cell.length = 2;
        putWord(cell.value.data(), integerField(in));
        break;
    case 2:
        cell.type = 14;
        cell.length = 8;
        numberValue(in, cell.value.data());
        break;
    case 3: {
        cell.type = 15;
        const unsigned prefix = in.get(3);
        if (prefix > 4)
            return false;
        static constexpr Byte kPrefix[4] = {0x5C, 0x27, 0x22, 0x5E};
        const std::size_t textAt = prefix < 4 ? 6 : 5;
        if (prefix < 4)
            record_[5] = kPrefix[prefix];
        std::size_t textLength = 0;
        if (!text(in, textAt, textLength) || textAt + textLength + 1 > kMaxData)
            return false;
        record_[textAt + textLength] = 0;
        length = textAt + textLength + 1;
        r.type = 15;
        // A label of 20 data bytes or less takes part in the history.
        if (length <= 20) {
            cell.length = static_cast<Byte>(length - 5);
            std::memcpy(cell.value.data(), &record_[5], cell.length);
            track(row, column, cell);
        }
        record_[0] = cell.format;
        putWord(&record_[1], column);
        putWord(&record_[3], row);
        r.data = std::span<const Byte>(record_.data(), length);
        return in.ok();
    }
    default: { // 4, formula cell
        cell.type = 16;
        if (in.get(1)) {
            cell.inlineFormula = true;
            cell.formulaLength = integerField(in);
            // The value comes first in the record, so the formula value's bits are skipped to
            // read the bytes after it when the record is rebuilt.
            cell.formulaBit = in.position();
            if (cell.formulaLength > kMaxData - 15 || std::size_t{cell.formulaLength} * 8 > in.left())
                return false;
            in.moveTo(in.position() + std::size_t{cell.formulaLength} * 8);
        } else {
            cell.formulaIndex = integerField(in);
            if (cell.formulaIndex >= info_.formulaCount)
                return false;
        }
        if (!in.ok() || !rebuild(in, cell, column, row, length))
            return false;
        r.type = 16;
        r.inlineFormula = cell.inlineFormula;
        r.data = std::span<const Byte>(record_.data(), length);
        track(row, column, cell);
        return in.ok();
    }
    }
    if (!in.ok() || !rebuild(in, cell, column, row, length))
        return false;
    r.type = cell.type;
    r.data = std::span<const Byte>(record_.data(), length);
    track(row, column, cell);
    return in.ok();
}

bool Reader::otherRecord(SectionBits& in, ReadRecord& r)
{
    r.code = 5;
    r.type = static_cast<std::uint16_t>(in.get(8));
    std::size_t length = 0;
    switch (r.type) {
    case 12: {
        HistoryCell cell;
        cell.present = true;
        cell.type = 12;
        std::uint16_t column = 0, row = 0;
        if (!cellHeader(in, cell.format, column, row))
            return false;
        record_[0] = cell.format;
        putWord(&record_[1], column);
        putWord(&record_[3], row);
        length = 5;
        track(row, column, cell);
        break;
    }
    case 37:
    case 38:
    case 39:
        if (!text(in, 0, length) || length + 1 > kMaxData)
            return false;
        record_[length++] = 0;
        break;
    case 71: {
        Byte fields[9];
        putWord(fields, columnField(in));
        putWord(fields + 2, rowField(in));
        putWord(fields + 4, columnField(in));
        putWord(fields + 6, rowField(in));
        fields[8] = static_cast<Byte>(in.get(1));
        std::size_t nameLength = 0;
        if (!in.ok() || !text(in, 0, nameLength))
            return false;
        // The name from offset 0, cut at 16 bytes where the coordinates begin.
        if (nameLength < 16)
            std::memset(&record_[nameLength], 0, 16 - nameLength);
        std::memcpy(&record_[16], fields, 9);
        length = 25;
        formatRegister_ = columnRegister_ = rowRegister_ = kRegisterStart;
        break;
    }
    default: {
        length = integerField(in);
        if (length * 8 > in.left())
            return false;
        for (std::size_t i = 0; i < length; ++i)
            record_[i] = static_cast<Byte>(in.get(8));
        break;
    }
    }
    r.data = std::span<const Byte>(record_.data(), length);
    return in.ok();
}

} // namespace

namespace {
bool readMemory(void* context, std::size_t offset, std::span<Byte> out)
{
    std::memcpy(out.data(), static_cast<const Byte*>(context) + offset, out.size());
    return true;
}
} // namespace

ByteSource memorySource(std::span<const Byte> bytes)
{
    return ByteSource{const_cast<Byte*>(bytes.data()), bytes.size(), &readMemory};
}

ReadOutcome readWorksheet(std::span<const Byte> file, std::span<const Byte> password, WorksheetInfo& info,
                          const RecordSink& sink)
{
    return readWorksheet(memorySource(file), password, info, sink);
}

ReadOutcome readWorksheet(const ByteSource& file, std::span<const Byte> password, WorksheetInfo& info,
                          const RecordSink& sink)
{
    ReadOutcome outcome;
    info = WorksheetInfo{};
    Reader reader(file, password, info, sink, outcome);
    reader.run();
    return outcome;
}

} // namespace karsel::wrp

using karsel::Byte;

namespace {
struct CSink {
    WrpRecordSink sink;
    void* context;
};
bool toC(void* context, const karsel::wrp::ReadRecord& r)
{
    const auto& c = *static_cast<const CSink*>(context);
    return c.sink(c.context, r.type, r.data.data(), static_cast<uint16_t>(r.data.size())) == 0;
}
} // namespace

extern "C" int wrp_read_worksheet(const uint8_t* file, size_t size, const uint8_t* password,
                                  size_t password_length, WrpRecordSink sink, void* context,
                                  WrpReadInfo* info)
{
    using namespace karsel::wrp;
    WrpReadInfo ignored;
    WrpReadInfo& out = info != nullptr ? *info : ignored;
    out = WrpReadInfo{};
    if ((file == nullptr && size != 0) || (password == nullptr && password_length != 0) || sink == nullptr) {
        std::snprintf(out.reason, sizeof out.reason, "no file, password or receiver given");
        return WRP_READ_DAMAGED;
    }
    CSink c{sink, context};
    WorksheetInfo header;
    const ReadOutcome outcome =
        readWorksheet(std::span<const Byte>(file, size), std::span<const Byte>(password, password_length),
                      header, RecordSink{&c, &toC});
    out.drop_empty = header.dropEmpty;
    out.no_formula_values = header.noFormulaValues;
    out.short_formula_values = header.shortFormulaValues;
    out.enciphered = header.enciphered;
    out.formula_count = header.formulaCount;
    out.record_count = outcome.recordCount;
    std::memcpy(out.reason, outcome.reason,
                sizeof out.reason < kReasonSize ? sizeof out.reason : kReasonSize);
    out.reason[sizeof out.reason - 1] = 0;
    switch (outcome.status) {
    case ReadStatus::Ok:
        return WRP_READ_OK;
    case ReadStatus::NeedsPassword:
        return WRP_READ_NEEDS_PASSWORD;
    case ReadStatus::WrongPassword:
        return WRP_READ_WRONG_PASSWORD;
    case ReadStatus::Stopped:
        return WRP_READ_STOPPED;
    default:
        return WRP_READ_DAMAGED;
    }
}
