// The record compressor: dispatch by record type, the cell history and the formula dictionary.
#include "wrpcodec/Compressor.h"

#include "wrpcodec/TextCoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace karsel::wrp {

namespace {

// Fields of a record's data; bytes past its end read as zero.
Byte byteAt(std::span<const Byte> d, std::size_t at)
{
    return at < d.size() ? d[at] : 0;
}
std::uint16_t wordAt(std::span<const Byte> d, std::size_t at)
{
    if (at + 2 <= d.size())
        return loadLE16(d.data() + at);
    return static_cast<std::uint16_t>(byteAt(d, at) | (byteAt(d, at + 1) << 8));
}
[[gnu::always_inline]] inline std::array<Byte, 8> valueAt(std::span<const Byte> d, std::size_t at)
{
    std::array<Byte, 8> v{};
    if (at + 8 <= d.size()) {
        std::memcpy(v.data(), d.data() + at, 8);
        return v;
    }
    for (std::size_t i = 0; i < 8; ++i)
        v[i] = byteAt(d, at + i);
    return v;
}
// A cell record's format byte, column and row.
struct CellPlace {
    Byte format;
    std::uint16_t column, row;
};
[[gnu::always_inline]] inline CellPlace placeOf(std::span<const Byte> d)
{
    if (d.size() >= 5)
        return {d[0], loadLE16(d.data() + 1), loadLE16(d.data() + 3)};
    return {byteAt(d, 0), wordAt(d, 1), wordAt(d, 3)};
}
std::span<const Byte> tail(std::span<const Byte> d, std::size_t from)
{
    return from < d.size() ? d.subspan(from) : std::span<const Byte>();
}
// The zero-terminated text from `from`, without its terminator (the record's end stops it too).
std::span<const Byte> textAt(std::span<const Byte> d, std::size_t from)
{
    const std::span<const Byte> rest = tail(d, from);
    const void* end = rest.empty() ? nullptr : std::memchr(rest.data(), 0, rest.size());
    return rest.first(end == nullptr ? rest.size()
                                     : static_cast<std::size_t>(static_cast<const Byte*>(end) - rest.data()));
}

// A label's text: after its prefix character, or from the first byte when that is no prefix.
std::span<const Byte> labelText(std::span<const Byte> data)
{
    return textAt(data, labelPrefixCode(byteAt(data, 5)) == 4 ? 5 : 6);
}

} // namespace

std::size_t codeLabelTexts(std::span<const Byte> records, std::span<Byte> out)
{
    Payload payload;
    std::size_t filled = 0;
    for (std::size_t at = 0; records.size() - at >= 4;) {
        const std::uint16_t type = loadLE16(records.data() + at);
        const std::size_t length = loadLE16(records.data() + at + 2);
        if (length > records.size() - at - 4)
            break;
        const std::span<const Byte> data = records.subspan(at + 4, length);
        at += 4 + length;
        if (type != 15)
            continue;
        codeText(labelText(data), payload);
        const std::size_t bytes = payloadByteCount(payload.bitCount);
        if (out.size() - filled < 2 + bytes)
            break;
        storeLE16(out.data() + filled, static_cast<std::uint16_t>(payload.bitCount));
        std::memcpy(out.data() + filled + 2, payload.bytes.data(), bytes);
        filled += 2 + bytes;
    }
    return filled;
}

int WorkPool::take(std::size_t n)
{
    if (n > left())
        return -1;
    const auto place = static_cast<int>(top_);
    top_ += n;
    return place;
}

// ---- formula dictionary

void FormulaDictionary::reset()
{
    count_ = 0;
    buckets_ = kBucketCount;
    int place = pool_.take(2u * kBucketCount);
    if (place < 0) {
        buckets_ = 1;
        place = pool_.take(2);
    }
    if (place < 0) {
        buckets_ = 0;
        return;
    }
    table_ = static_cast<std::size_t>(place);
    std::memset(pool_.at(table_), 0, 2u * buckets_);
}

