// The record compressor's choices as they show in the stored codes: the cell history, the
// formula dictionary, the text modes and the text limits.
#include "tests/wrpcodec/Harness.h"

#include "wrpcodec/TextCoder.h"

#include <string>

using namespace karsel;
using namespace karsel::wrp;
using namespace karsel::wrp::testing;
namespace mk = karsel::mkrecords;

namespace {

// A record file from a description; fails the test on a bad line.
Bytes sheet(std::string_view description)
{
    Bytes out;
    std::size_t line = 0;
    EXPECT_TRUE(mk::parseDescription(description, out, line)) << "line " << line;
    return out;
}

void expectRoundTrip(const Bytes& records, const Settings& s = {})
{
    const auto decoded = decode(compress(records, s), s.password);
    EXPECT_EQ(wrpdump::toRecordFile(decoded.records), records);
}

} // namespace

TEST(History, RepeatedRowIsCodeSevenThenZeros)
{
    const Bytes records = sheet("integer A1 1\nnumber B1 2\nlabel C1 'x\ninteger D1 4\n"
                                "integer A2 1\nnumber B2 2\nlabel C2 'x\ninteger D2 4\nend\n");
    EXPECT_EQ(codesOf(records), "1231"
                                "7000"
                                "5");
    expectRoundTrip(records);
}

TEST(History, NeighboursBlanksAndJumps)
{
    struct Case {
        const char* description;
        const char* codes;
    } cases[] = {
        {"integer A1 5\ninteger B1 5\nend", "165"},
        {"blank A1\nblank B1\nend", "555"},                                   // blanks never enter the ring
        {"number A1 1\nnumber B1 2\nnumber A3 1\nnumber B3 2\nend", "22225"}, // a row jump
        {"number A1 1\nnumber B1 1\nnumber A1 1\nend", "2625"}, // back to the left: history emptied
        {"integer A1 1\ninteger B1 2\ninteger A2 1\ninteger B2 9\ninteger C2 2\nend", "11711"
                                                                                      "5"},
        // The row above moves with the previous cell: D2 repeats D1 by column.
        {"integer B1 1\ninteger D1 7\ninteger A2 3\ninteger D2 7\nend", "11175"},
        // Formats are part of the cell.
        {"integer A1 5\ninteger B1 5 fmt 12\nend", "115"},
    };
    for (const Case& c : cases) {
        const Bytes records = sheet(c.description);
        EXPECT_EQ(codesOf(records), c.codes) << c.description;
        expectRoundTrip(records);
    }
}

TEST(History, LongLabelsTakeNoPart)
{
    // B1 (data length 21) is written in full and does not move the tracking: C1 is two columns
    // from A1, so it cannot be code 6 even though it equals A1.
    const Bytes records = sheet("label A1 'same\nlabel B1 'fifteen chars..\nlabel C1 'same\n"
                                "label A2 'same\nlabel B2 'fifteen chars..\nlabel C2 'same\nend");
    EXPECT_EQ(codesOf(records), "333"
                                "737"
                                "5");
    expectRoundTrip(records);
}

TEST(History, DropEmptyLeavesNoTrace)
{
    const Bytes records =
        sheet("integer A1 5\nblank B1\nlabel C1 '   \nlabel D1 '\ninteger E1 5\ninteger F1 5\nend");
    // Without the blank and the space labels, E1 is 4 columns from A1 and F1 repeats E1.
    EXPECT_EQ(codesOf(records, {1}), "1165");
    EXPECT_EQ(codesOf(records), "15331"
                                "65");
    const auto decoded = decode(compress(records, {1})).records;
    ASSERT_EQ(decoded.size(), 4u);
}

TEST(History, FullRingStillRoundTrips)
{
    // Rows of 200 different 20-byte labels: a row needs 5000 bytes of a 2500-byte ring.
    std::string d;
    for (int row = 1; row <= 3; ++row)
        for (int col = 0; col < 200; ++col) {
            const std::string name = std::string(1, static_cast<char>('A' + col / 26 % 26)) +
                                     std::string(1, static_cast<char>('A' + col % 26));
            d += "label " + (col >= 26 ? name : name.substr(1)) + std::to_string(row) + " 'c" +
                 std::to_string(1000 + col) + " abcdefg\n";
        }
    d += "end\n";
    const Bytes records = sheet(d);
    const std::string codes = codesOf(records);
    ASSERT_EQ(codes.size(), 601u);
    // The first row fills the ring; in the repeated rows only what was kept can be repeated.
    EXPECT_EQ(codes.substr(0, 200), std::string(200, '3'));
    const std::size_t repeats =
        std::count(codes.begin() + 200, codes.end(), '0') + std::count(codes.begin(), codes.end(), '7');
    EXPECT_GT(repeats, 50u);
    EXPECT_LT(repeats, 400u);
    expectRoundTrip(records);
}

