// The installers' list files (SCALINST.DAT, OUTLINST.DAT): one "|"-separated line of eight
// fields per registered typeface. Reading, lookup, the text of an append, font numbers, and
// the catalogue record that a line stands for. Pure code over bytes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bytes.h"
#include "fontinst/shared/FontCatalogue.h"

namespace karsel::fontinst {

struct ListLine {
    std::string sourceFont;  // field 1, the key: source font file name in upper case
    char slant = 'R';        // field 2: 'I' italic, 'R' upright
    char weight = 'M';       // field 3: 'B' above 400, 'M' 400, 'L' below
    char serif = 'N';        // field 4: 'N' serif, 'S' sans serif
    std::string fontName;    // field 5: FONTNAME of the description file
    std::string menuName;    // field 6: the catalogue record's name
    int number = 0;          // field 7: font number
    std::string stem;        // field 8: file stem of the subset font
};

// The lines that count: every line of at least two characters with at least eight fields
// (such as the trailing space is not). Fields are taken as they stand: fields 2 to 4 by their
// first character (0 when empty), field 7 as atoi reads it (0 without a number), the others
// whole, empty ones too.
[[nodiscard]] std::vector<ListLine> readListFile(std::span<const Byte> data);

// The line whose field 1 equals sourceFont exactly (the caller upper-cases the name).
[[nodiscard]] std::optional<ListLine> findListLine(std::span<const ListLine> lines, std::string_view sourceFont);

// The eight fields as one line, without its line end; nothing when a field would break the
// line apart (a "|", a line end or a Ctrl-Z inside a field) or when the key, the menu name or
// the stem is empty. An empty FONTNAME (field 5) is written as it is.
[[nodiscard]] std::optional<std::string> formatListLine(const ListLine& line);

// What the last byte of an installer's list file is after an append.
enum class ListTrailer : Byte { space = ' ', ctrlZ = 0x1A };

// The file after appending one line where its text ends: a file with a Ctrl-Z is cut at the
// first one (readers see nothing after it, so the trailer an installer wrote is overwritten
// too); without one, a trailing space that an installer left after a line end is overwritten.
// A kept text whose last line has no line end gets CR LF first; the line is followed by CR LF
// and the trailer.
[[nodiscard]] Bytes appendListText(std::span<const Byte> file, std::string_view line, ListTrailer trailer);
// The same append on a list held in memory, in place (many lines in a row stay linear).
void appendListLine(Bytes& file, std::string_view line, ListTrailer trailer);

// Highest field 7 value, or nothing for a list without lines.
[[nodiscard]] std::optional<int> highestFontNumber(std::span<const ListLine> lines);

// Scalable installer: 700 while the highest number is below 700, else the highest plus 10.
[[nodiscard]] int nextScalableFontNumber(std::span<const ListLine> lines);

// Outline installer: the highest number, raised to 700, is taken once; every new typeface gets
// ten more than the one before (the first one 710 on a fresh list).
class OutlineNumbers {
public:
    explicit OutlineNumbers(std::span<const ListLine> lines);
    [[nodiscard]] int next();
    [[nodiscard]] int highest() const { return highest_; }

private:
    int highest_;
};

// Field values of a typeface from its style: italic non-zero gives 'I'; weight above 400 'B',
// 400 'M', below 'L'; serif non-zero 'N', zero 'S'.
[[nodiscard]] char slantLetter(long italic);
[[nodiscard]] char weightLetter(long weight);
[[nodiscard]] char serifLetter(long serif);

// Attribute flags of a line: italic, bold, sans serif and the 600s flag.
[[nodiscard]] std::uint16_t listLineFlags(const ListLine& line);

// The scalable installer's record: name cut to 16 characters, kind 6, stem padded with NULs.
[[nodiscard]] CatalogueRecord scalableRecord(const ListLine& line);

// The outline installer's record: name without trailing blanks, at most 17 characters, kind 7,
// the subset font's stem upper-cased and filled with blanks, the first blank made a NUL.
[[nodiscard]] CatalogueRecord outlineRecord(const ListLine& line, std::string_view subsetStem);

}  // namespace karsel::fontinst