int FormulaDictionary::lookUp(std::span<const Byte> formula)
{
    if (buckets_ == 0 || formula.empty())
        return -1;
    std::uint16_t sum = 0;
    for (Byte b : formula)
        sum = static_cast<std::uint16_t>(sum + b);
    const unsigned bucket = sum % buckets_;
    for (std::uint16_t node = head(bucket); node != 0; node = loadLE16(pool_.at(node + 2u))) {
        const Byte* entry = pool_.at(loadLE16(pool_.at(node)));
        if (loadLE16(entry + 2) == formula.size() &&
            std::memcmp(pool_.at(loadLE16(entry + 4)), formula.data(), formula.size()) == 0)
            return loadLE16(entry);
    }
    // Node, entry and the bytes; whatever was taken goes back when a later part does not fit.
    const int node = pool_.take(4);
    if (node < 0)
        return -1;
    const int entry = pool_.take(6);
    if (entry < 0) {
        pool_.giveBack(4);
        return -1;
    }
    const int bytes = pool_.take(formula.size());
    if (bytes < 0) {
        pool_.giveBack(6);
        pool_.giveBack(4);
        return -1;
    }
    std::memcpy(pool_.at(static_cast<std::size_t>(bytes)), formula.data(), formula.size());
    Byte* e = pool_.at(static_cast<std::size_t>(entry));
    storeLE16(e, count_);
    storeLE16(e + 2, static_cast<std::uint16_t>(formula.size()));
    storeLE16(e + 4, static_cast<std::uint16_t>(bytes));
    Byte* n = pool_.at(static_cast<std::size_t>(node));
    storeLE16(n, static_cast<std::uint16_t>(entry));
    storeLE16(n + 2, head(bucket));
    storeLE16(pool_.at(table_ + 2 * bucket), static_cast<std::uint16_t>(node));
    return count_++;
}

void FormulaDictionary::writeEntries(OutputWriter& out) const
{
    for (unsigned bucket = 0; bucket < buckets_; ++bucket) {
        for (std::uint16_t node = head(bucket); node != 0; node = loadLE16(pool_.at(node + 2u))) {
            const Byte* entry = pool_.at(loadLE16(pool_.at(node)));
            const std::uint16_t length = loadLE16(entry + 2);
            out.codedWord(loadLE16(entry));
            out.codedWord(length);
            const Byte* bytes = pool_.at(loadLE16(entry + 4));
            for (std::uint16_t i = 0; i < length; ++i)
                out.coded(bytes[i]);
        }
    }
}

// ---- cell history

void CellHistory::reset()
{
    // The ring takes 2500 bytes, or half of what is left until something fits.
    std::size_t want = kRingSize;
    int place = -1;
    while (want > 0 && (place = pool_.take(want)) < 0)
        want = pool_.left() / 2;
    ring_ = place < 0 ? 0 : static_cast<std::size_t>(place);
    ringSize_ = place < 0 ? 0 : static_cast<std::uint16_t>(want);
    columnIndex_.fill(kNone);
    indexEnd_ = 0;
    currentRow_ = kNone;
    currentColumn_ = 0;
    distance_ = kNone;
    rowAboveAvailable_ = false;
    rowStartColumn_ = 0;
    leftEntry_ = kNone;
    freeOffset_ = 0;
    neededColumn_ = 0;
    neededOffset_ = ringSize_ == 0 ? 0 : static_cast<std::uint16_t>(ringSize_ - 1);
}

// The needed entry: the oldest entry of the row above that a later cell of this row can still
// repeat, or the first entry of this row.
inline void CellHistory::recomputeNeeded(std::uint16_t column)
{
    if (neededColumn_ <= column) {
        neededColumn_ = rowStartColumn_;
        for (unsigned c = column + 1u; c < indexEnd_; ++c) {
            if (columnIndex_[c] != kNone) {
                neededColumn_ = static_cast<std::uint16_t>(c);
                break;
            }
        }
    }
    neededOffset_ = columnIndex_[neededColumn_ & 0xFF];
}