// Rows whose stored cells exceed the ring: a new entry must never overwrite one that the column
// index still gives for this row or the next, or codes 0 and 7 would claim a cell above that is
// not there (the reader keeps whole rows, so a false claim reads back as another value).
TEST(History, WideRowsNeverOverwriteEntriesStillInUse)
{
    // Generated sheets 225 to 256 columns wide: without the mend they read back with other
    // values (225) or as a damaged stream (238, 256) after a few hundred rows.
    for (unsigned columns : {225u, 238u, 256u})
        expectRoundTrip(mk::generateWorksheet(columns * 400, 1, columns));

    // Row 0 is 150 numbers. Row 1 starts with a blank (a first cell that is never placed) and is
    // longer than the ring: it wraps while row 0 still leads the needed offset, then, past row
    // 0's last column, it would run over its own first entries. Row 2 holds, in columns 1 to 42,
    // the values that would have overwritten them, and repeats row 1 after that.
    ByteWriter w;
    for (std::uint16_t c = 0; c < 150; ++c)
        mk::numberCell(w, 0xFF, c, 0, c);
    mk::blankCell(w, 0xFF, 0, 1);
    for (std::uint16_t c = 1; c < 256; ++c)
        mk::numberCell(w, 0xFF, c, 1, 1000 + c);
    for (std::uint16_t c = 1; c < 256; ++c)
        mk::numberCell(w, 0xFF, c, 2, 1000 + c + (c <= 42 ? 192 : 0));
    mk::record(w, mk::kEndRecord, {});
    const Bytes records = w.take();
    expectRoundTrip(records);
    const std::string codes = codesOf(records);
    ASSERT_EQ(codes.size(), 150u + 256 + 255 + 1);
    EXPECT_EQ(codes.substr(406, 42), std::string(42, '2')); // no false "same as above"
    EXPECT_EQ(codes.substr(406 + 42, 100), std::string(100, '0')); // the kept part still repeats
}

// The generator's largest worksheet holds every cell asked: 256 columns of 8192 rows.
TEST(Generator, AWholeWorksheetHoldsEveryCellAsked)
{
    const Bytes records = mk::generateWorksheet(mk::kMaxCells, 1, 256);
    std::size_t cells = 0;
    for (std::size_t at = 0; at + 4 <= records.size(); at += 4 + loadLE16(records.data() + at + 2)) {
        const std::uint16_t type = loadLE16(records.data() + at);
        cells += type >= 12 && type <= 16;
    }
    EXPECT_EQ(cells, mk::kMaxCells);
}

TEST(History, RandomSheetsRoundTrip)
{
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const Bytes records = mk::generateWorksheet(2500 + seed * 300, seed, 5 + seed * 3);
        expectRoundTrip(records);
    }
}

TEST(Dictionary, FormulaUsedOftenIsStoredOnce)
{
    const Byte f[] = {0x10, 0x20, 0x30, 0x40, 0x50};
    ByteWriter w;
    for (std::uint16_t i = 0; i < 100; ++i)
        mk::formulaCell(w, 0xFF, static_cast<std::uint16_t>(i % 2 ? 3 : 0), i, i, f);
    mk::record(w, mk::kEndRecord, {});
    const auto decoded = decode(compress(w.data()));
    EXPECT_EQ(decoded.info.formulaCount, 1u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(decoded.records[i].code, 4u) << i;
        EXPECT_FALSE(decoded.records[i].inlineFormula);
    }
    expectRoundTrip(w.data());
}

