// The worksheet record compressor: codes each record into the record stream, using the cell
// history (repeats of a neighbour or of the cell above), the coder registers, the formula
// dictionary and the text coder. All of its memory is fixed: a 10000-byte work pool holds the
// history ring, the formula hash table and the dictionary entries.
#pragma once

#include "wrpcodec/FileLayout.h"
#include "wrpcodec/RecordCodes.h"

#include <array>
#include <cstdint>
#include <span>

namespace karsel::wrp {

inline constexpr std::size_t kPoolSize = 10000;
inline constexpr std::uint16_t kRingSize = 2500;
inline constexpr std::uint16_t kBucketCount = 227;
inline constexpr std::uint16_t kNone = 0x7FFF;
inline constexpr unsigned kColumns = 256;

// A bump allocator over a fixed area; the latest allocations can be given back in reverse.
class WorkPool {
  public:
    void reset() { top_ = 0; }
    // Returns the place of n bytes, or -1 when fewer are left.
    [[nodiscard]] int take(std::size_t n);
    void giveBack(std::size_t n) { top_ -= n; }
    [[nodiscard]] std::size_t left() const { return kPoolSize - top_; }
    [[nodiscard]] Byte* at(std::size_t place) { return bytes_.data() + place; }
    [[nodiscard]] const Byte* at(std::size_t place) const { return bytes_.data() + place; }

  private:
    std::array<Byte, kPoolSize> bytes_{};
    std::size_t top_ = 0;
};

// Formulas entered once, numbered in order of first appearance, in hashed chains in the pool.
class FormulaDictionary final : public FormulaListing {
  public:
    explicit FormulaDictionary(WorkPool& pool) : pool_(pool) {}
    // Takes the hash table from the pool (227 buckets, else 1, else none).
    void reset();
    // The formula's index, entering it when new; -1 when the pool is too full to enter it.
    [[nodiscard]] int lookUp(std::span<const Byte> formula);

    [[nodiscard]] std::uint16_t formulaCount() const override { return count_; }
    void writeEntries(OutputWriter& out) const override;
    [[nodiscard]] std::uint16_t bucketCount() const { return buckets_; }

  private:
    [[nodiscard]] std::uint16_t head(unsigned bucket) const
    {
        return loadLE16(pool_.at(table_ + 2 * bucket));
    }

    WorkPool& pool_;
    std::size_t table_ = 0;
    std::uint16_t buckets_ = 0;
    std::uint16_t count_ = 0;
};

// A cell as the history compares it: type, format, inline flag and the value bytes.
struct HistoryCell {
    Byte type = 0;
    Byte format = 0;
    Byte inlineFlag = 0;
    std::span<const Byte> value;
    // The 5-byte head of its ring entry (type, format, inline flag, 16-bit value length) as the
    // low 40 bits of a little-endian word.
    [[nodiscard]] std::uint64_t entryHead() const
    {
        return type | (std::uint64_t{format} << 8) | (std::uint64_t{inlineFlag} << 16) |
               (std::uint64_t{static_cast<std::uint16_t>(value.size())} << 24);
    }
};

// The value length a record kind gives its cells when its record has the usual size; the
// history step is made for that length (compares and copies of a fixed size, no length tests),
// or for any length.
inline constexpr std::size_t kAnyLength = ~std::size_t{0};

// Position tracking, column index and the ring of recent cells.
class CellHistory {
  public:
    explicit CellHistory(WorkPool& pool) : pool_(pool) {}
    void reset();
    // Runs the history step for a cell at (row, column), column below 256; returns record
    // code 0, 6 or 7 on a match, or -1. Inlined into each record kind's coder. Length is the
    // cell's value length, or kAnyLength.
    template <std::size_t Length>
    [[nodiscard, gnu::always_inline]] int step(const HistoryCell& cell, std::uint16_t column,
                                               std::uint16_t row);
    // step<kAnyLength>() out of line, for the rare cells whose record has an unusual size.
    [[nodiscard]] int stepAnyLength(const HistoryCell& cell, std::uint16_t column, std::uint16_t row);
    [[nodiscard]] std::uint16_t ringSize() const { return ringSize_; }

