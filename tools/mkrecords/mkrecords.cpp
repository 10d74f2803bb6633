// mkrecords: makes worksheet record files (the input of wrpsave) from a text description, or
// generates a worksheet of a chosen size.
//   mkrecords DESCRIPTION OUTPUT
//   mkrecords --generate CELLS [--seed N] [--columns N] OUTPUT
#include "tools/shared/ToolMain.h"
#include "tools/mkrecords/Records.h"
#include "platform/HostFiles.h"
#include "wrpcodec/HostFiles.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

using namespace karsel;

namespace {
// Writes a worksheet record file, either by parsing a text description or by generating cells from
// a count and a seed. Both ways first build the complete bytes in memory, so the output file is
// touched only when there is a full result to write. Wrong arguments lead to the usage error,
// while unreadable input or an impossible size gets its own message.
constexpr std::string_view kUsage =
    "usage: mkrecords DESCRIPTION OUTPUT\n"
    "       mkrecords --generate CELLS [--seed N] [--columns N] OUTPUT\n"
    "  A description has one record per line:\n"
    "    blank A1 | integer A1 5 | number A1 1.5 | label A1 'text | formula A1 0A0B = 2.5\n"
    "    text 37 words | range NAME A1 C5 [1] | record TYPE [hex bytes] | end\n"
    "  Cell lines other than labels may end in \"fmt XX\" (hex format byte, default FF).\n"
    "  --generate makes a worksheet of CELLS cells: 60% numbers, 25% labels, 10% formulas,\n"
    "  in rows of --columns cells (1 to 256; by default as many as the rows up to 8192 need);\n"
    "  more cells than the rows can hold (2097152 in 256 columns) are refused.\n";
using tool::fail;
// from_chars takes no sign for an unsigned type and reports a number that does not fit, so both
// make this return false.
bool count(std::string_view s, unsigned long& v)
{
    return std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc() && !s.empty();
}
int make(int argc, char** argv)
{
    if (argc >= 4 && std::string_view(argv[1]) == "--generate") {
        unsigned long cells = 0, seed = 1, columns = 0;
        if (!count(argv[2], cells))
            return tool::usageError();
        bool columnsGiven = false;
        int at = 3;
        // Options come in pairs, and the loop stops while one argument is left for OUTPUT. An
        // unknown name is refused before its value is read.
        for (; at + 2 < argc; at += 2) {
            const std::string_view option = argv[at];
            columnsGiven = columnsGiven || option == "--columns";
            unsigned long& value = option == "--seed" ? seed : columns;
            if ((option != "--seed" && option != "--columns") || !count(argv[at + 1], value))
                return tool::usageError();
        }
        // After the pairs, at must stand on the last argument. A zero width is refused only when
        // it was asked for; otherwise zero means that the width is worked out below. Up to 160000
        // cells keep 20 columns, and 1000000 cells get 125.
        if (at != argc - 1 || (columnsGiven && (columns == 0 || columns > 256)))
            return tool::usageError();
        // Rows stop at 8192: unless asked, rows wide enough for the cells asked.
        if (columns == 0)
            columns = std::min<unsigned long>(256, std::max<unsigned long>(20, (cells + 7999) / 8000));
        // Rows end at 8192 and columns at 256: more cells would come out as fewer, unsaid.
        if (cells > columns * mkrecords::kMaxRows) {
            // The width is named only when the user chose it. Without that choice, this point is
            // reached only when even 256 columns are too few.
            const std::string holder =
                columnsGiven ? "a worksheet of " + std::to_string(columns) + (columns == 1 ? " column" : " columns") : std::string("a worksheet");
            return fail(std::string(argv[2]) + " cells: " + holder + " holds at most " +
                        std::to_string(columns * mkrecords::kMaxRows) + " cells");
        }
        const Bytes bytes = mkrecords::generateWorksheet(cells, static_cast<std::uint32_t>(seed),
                                                         static_cast<unsigned>(columns));
        return host::writeFile(argv[at], bytes) ? 0 : fail(std::string(argv[at]) + ": cannot be written");
    }
    if (argc != 3)
        return tool::usageError();
    const auto text = wrp::readWholeFile(argv[1]);
    if (!text.ok())
        return fail(std::string(argv[1]) + ": " + wrp::dosErrorText(text.error));
    Bytes out;
    std::size_t line = 0;
    if (!mkrecords::parseDescription(
            std::string_view(reinterpret_cast<const char*>(text.value.data()), text.value.size()), out, line))
        return fail(std::string(argv[1]) + ": line " + std::to_string(line) + ": cannot read this record");
    return host::writeFile(argv[2], out) ? 0 : fail(std::string(argv[2]) + ": cannot be written");
}

} // namespace

int main(int argc, char** argv) { return tool::run(argc, argv, "mkrecords", kUsage, make, {{"--generate", true}, {"--seed", true}, {"--columns", true}}); }
