// The byte sections of the compressed worksheet around its record stream: the header written
// at the start, and the finishing sequence (formula dictionary, pointer table, end text and the
// header fields filled in last).
#pragma once

#include "wrpcodec/OutputWriter.h"

#include <cstdint>
#include <span>

namespace karsel::wrp {

// The nine option bytes of the header, each 'Y' or 'N'.
struct HeaderOptions {
    bool dropEmpty = false;
    bool noFormulaValues = false;
    bool password = false;
    bool shortFormulaValues = false;
};

// What the finishing sequence needs of the formula dictionary: its count, and its entries in
// bucket order (bucket 0 first, newest first within a bucket).
class FormulaListing {
  public:
    [[nodiscard]] virtual std::uint16_t formulaCount() const = 0;
    // Writes every entry as coded bytes: index word, length word, the formula bytes.
    virtual void writeEntries(OutputWriter& out) const = 0;

  protected:
    ~FormulaListing() = default; // never deleted through this interface
};

inline constexpr std::uint32_t kUnknownPosition = 0xFFFFFFFF;

// File positions that the finishing sequence fills in or seeks back to. A position that could
// not be learnt (the header failed) stays unknown, and the finish stops before writing there
// rather than over the start of the file.
struct LayoutPositions {
    std::uint32_t headerFields = kUnknownPosition; // P_B: check word and dictionary position
    std::uint32_t tableField = kUnknownPosition;   // P_C: pointer table position
};

inline constexpr std::size_t kPointerTableSize = 66;
inline constexpr char kEndText[] = "***** End of WRP! *****";

// Writes the header sections and leaves the cipher fresh for the record stream. Returns the
// positions kept for the finishing sequence; failures show in out.ok().
[[nodiscard]] LayoutPositions writeHeader(OutputWriter& out, const HeaderOptions& options,
                                          std::uint16_t checkWord);

// Ends the record stream and writes the closing sections; stops at the first failed write or
// seek and returns false.
[[nodiscard]] bool writeFinish(OutputWriter& out, const LayoutPositions& at, std::uint16_t checkWord,
                               const FormulaListing& formulas);

} // namespace karsel::wrp