  private:
    // The parts of one step, inlined into it: a step runs for nearly every cell.
    [[gnu::always_inline]] void track(std::uint16_t row, std::uint16_t column);
    [[gnu::always_inline]] void recomputeNeeded(std::uint16_t column);
    template <std::size_t Length>
    [[nodiscard, gnu::always_inline]] bool equals(std::uint16_t place, const HistoryCell& cell,
                                                  std::uint64_t entryHead) const;
    template <std::size_t Length> [[gnu::always_inline]] void store(const HistoryCell& cell, std::uint16_t column);
    [[nodiscard]] bool overlapsLiveEntry(std::uint16_t column, std::size_t need) const;

    WorkPool& pool_;
    std::size_t ring_ = 0;
    std::uint16_t ringSize_ = 0;
    std::array<std::uint16_t, kColumns> columnIndex_{};
    // Every column from this one on is none in the column index, so scans and clears stop here.
    unsigned indexEnd_ = 0;
    std::uint16_t currentRow_ = kNone, currentColumn_ = 0, distance_ = kNone;
    bool rowAboveAvailable_ = false;
    std::uint16_t rowStartColumn_ = 0, leftEntry_ = kNone;
    std::uint16_t freeOffset_ = 0, neededColumn_ = 0, neededOffset_ = 0;
};

struct CompressorOptions {
    bool dropEmpty = false;
    FormulaValues formulaValues = FormulaValues::Full;
};

// Label texts coded ahead of the records, possibly on another thread (the text coder depends on
// the text alone): for each label record in order, its payload's bit count (16 bits,
// little-endian) and the payload's bytes. Writes the entries of the labels among `records`
// (whole records, head and data, back to back; a record cut short ends them) into `out` and
// returns how many bytes they take; they stop at the first that does not fit. The entries of
// any records take no more bytes than the records.
[[nodiscard]] std::size_t codeLabelTexts(std::span<const Byte> records, std::span<Byte> out);

class Compressor {
  public:
    Compressor() : dictionary_(pool_), history_(pool_) {}
    // Empties the pool and takes the history and the hash table from it; registers to 0xFFF0.
    void reset(const CompressorOptions& options);
    // Codes one record (type and data) into the record stream: one switch over the record
    // kind, each kind's coder and the history step inlined into it.
    void code(std::uint16_t type, std::span<const Byte> data, OutputWriter& out);
    // The label texts of the records to come, coded ahead by codeLabelTexts(): each label
    // record takes the next entry. Where the entries run out or one is cut short, the labels
    // from there on are coded here. The 8 bytes after the entries must be readable (payloads
    // are read in whole words).
    void useCodedTexts(std::span<const Byte> entries) { codedTexts_ = entries; }
    [[nodiscard]] const FormulaDictionary& dictionary() const { return dictionary_; }
    [[nodiscard]] const CellHistory& history() const { return history_; }

  private:
    template <std::uint16_t Type>
    [[gnu::always_inline]] void codeCell(std::span<const Byte> data, OutputWriter& out);
    [[gnu::always_inline]] void codeFormula(std::span<const Byte> data, OutputWriter& out);
    [[gnu::always_inline]] void codeLabel(std::span<const Byte> data, OutputWriter& out);
    void codeTextRecord(std::uint16_t type, std::span<const Byte> data, OutputWriter& out);
    void codeNamedRange(std::span<const Byte> data, OutputWriter& out);
    void codeOpaque(std::uint16_t type, std::span<const Byte> data, OutputWriter& out);
    [[gnu::always_inline]] void writeMatch(int code, std::uint16_t column, FieldGroup& out);
    // The next label text coded ahead: its payload bytes (nullptr when there is none) and bits.
    struct CodedText {
        const Byte* bytes = nullptr;
        unsigned bitCount = 0;
    };
    [[nodiscard]] CodedText takeCodedText();

    WorkPool pool_;
    FormulaDictionary dictionary_;
    CellHistory history_;
    CoderRegisters registers_;
    CompressorOptions options_;
    Payload payload_;
    std::span<const Byte> codedTexts_;
};

} // namespace karsel::wrp