inline void CellHistory::track(std::uint16_t row, std::uint16_t column)
{
    if (row == currentRow_) {
        if (neededColumn_ != rowStartColumn_)
            recomputeNeeded(column);
        if (column > currentColumn_) {
            distance_ = static_cast<std::uint16_t>(column - currentColumn_);
            for (unsigned c = currentColumn_ + 1u; c < column; ++c)
                columnIndex_[c] = kNone;
            leftEntry_ = columnIndex_[column - 1u];
            currentColumn_ = column;
            return;
        }
    }
    distance_ = kNone;
    if (row == static_cast<std::uint16_t>(currentRow_ + 1)) {
        neededColumn_ = rowStartColumn_;
        recomputeNeeded(column);
        rowAboveAvailable_ = true;
        for (unsigned c = 0; c < rowStartColumn_; ++c)
            columnIndex_[c] = kNone;
        for (unsigned c = currentColumn_ + 1u; c < indexEnd_; ++c)
            columnIndex_[c] = kNone;
        indexEnd_ = std::min<unsigned>(indexEnd_, currentColumn_ + 1u);
    } else {
        rowAboveAvailable_ = false;
        neededColumn_ = column;
        neededOffset_ = ringSize_ == 0 ? 0 : static_cast<std::uint16_t>(ringSize_ - 1);
        freeOffset_ = 0;
        columnIndex_.fill(kNone);
        indexEnd_ = 0;
    }
    rowStartColumn_ = column;
    leftEntry_ = kNone;
    currentRow_ = row;
    currentColumn_ = column;
}

template <std::size_t Length>
inline bool CellHistory::equals(std::uint16_t place, const HistoryCell& cell, std::uint64_t entryHead) const
{
    assert(Length == kAnyLength || cell.value.size() == Length);
    // The entry's head holds its length, so an entry that does not fit the ring with the cell's
    // length cannot be equal; none (0x7FFF) lies past every ring.
    const std::size_t length = Length == kAnyLength ? cell.value.size() : Length;
    if (std::size_t{place} + 5 + length > ringSize_)
        return false;
    const Byte* e = pool_.at(ring_ + place);
    const std::uint64_t headDifference = (loadLE32(e) | (std::uint64_t{e[4]} << 32)) ^ entryHead;
    // Numbers, integers and formula indexes: head and value in one test.
    if constexpr (Length == 8) {
        std::uint64_t stored = 0, value = 0;
        std::memcpy(&stored, e + 5, 8);
        std::memcpy(&value, cell.value.data(), 8);
        return (headDifference | (stored ^ value)) == 0;
    } else if constexpr (Length == 2) {
        return (headDifference | (loadLE16(e + 5) ^ loadLE16(cell.value.data()))) == 0;
    } else if constexpr (Length == 0) {
        return headDifference == 0;
    } else {
        return headDifference == 0 && std::memcmp(e + 5, cell.value.data(), length) == 0;
    }
}

template <std::size_t Length> inline void CellHistory::store(const HistoryCell& cell, std::uint16_t column)
{
    columnIndex_[column] = kNone;
    const std::size_t length = Length == kAnyLength ? cell.value.size() : Length;
    if (length == 0)
        return; // blank cells never enter the ring
    const std::size_t need = 5 + length;
    if (freeOffset_ + need >= ringSize_) {
        if (freeOffset_ <= neededOffset_)
            return;
        freeOffset_ = 0;
    }
    // No room before the needed entry when it lies ahead, or a ring too small for this cell at
    // all: one test, since either part alone goes both ways often while both together seldom do.
    const bool beforeNeeded = neededOffset_ >= freeOffset_;
    const bool noRoom =
        static_cast<long>(neededOffset_) - static_cast<long>(freeOffset_) - 5 < static_cast<long>(length);
    if ((beforeNeeded & noRoom) | (freeOffset_ + need > ringSize_))
        return;
    // While the needed offset names an entry, that entry is the oldest one still in use and the
    // tests above keep every entry in use whole; only when it is none can a new entry run over
    // one, so only then is the ring mend's test made.
    assert(neededOffset_ == kNone || !overlapsLiveEntry(column, need));
    if (neededOffset_ == kNone && overlapsLiveEntry(column, need))
        return;
    // The history's own state is updated before the entry's bytes are stored: a byte store may
    // alias anything, so the state would be read again after it.
    const std::uint16_t at = freeOffset_;
    columnIndex_[column] = at;
    indexEnd_ = std::max<unsigned>(indexEnd_, column + 1u);
    freeOffset_ = static_cast<std::uint16_t>(at + need);
    Byte* e = pool_.at(ring_ + at);
    e[0] = cell.type;
    e[1] = cell.format;
    e[2] = cell.inlineFlag;
    storeLE16(e + 3, static_cast<std::uint16_t>(length));
    std::memcpy(e + 5, cell.value.data(), length);
}