TEST(Dictionary, ExhaustedPoolSendsFormulasInline)
{
    // 7046 bytes are left for entries; each 300-byte formula takes 310.
    ByteWriter w;
    for (std::uint16_t i = 0; i < 30; ++i) {
        Bytes f(300, static_cast<Byte>(i + 1));
        f[0] = 0x99;
        mk::formulaCell(w, 0xFF, 0, static_cast<std::uint16_t>(2 * i), 1.0, f);
    }
    mk::record(w, mk::kEndRecord, {});
    const auto decoded = decode(compress(w.data()));
    EXPECT_EQ(decoded.info.formulaCount, 22u);
    for (std::size_t i = 0; i < 30; ++i)
        EXPECT_EQ(decoded.records[i].inlineFormula, i >= 22) << i;
    expectRoundTrip(w.data());
}

TEST(Dictionary, FormulaValueForms)
{
    const Byte f[] = {1, 2, 3};
    ByteWriter w;
    mk::formulaCell(w, 0xFF, 0, 0, 1234.5678, f);
    mk::formulaCell(w, 0xFF, 1, 0, 1234.5678, f); // a repeat still carries its value
    const Bytes records = w.take();
    for (std::uint16_t form : {0, 1, 2}) {
        const auto decoded = decode(compress(records, {0, form})).records;
        ASSERT_EQ(decoded.size(), 2u);
        EXPECT_EQ(decoded[1].code, 6u);
        for (const auto& r : decoded) {
            double v = 0;
            std::uint64_t bits = 0;
            for (int i = 7; i >= 0; --i)
                bits = (bits << 8) | r.data[5 + static_cast<std::size_t>(i)];
            v = std::bit_cast<double>(bits);
            const double expect = form == 2 ? 0.0 : 1234.5678;
            EXPECT_NEAR(v, expect, form == 1 ? 0.001 : 0.0) << form;
        }
    }
}

TEST(TextCoder, CaseModes)
{
    struct Case {
        const char* text;
        CaseMode mode;
    } cases[] = {
        {"abc", CaseMode::Lower},  {"Abc def", CaseMode::FirstUpper}, {"Abc Def", CaseMode::WordUpper},
        {"ABC", CaseMode::Upper},  {"aBc", CaseMode::Explicit},       {"1, 2", CaseMode::WordUpper},
        {"", CaseMode::WordUpper}, {"Ab Cd ef", CaseMode::Explicit},  {"AAAAAAAAb", CaseMode::WordUpper},
    };
    for (const Case& c : cases) {
        Payload p;
        const std::string_view t = c.text;
        EXPECT_EQ(codeText(std::span<const Byte>(reinterpret_cast<const Byte*>(t.data()), t.size()), p),
                  c.mode)
            << c.text;
    }
}

TEST(TextCoder, TextsComeBackWhole)
{
    const char* texts[] = {"Hello world",
                           "abc",
                           "Abc def",
                           "Abc Def",
                           "ABC",
                           "aBc",
                           "1, 2",
                           "",
                           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                           "AAAAAAAA B",
                           "x     y",
                           "\x01\x02\x1f tabs\tand\x7f\x80\xff high",
                           "Mixed CASE Words Here",
                           "MAKE it so",
                           "a----------------------------------b",
                           "qqqq",
                           "e\xe9\xe9\xe9\xe9\xe9\xe9"};
    ByteWriter w;
    std::uint16_t row = 0;
    for (const char* t : texts) {
        mk::labelCell(w, 0xFF, 0, row, std::string("'") + t);
        mk::textRecord(w, 37, t);
        row = static_cast<std::uint16_t>(row + 2);
    }
    expectRoundTrip(w.data());
}

TEST(TextCoder, ThreeHundredCharacterTexts)
{
    // A text that codes small keeps its coded form even past 256 characters.
    std::string runs = std::string(150, 'a') + std::string(150, 'b');
    // One that does not is written plain and cut once past the limit.
    std::string varied;
    for (int i = 0; i < 300; ++i)
        varied += static_cast<char>("qzxjkQZXJK#@!"[i % 13]);
    // The same with mixed case, so that the explicit case mode runs past the limit.
    std::string variedCase;
    for (int i = 0; i < 300; ++i)
        variedCase += static_cast<char>("qZxJkQzXjK#@!"[i % 13]);
    ByteWriter w;
    mk::textRecord(w, 38, runs);
    mk::textRecord(w, 38, varied);
    mk::textRecord(w, 38, variedCase);
    const auto decoded = decode(compress(w.data())).records;
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(std::string(decoded[0].data.begin(), decoded[0].data.end() - 1), runs);
    for (std::size_t i = 1; i < 3; ++i) {
        const std::string cut(decoded[i].data.begin(), decoded[i].data.end() - 1);
        EXPECT_EQ(cut, (i == 1 ? varied : variedCase).substr(0, 245));
    }

    Payload p;
    const std::string long255(255, 'k');
    EXPECT_NE(codeText(std::span<const Byte>(reinterpret_cast<const Byte*>(runs.data()), runs.size()), p),
              CaseMode::Plain);
    EXPECT_NE(codeText(std::span<const Byte>(reinterpret_cast<const Byte*>(long255.data()), 255), p),
              CaseMode::Plain);
}

