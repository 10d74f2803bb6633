// Record builders, the description parser and the worksheet generator.
#include "tools/mkrecords/Records.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/shared/Words.h"

namespace karsel::mkrecords {

namespace {
// Encodes worksheet records, each a little-endian type word, a length word that counts only the
// bytes after it, and a body. The builders append to a ByteWriter owned by the caller.
// parseDescription turns record lines into builder calls through parseLine, while
// generateWorksheet drives the same builders from a seeded random sequence. Both collect their
// output in a writer of their own and hand it over once finished.
void head(ByteWriter& w, std::uint16_t type, std::size_t length)
{
    w.le16(type);
    w.le16(static_cast<std::uint16_t>(length));
}
// The length passed in must already include the five bytes written here after the head: one for
// the format, two for the column and two for the row.
void cellHead(ByteWriter& w, std::uint16_t type, std::size_t length, Byte format, std::uint16_t column,
              std::uint16_t row)
{
    head(w, type, length);
    w.u8(format);
    w.le16(column);
    w.le16(row);
}
// The low half goes first and each half is little-endian, so the eight bytes come out in the same
// order on any host. For 1.0 they are 00 00 00 00 00 00 F0 3F.
void doubleValue(ByteWriter& w, double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    w.le32(static_cast<std::uint32_t>(bits));
    w.le32(static_cast<std::uint32_t>(bits >> 32));
}
} // namespace

void blankCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row)
{
    cellHead(w, 12, 5, format, column, row);
}
void integerCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row, std::uint16_t value)
{
    cellHead(w, 13, 7, format, column, row);
    w.le16(value);
}
// Length 13 is the five cell bytes plus an eight-byte double; integerCell has 7 in its place, for
// a two-byte value.
void numberCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row, double value)
{
    cellHead(w, 14, 13, format, column, row);
    doubleValue(w, value);
}
// The length counts the closing zero byte: the three characters 'Hi make 5 + 3 + 1 = 9.
void labelCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row, std::string_view label)
{
    cellHead(w, 15, 5 + label.size() + 1, format, column, row);
    w.text(label);
    w.u8(0);
}
// The fixed 15 is five cell bytes, eight for the value and two for the formula's own length, so a
// three-byte formula gives a record length of 18.
void formulaCell(ByteWriter& w, Byte format, std::uint16_t column, std::uint16_t row, double value,
                 std::span<const Byte> formula)
{
    cellHead(w, 16, 15 + formula.size(), format, column, row);
    doubleValue(w, value);
    w.le16(static_cast<std::uint16_t>(formula.size()));
    w.bytes(formula);
}
void textRecord(ByteWriter& w, std::uint16_t type, std::string_view text)
{
    head(w, type, text.size() + 1);
    w.text(text);
    w.u8(0);
}
// Length 25 is the 16-byte name field, four words and the flag. Copying stops at 15 characters, so
// the field ends in at least one zero byte.
void namedRange(ByteWriter& w, std::string_view name, std::uint16_t c1, std::uint16_t r1, std::uint16_t c2,
                std::uint16_t r2, Byte flag)
{
    head(w, 71, 25);
    Byte field[16] = {};
    for (std::size_t i = 0; i < name.size() && i < 15; ++i)
        field[i] = static_cast<Byte>(name[i]);
    w.bytes(field);
    w.le16(c1);
    w.le16(r1);
    w.le16(c2);
    w.le16(r2);
    w.u8(flag);
}
void record(ByteWriter& w, std::uint16_t type, std::span<const Byte> data)
{
    head(w, type, data.size());
    w.bytes(data);
}

// ---- description

