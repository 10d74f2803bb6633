// Header and finishing sequences of the compressed worksheet file.
#include "wrpcodec/FileLayout.h"

#include <array>

namespace karsel::wrp {

namespace {
Byte yn(bool on)
{
    return on ? 'Y' : 'N';
}

// The low word goes out first: position 0x00012345 is coded as 0x2345, then 0x0001.
void codedPosition(OutputWriter& out, std::uint32_t position)
{
    out.codedWord(static_cast<std::uint16_t>(position));
    out.codedWord(static_cast<std::uint16_t>(position >> 16));
}

// Mask word 0, then 16 slots of 4 bytes: slot 0 the end text position, the rest 0xEF.
std::array<Byte, kPointerTableSize> pointerTable(const std::array<Byte, 4>& slot0)
{
    // The size is 2 + 16 * 4 = 66 bytes, so slot 0 takes bytes 2 to 5.
    std::array<Byte, kPointerTableSize> table{};
    table.fill(0xEF);
    table[0] = table[1] = 0;
    for (std::size_t i = 0; i < 4; ++i)
        table[2 + i] = slot0[i];
    return table;
}
} // namespace

LayoutPositions writeHeader(OutputWriter& out, const HeaderOptions& o, std::uint16_t checkWord)
{
    LayoutPositions at;
    out.rawText("Z20");
    // The order is the file's layout. Four bytes follow the settings; the other five are fixed.
    const Byte options[9] = {yn(o.dropEmpty),
                             yn(o.noFormulaValues),
                             'N',
                             yn(o.password),
                             yn(o.shortFormulaValues),
                             'N',
                             'N',
                             'N',
                             'Y'};
    for (Byte b : options)
        out.raw(b);
    (void)out.savePosition();
    for (int i = 0; i < 4; ++i)
        out.raw(0);
    // Placeholders, overwritten at the end by shorter values; each is followed by a section break.
    at.headerFields = out.savePosition();
    if (!out.ok()) at.headerFields = kUnknownPosition;
    // The finish overwrites these three words with the check word and the two-word dictionary
    // position. The fourth word stays as written here: check word 0x1234 gives 0x124E.
    for (int i = 0; i < 3; ++i)
        out.codedWord(checkWord);
    out.codedWord(static_cast<std::uint16_t>((checkWord & 0xFF00) | 'N'));
    at.tableField = out.savePosition();
    if (!out.ok()) at.tableField = kUnknownPosition;
    // The finish replaces the first two words with the table position; the third remains.
    out.codedWord(0x2121);
    out.codedWord(0x2121);
    out.codedWord(0x2100 | 'N');
    out.syncPoint();
    return at;
}

bool writeFinish(OutputWriter& out, const LayoutPositions& at, std::uint16_t checkWord,
                 const FormulaListing& formulas)
{
    // Bits still pending from the last record must precede the raw marker.
    out.flushBits();
    out.rawText("SFTSP");
    out.flushBits();
    const std::uint32_t dictionary = out.savePosition();
    if (!out.ok())
        return false;
    out.codedWord(formulas.formulaCount());
    formulas.writeEntries(out);
    out.coded('!');
    // Kept because filling in the header moves the file position; writing resumes here afterwards.
    const std::uint32_t afterDictionary = out.savePosition();
    if (!out.ok())
        return false;

    if (at.headerFields == kUnknownPosition || at.tableField == kUnknownPosition) return false;
    out.seek(at.headerFields);
    out.codedWord(checkWord);
    codedPosition(out, dictionary);
    out.seek(afterDictionary);
    out.flushBits();
    out.rawText("APPTR");
    const std::uint32_t table = out.savePosition();
    if (!out.ok())
        return false;
    // The end text's position is known only once the table is out, so a table with an unfilled
    // slot 0 holds the place and is then overwritten by one of the same size.
    out.byteString(pointerTable({0xEF, 0xEF, 0xEF, 0xEF}));
    const std::uint32_t endText = out.savePosition();
    if (!out.ok())
        return false;
    std::array<Byte, 4> slot0{};
    // Stored low byte first: 0x00001234 becomes 34 12 00 00.
    storeLE32(slot0.data(), endText);
    out.seek(table);
    out.byteString(pointerTable(slot0));
    out.seek(at.tableField);
    codedPosition(out, table);
    // Back past the table, so that the end text lands at the position slot 0 names.
    out.seek(endText);
    out.rawText(kEndText);
    out.closingTrailer();
    return out.ok();
}

} // namespace karsel::wrp