TEST(TextCoder, RunsLongerThan255GoOnAsNewRuns)
{
    ByteWriter w;
    mk::textRecord(w, 39, std::string(700, ' ') + "x");
    mk::labelCell(w, 0xFF, 0, 0, "'" + std::string(600, '-'));
    expectRoundTrip(w.data());
}

// Irregular sheets with few distinct values, gaps, row jumps and moves to the left: whatever
// the history repeats must be what the reader finds above or to the left.
TEST(History, IrregularSheetsRoundTrip)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::uint32_t s = seed * 7919u;
        auto next = [&s](unsigned n) {
            s = s * 1103515245u + 12345u;
            return (s >> 16) % n;
        };
        ByteWriter w;
        std::uint16_t row = 0, col = 0;
        const Byte formulas[3][6] = {{1, 2, 3, 4, 5, 6}, {9, 9, 9}, {7}};
        for (int i = 0; i < 3000; ++i) {
            const unsigned move = next(100);
            if (move < 70)
                col = static_cast<std::uint16_t>(col + 1 + (next(4) == 0 ? next(3) : 0));
            else if (move < 90) {
                row = static_cast<std::uint16_t>(row + 1);
                col = static_cast<std::uint16_t>(next(3));
            } else if (move < 95) {
                row = static_cast<std::uint16_t>(row + 2 + next(3));
                col = 0;
            } else
                col = static_cast<std::uint16_t>(col > 3 ? col - 3 : 0);
            if (col > 255) {
                col = 0;
                ++row;
            }
            if (row >= 8000)
                row = 0;
            const Byte format = next(5) == 0 ? 0x40 : 0xFF;
            switch (next(5)) {
            case 0:
                mk::integerCell(w, format, col, row, static_cast<std::uint16_t>(next(3)));
                break;
            case 1:
                mk::numberCell(w, format, col, row, next(3) * 0.5);
                break;
            case 2:
                mk::labelCell(w, format, col, row,
                              "'" + std::string(next(14), static_cast<char>('a' + next(2))));
                break;
            case 3:
                mk::formulaCell(w, format, col, row, 1.0,
                                std::span<const Byte>(formulas[next(3)], 1 + next(6)));
                break;
            default:
                mk::blankCell(w, format, col, row);
                break;
            }
        }
        mk::record(w, mk::kEndRecord, {});
        expectRoundTrip(w.data());
        if (HasFailure()) {
            ADD_FAILURE() << "seed " << seed;
            return;
        }
    }
}

// Rows above 8191 keep their low 13 bits; the history still follows them, also in the row that
// a named range's reset of the registers makes the stream give whole (0xFFF0).
TEST(History, RowsAboveTheRowFieldStillRepeat)
{
    for (std::uint16_t top : {std::uint16_t{8191}, std::uint16_t{0xFFF0}}) {
        ByteWriter w;
        mk::namedRange(w, "R", 0, 0, 1, 1, 0);
        for (std::uint16_t row = top; row != static_cast<std::uint16_t>(top + 3); ++row)
            for (std::uint16_t c = 0; c < 3; ++c)
                mk::integerCell(w, 0xFF, c, row, static_cast<std::uint16_t>(c));
        mk::record(w, mk::kEndRecord, {});
        const Bytes records = w.take();
        const std::string codes = codesOf(records);
        EXPECT_EQ(codes, "5" "111" "700" "700" "5") << top;
        const auto back = decode(compress(records)).records;
        ASSERT_EQ(back.size(), 11u);
        for (std::size_t i = 1; i < 10; ++i)
            EXPECT_EQ(loadLE16(back[i].data.data() + 3), (top + (i - 1) / 3) & 0x1FFF) << top << " " << i;
    }
}