namespace {

using karsel::tools::words;

// Reads letters as a base-26 number with A as 1, then a row from 1 to 8192, and returns both
// counted from zero: AA10 gives column 26, row 9. Lower-case letters are refused, and the outputs
// change only on success.
bool address(std::string_view a, std::uint16_t& column, std::uint16_t& row)
{
    std::size_t i = 0;
    unsigned c = 0;
    while (i < a.size() && a[i] >= 'A' && a[i] <= 'Z')
        c = c * 26 + static_cast<unsigned>(a[i++] - 'A' + 1);
    unsigned r = 0;
    if (i == 0 || i == a.size() || c > 256)
        return false;
    const auto res = std::from_chars(a.data() + i, a.data() + a.size(), r);
    if (res.ec != std::errc() || res.ptr != a.data() + a.size() || r == 0 || r > 8192)
        return false;
    column = static_cast<std::uint16_t>(c - 1);
    row = static_cast<std::uint16_t>(r - 1);
    return true;
}

// Appends to out rather than replacing it, so the hex words of a record line join into one body.
// The end pointer check refuses a pair such as 1G, where only the first digit converts.
bool hexBytes(std::string_view h, Bytes& out)
{
    if (h.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < h.size(); i += 2) {
        unsigned v = 0;
        const auto res = std::from_chars(h.data() + i, h.data() + i + 2, v, 16);
        if (res.ec != std::errc() || res.ptr != h.data() + i + 2)
            return false;
        out.push_back(static_cast<Byte>(v));
    }
    return true;
}

// strtod needs a terminated string, which a string_view does not promise, hence the copy. The
// whole word must be consumed, so 1.5x is refused.
bool number(std::string_view s, double& v)
{
    const std::string text(s);
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// The rest of the line after the first n words.
std::string_view restAfter(std::string_view line, std::size_t n)
{
    std::size_t i = 0;
    for (std::size_t w = 0; w < n; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
    }
    // Only the single blank after the last skipped word is dropped. Further blanks belong to the
    // text, so a label can start with spaces.
    if (i < line.size())
        ++i;
    return line.substr(std::min(i, line.size()));
}

// A false result may come after bytes were already written to w, as with an end line that has
// extra words. parseDescription then abandons the whole writer, so no partial record gets out.
bool parseLine(std::string_view line, ByteWriter& w)
{
    std::vector<std::string_view> ws = words(line);
    if (ws.empty())
        return true;
    Byte format = 0xFF;
    const std::string_view kind = ws[0];
    // Labels and texts are left out because their own words may end in something like fmt 70. For
    // the other kinds the two words are removed, so the word counts checked below hold with or
    // without them.
    if (kind != "label" && kind != "text" && ws.size() >= 2 && ws[ws.size() - 2] == "fmt") {
        Bytes f;
        if (!hexBytes(ws.back(), f) || f.size() != 1)
            return false;
        format = f[0];
        ws.resize(ws.size() - 2);
    }
    std::uint16_t column = 0, row = 0;
    if (kind == "end") {
        record(w, kEndRecord, {});
        return ws.size() == 1;
    }
    if (kind == "record") {
        unsigned type = 0;
        Bytes data;
        if (ws.size() < 2 ||
            std::from_chars(ws[1].data(), ws[1].data() + ws[1].size(), type).ec != std::errc())
            return false;
        for (std::size_t i = 2; i < ws.size(); ++i)
            if (!hexBytes(ws[i], data))
                return false;
        record(w, static_cast<std::uint16_t>(type), data);
        return type <= 0xFFFF;
    }
    if (kind == "text") {
        unsigned type = 0;
        if (ws.size() < 2 ||
            std::from_chars(ws[1].data(), ws[1].data() + ws[1].size(), type).ec != std::errc())
            return false;
        textRecord(w, static_cast<std::uint16_t>(type), restAfter(line, 2));
        return true;
    }
    if (kind == "range") {
        std::uint16_t c2 = 0, r2 = 0;
        // The name limit matches the 15 characters that namedRange keeps, so a longer name is
        // refused here instead of being cut.
        if (ws.size() < 4 || ws[1].size() > 15 || !address(ws[2], column, row) || !address(ws[3], c2, r2))
            return false;
        namedRange(w, ws[1], column, row, c2, r2, ws.size() > 4 && ws[4] == "1" ? 1 : 0);
        return true;
    }
    if (ws.size() < 2 || !address(ws[1], column, row))
        return false;
    double v = 0;
    if (kind == "blank")
        blankCell(w, format, column, row);
    else if (kind == "integer") {
        if (ws.size() != 3 || !number(ws[2], v))
            return false;
        // The fraction is dropped and a negative number keeps its 16-bit pattern: 5.9 is written
        // as 5 and -1 as 65535.
        integerCell(w, format, column, row, static_cast<std::uint16_t>(static_cast<long>(v)));
    } else if (kind == "number") {
        if (ws.size() != 3 || !number(ws[2], v))
            return false;
        numberCell(w, format, column, row, v);
    } else if (kind == "label") {
        labelCell(w, format, column, row, restAfter(line, 2));
    } else if (kind == "formula") {
        Bytes f;
        if (ws.size() != 5 || ws[3] != "=" || !hexBytes(ws[2], f) || f.empty() || !number(ws[4], v))
            return false;
        formulaCell(w, format, column, row, v, f);
    } else {
        return false;
    }
    return true;
}

} // namespace

bool parseDescription(std::string_view text, Bytes& out, std::size_t& errorLine)
{
    ByteWriter w;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A # counts only in the first column, so labels and texts may contain one. With a blank
        // before it, the line is read as a record and refused.
        if (!line.empty() && line[0] == '#')
            continue;
        if (!parseLine(line, w)) {
            errorLine = lineNo;
            return false;
        }
    }
    out = w.take();
    return true;
}

// ---- generator

namespace {
// An xorshift generator on 32-bit unsigned arithmetic, which wraps the same way on every platform,
// so a seed always gives the same sequence.
class Random {
  public:
    explicit Random(std::uint32_t seed) : s_(seed * 2654435761u + 1) {}
    std::uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    unsigned below(unsigned n) { return next() % n; }