// The ring mend: whether an entry of `need` bytes at the free offset would share a byte with
// an entry that a later cell of this row or of the next row can still be compared with, one
// that the column index gives for a column from the row start column on (the cell's own
// column, just set to none, aside). An entry at offset o holds 5 + its value length bytes.
bool CellHistory::overlapsLiveEntry(std::uint16_t column, std::size_t need) const
{
    const std::size_t from = freeOffset_, to = freeOffset_ + need;
    for (unsigned c = rowStartColumn_; c < indexEnd_; ++c) {
        const std::uint16_t o = columnIndex_[c];
        if (c == column || o == kNone)
            continue;
        const std::size_t end = std::size_t{o} + 5 + loadLE16(pool_.at(ring_ + o + 3));
        if (o < to && from < end)
            return true;
    }
    return false;
}

template <std::size_t Length>
inline int CellHistory::step(const HistoryCell& cell, std::uint16_t column, std::uint16_t row)
{
    track(row, column);
    const std::uint64_t head = cell.entryHead();
    int code = -1;
    if (distance_ == 1 && equals<Length>(leftEntry_, cell, head))
        code = kSameAsLeft;
    else if (rowAboveAvailable_ && equals<Length>(columnIndex_[column], cell, head))
        code = distance_ == 1 ? kSameAsAbove : kSameAsAboveAt;
    store<Length>(cell, column);
    return code;
}

int CellHistory::stepAnyLength(const HistoryCell& cell, std::uint16_t column, std::uint16_t row)
{
    return step<kAnyLength>(cell, column, row);
}

// ---- compressor

void Compressor::reset(const CompressorOptions& options)
{
    options_ = options;
    codedTexts_ = {};
    registers_.reset();
    pool_.reset();
    history_.reset();
    dictionary_.reset();
}

inline Compressor::CodedText Compressor::takeCodedText()
{
    if (codedTexts_.size() < 2)
        return {};
    const unsigned bitCount = loadLE16(codedTexts_.data());
    const std::size_t bytes = payloadByteCount(bitCount);
    if (bytes > kPayloadCapacity || codedTexts_.size() - 2 < bytes) {
        codedTexts_ = {};
        return {};
    }
    const CodedText text{codedTexts_.data() + 2, bitCount};
    codedTexts_ = codedTexts_.subspan(2 + bytes);
    return text;
}

inline void Compressor::writeMatch(int code, std::uint16_t column, FieldGroup& fields)
{
    recordCode(fields, static_cast<unsigned>(code));
    if (code == kSameAsAboveAt)
        columnField(fields, registers_, column);
}

// Blank (12), integer (13) and number (14) cells.
template <std::uint16_t Type> inline void Compressor::codeCell(std::span<const Byte> data, OutputWriter& out)
{
    if (Type == 12 && options_.dropEmpty)
        return;
    const CellPlace at = placeOf(data);
    FieldGroup fields(out);
    // Columns past the last one cannot be tracked (the column field holds 8 bits).
    if (at.column < kColumns) {
        constexpr std::size_t usualLength = Type == 12 ? 0 : Type == 13 ? 2 : 8;
        const HistoryCell cell{static_cast<Byte>(Type), at.format, 0,
                               Type == 12 ? std::span<const Byte>() : tail(data, 5)};
        const int match = cell.value.size() == usualLength ? history_.step<usualLength>(cell, at.column, at.row)
                                                           : history_.stepAnyLength(cell, at.column, at.row);
        if (match >= 0) {
            writeMatch(match, at.column, fields);
            fields.flush();
            return;
        }
    }
    if constexpr (Type == 12) {
        recordCode(fields, kOtherRecord);
        fields.bits(8, 12);
        cellHeader(fields, registers_, at.format, at.column, at.row);
    } else if constexpr (Type == 13) {
        cellStart(fields, registers_, kIntegerCell, at.format, at.column, at.row);
        integerField(fields, wordAt(data, 5));
    } else {
        cellStart(fields, registers_, kNumberCell, at.format, at.column, at.row);
        packedNumber(fields, valueAt(data, 5));
    }
    fields.flush();
}

