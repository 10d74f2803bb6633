// Builds worksheet record files: single records, a text description of a worksheet, and
// generated worksheets of a chosen size with realistic repeats (for tests, demo and bench).
#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace karsel::mkrecords {

inline constexpr std::uint16_t kEndRecord = 1;
// A worksheet's rows; with its 256 columns, the most cells it holds.
inline constexpr std::size_t kMaxRows = 8192;
inline constexpr std::size_t kMaxCells = 256 * kMaxRows;

void blankCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row);
void integerCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row, std::uint16_t value);
void numberCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row, double value);
// `label` includes its prefix character, if any.
void labelCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row, std::string_view label);
void formulaCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row, double value,
                 std::span<const Byte> formula);
void textRecord(ByteWriter& w, std::uint16_t type, std::string_view text);
void namedRange(ByteWriter& w, std::string_view name, std::uint16_t c1, std::uint16_t r1, std::uint16_t c2,
                std::uint16_t r2, Byte flag);
void record(ByteWriter& w, std::uint16_t type, std::span<const Byte> data);

// Parses a description, one record per line ('#' starts a comment):
//   blank A1 | integer A1 5 | number A1 1.5 | label A1 'text | formula A1 0A0B0C = 2.5
//   text 37 some text | range NAME A1 C5 [flag] | record TYPE [hex bytes] | end
// A cell line may end in "fmt XX" (hex format byte; default FF). Returns false and the line
// number in `errorLine` on a line it cannot read.
[[nodiscard]] bool parseDescription(std::string_view text, Bytes& out, std::size_t& errorLine);

// A worksheet of about `cells` cells in rows of `columns` columns: 60% numbers, 25% labels,
// 10% formulas, 5% integers and blanks, with repeated rows, repeated neighbours and a small set
// of formulas, ended by an end record. The same seed gives the same bytes. Rows stop at 8192, so
// a worksheet of `columns` columns holds at most columns * 8192 of the cells asked.
[[nodiscard]] Bytes generateWorksheet(std::size_t cells, std::uint32_t seed, unsigned columns = 20);

} // namespace karsel::mkrecords