  private:
    std::uint32_t s_;
};

const char* const kWords[] = {"Total",  "Sales",     "north",     "South",   "EAST",   "west",   "Q1",
                              "Q2",     "Q3",        "Q4",        "Revenue", "cost",   "Margin", "units",
                              "Price",  "discount",  "net",       "Gross",   "budget", "Actual", "Variance",
                              "region", "Product A", "Product B", "n/a"};
} // namespace

// Every draw advances one shared sequence, so adding, removing or reordering a call to rnd changes
// the worksheet a seed produces from that point on.
Bytes generateWorksheet(std::size_t cells, std::uint32_t seed, unsigned columns)
{
    Random rnd(seed);
    ByteWriter w;
    textRecord(w, 37, "Generated worksheet");
    std::vector<Bytes> formulas;
    // A pool of 40 random byte strings, each 6 to 25 long, is made before the cells, so that
    // formula cells repeat one another.
    for (unsigned i = 0; i < 40; ++i) {
        Bytes f;
        const unsigned len = 6 + rnd.below(20);
        for (unsigned j = 0; j < len; ++j)
            f.push_back(static_cast<Byte>(rnd.next()));
        formulas.push_back(f);
    }
    std::size_t made = 0;
    std::uint16_t row = 0;
    // Holds the latest encoded cell of each column. While column c is being made, entry c is still
    // the row above, but entry c - 1 already belongs to the current row, which makes it the left
    // neighbour.
    std::vector<Bytes> lastRow(columns);
    while (made < cells && row < 8192) {
        const bool repeatRow = row > 0 && rnd.below(100) < 15;
        // made is counted in the loop header so that copied cells, which leave the body by
        // continue, count as well.
        for (unsigned c = 0; c < columns && made < cells; ++c, ++made) {
            ByteWriter cell;
            const unsigned pick = rnd.below(100);
            // The same cell as the row above or as the left neighbour, moved to this place.
            const bool fromAbove = repeatRow && !lastRow[c].empty() && rnd.below(100) < 80;
            const bool fromLeft = !fromAbove && c > 0 && !lastRow[c - 1].empty() && rnd.below(100) < 8;
            if (fromAbove || fromLeft) {
                Bytes same = fromAbove ? lastRow[c] : lastRow[c - 1];
                // Column and row sit at offsets 5 and 7 of an encoded cell, after the type word,
                // the length word and the format byte. Everything else is copied unchanged.
                storeLE16(same.data() + 5, static_cast<std::uint16_t>(c));
                storeLE16(same.data() + 7, row);
                w.bytes(same);
                lastRow[c] = same;
                continue;
            }
            const Byte format = rnd.below(100) < 70 ? 0xFF : static_cast<Byte>(0x70 + rnd.below(4));
            // pick runs from 0 to 99, so these limits are running percentages: 60 numbers, 25
            // labels, 10 formulas, 3 integers and 2 blanks.
            if (pick < 60) {
                double v = 0;
                switch (rnd.below(4)) {
                case 0:
                    v = rnd.below(1000);
                    break;
                case 1:
                    v = rnd.below(100000) / 100.0;
                    break;
                case 2:
                    v = (rnd.next() % 2000000) / 7.0;
                    break;
                default:
                    // The first column counts up from 1000 with the row; the others cycle through
                    // 1 to 12, so row 13 gives 2.
                    v = c > 0 ? 1.0 * (row % 12 + 1) : 1000 + row;
                    break;
                }
                numberCell(cell, format, static_cast<std::uint16_t>(c), row, v);
            } else if (pick < 85) {
                std::string text = kWords[rnd.below(sizeof kWords / sizeof kWords[0])];
                if (rnd.below(4) == 0)
                    text += " " + std::to_string(rnd.below(50));
                if (rnd.below(10) == 0)
                    text += " - " + std::string(kWords[rnd.below(10)]) + " and more words here";
                labelCell(cell, format, static_cast<std::uint16_t>(c), row,
                          (rnd.below(3) == 0 ? "\"" : "'") + text);
            } else if (pick < 95) {
                const Bytes& f = formulas[rnd.below(static_cast<unsigned>(formulas.size()))];
                formulaCell(cell, format, static_cast<std::uint16_t>(c), row, rnd.below(10000) / 4.0, f);
            } else if (pick < 98) {
                integerCell(cell, format, static_cast<std::uint16_t>(c), row,
                            static_cast<std::uint16_t>(rnd.below(300)));
            } else {
                blankCell(cell, format, static_cast<std::uint16_t>(c), row);
            }
            lastRow[c] = cell.data();
            w.bytes(cell.data());
        }
        ++row;
    }
    // row is already one past the last row made. With 45 cells in 20 columns it is 3, and the
    // range ends at row 2, at full width even though that row has five cells.
    namedRange(w, "DATA", 0, 0, static_cast<std::uint16_t>(columns - 1), static_cast<std::uint16_t>(row - 1),
               0);
    record(w, kEndRecord, {});
    return w.take();
}

} // namespace karsel::mkrecords