inline void Compressor::codeLabel(std::span<const Byte> data, OutputWriter& out)
{
    // Every label record takes its entry, whether its text is written or not.
    const CodedText ahead = takeCodedText();
    if (options_.dropEmpty) {
        const std::span<const Byte> text =
            data.size() >= 7 ? data.subspan(6, data.size() - 7) : std::span<const Byte>();
        if (std::all_of(text.begin(), text.end(), [](Byte b) { return b == 0x20; }))
            return;
    }
    const CellPlace at = placeOf(data);
    FieldGroup fields(out);
    if (data.size() <= 20 && at.column < kColumns) {
        const int match = history_.step<kAnyLength>({15, at.format, 0, tail(data, 5)}, at.column, at.row);
        if (match >= 0) {
            writeMatch(match, at.column, fields);
            fields.flush();
            return;
        }
    }
    cellStart(fields, registers_, kLabelCell, at.format, at.column, at.row);
    fields.bits(3, labelPrefixCode(byteAt(data, 5)));
    if (ahead.bytes != nullptr) {
        packedText(fields, ahead.bytes, ahead.bitCount);
    } else {
        codeText(labelText(data), payload_);
        packedText(fields, payload_);
    }
    fields.flush();
}

inline void Compressor::codeFormula(std::span<const Byte> data, OutputWriter& out)
{
    const CellPlace at = placeOf(data);
    const std::uint16_t lengthWord = wordAt(data, 13);
    const std::span<const Byte> formula = tail(data, 15);
    const std::array<Byte, 8> value = valueAt(data, 5);

    const int index = dictionary_.lookUp(formula);
    std::array<Byte, 2> indexBytes{};
    HistoryCell cell{16, at.format, 1, formula.first(std::min<std::size_t>(lengthWord, formula.size()))};
    if (index >= 0) {
        storeLE16(indexBytes.data(), static_cast<std::uint16_t>(index));
        cell = {16, at.format, 0, indexBytes};
    }
    FieldGroup fields(out);
    int match = -1;
    if (at.column < kColumns)
        match = index >= 0 ? history_.step<2>(cell, at.column, at.row) : history_.stepAnyLength(cell, at.column, at.row);
    if (match >= 0) {
        writeMatch(match, at.column, fields);
    } else {
        cellStart(fields, registers_, kFormulaCell, at.format, at.column, at.row);
        fields.bits(1, index < 0 ? 1 : 0);
        if (index < 0) {
            integerField(fields, lengthWord);
            fields.byteString(formula);
        } else {
            integerField(fields, static_cast<std::uint16_t>(index));
        }
    }
    formulaValue(fields, options_.formulaValues, value);
    fields.flush();
}

void Compressor::codeTextRecord(std::uint16_t type, std::span<const Byte> data, OutputWriter& out)
{
    FieldGroup fields(out);
    recordCode(fields, kOtherRecord);
    fields.bits(8, type & 0xFF);
    codeText(textAt(data, 0), payload_);
    packedText(fields, payload_);
    fields.flush();
}

void Compressor::codeNamedRange(std::span<const Byte> data, OutputWriter& out)
{
    FieldGroup fields(out);
    recordCode(fields, kOtherRecord);
    fields.bits(8, 71);
    columnField(fields, registers_, wordAt(data, 16));
    rowField(fields, registers_, wordAt(data, 18));
    columnField(fields, registers_, wordAt(data, 20));
    rowField(fields, registers_, wordAt(data, 22));
    fields.bits(1, byteAt(data, 24) & 1u);
    codeText(textAt(data, 0), payload_);
    packedText(fields, payload_);
    fields.flush();
    registers_.reset();
}

void Compressor::codeOpaque(std::uint16_t type, std::span<const Byte> data, OutputWriter& out)
{
    FieldGroup fields(out);
    recordCode(fields, kOtherRecord);
    fields.bits(8, type & 0xFF);
    integerField(fields, static_cast<std::uint16_t>(data.size()));
    fields.byteString(data);
    fields.flush();
}

void Compressor::code(std::uint16_t type, std::span<const Byte> data, OutputWriter& out)
{
    // Numbers and labels, most of a worksheet, by tests of their own first: in paired timings
    // that ran faster than one jump over every kind.
    if (type == 14) {
        codeCell<14>(data, out);
        return;
    }
    if (type == 15) {
        codeLabel(data, out);
        return;
    }
    switch (type) {
    case 12:
        codeCell<12>(data, out);
        return;
    case 13:
        codeCell<13>(data, out);
        return;
    case 16:
        codeFormula(data, out);
        return;
    case 37:
    case 38:
    case 39:
        codeTextRecord(type, data, out);
        return;
    case 71:
        codeNamedRange(data, out);
        return;
    default:
        codeOpaque(type, data, out);
        return;
    }
}

} // namespace karsel::wrp
