// Splitting and checking record files.
#include "wrpcodec/RecordFile.h"

#include <algorithm>

namespace karsel::wrp {

namespace {

// Whether the engine codes a record at all: it skips every type above 150 (signed) and the two
// lengths whose head-plus-data size wraps to 0 or 0xFFFF.
bool engineCodes(std::uint16_t type, std::uint16_t length)
{
    // The sum is cut to 16 bits, so the two lengths are 0xFFFC (total 0) and 0xFFFB (total
    // 0xFFFF). Types from 0x8000 up are negative when signed and so count as coded, which is why
    // codingFault() has a rule for them.
    const auto total = static_cast<std::uint16_t>(length + 4);
    return static_cast<std::int16_t>(type) <= 150 && total != 0 && total != 0xFFFF;
}

// Why the engine cannot code a record faithfully, or nullptr. Content the format reduces (bytes
// after a text's zero, rows above 8191, range columns above 255, cells of any length) is not
// refused: only what the stream would read back as something else.
const char* codingFault(std::uint16_t type, std::span<const Byte> d)
{
    if (d.size() > kMaxRecordData)
        return "record longer than 2063 data bytes (the engine's record buffer holds no more)";
    // The column word follows the format byte, so it can be read only from 3 data bytes up; a
    // shorter cell passes this test.
    if (type >= 12 && type <= 16 && d.size() >= 3 && loadLE16(d.data() + 1) > 255)
        return "a cell's column is above 255 (the engine's column index has 256 entries, columns 0-255)";
    // The stream keeps 8 bits of the type: 0x800C would come back as 12 and be parsed as a cell.
    // Other low bytes come back with their data as raw bytes.
    if (type >= 0x8000) {
        switch (type & 0xFF) {
        case 12:
        case 37:
        case 38:
        case 39:
        case 71:
            return "a record type from 0x8000 up whose low byte is 12, 37, 38, 39 or 71 would read back as "
                   "that record type";
        default:
            break;
        }
    }
    return nullptr;
}

} // namespace

const char* notCarriedWhole(std::uint16_t type, std::span<const Byte> d)
{
    // True only when the first zero at or after `from` is the last byte; a text with no zero, or
    // with bytes after it, fails.
    auto textEndsAtEnd = [&](std::size_t from) {
        if (d.size() <= from)
            return false;
        const auto zero = std::find(d.begin() + static_cast<std::ptrdiff_t>(from), d.end(), Byte{0});
        return zero == d.end() - 1;
    };
    // Reads without a length test, so each case below checks the size first.
    auto outside = [&](std::size_t columnAt, std::size_t rowAt) {
        return loadLE16(d.data() + columnAt) > 255 || loadLE16(d.data() + rowAt) > 8191;
    };
    if (type >= 0x8000)
        return "a record type from 0x8000 up reads back as its low byte";
    switch (type) {
    case 12:
    case 13:
    case 14: {
        // Format byte, column and row make 5 bytes; an integer adds 2 and a number 8.
        const std::size_t size = type == 12 ? 5 : type == 13 ? 7 : 13;
        if (d.size() != size)
            return "a cell of another length reads back with the length of its type";
        return outside(1, 3) ? "the stream keeps 8 bits of a column and 13 bits of a row" : nullptr;
    }
    case 15:
        if (!textEndsAtEnd(5))
            return "a label reads back as its text and one zero byte";
        if (outside(1, 3))
            return "the stream keeps 8 bits of a column and 13 bits of a row";
        return nullptr;
    case 16:
        // The length word stands at 13 and the formula's bytes start at 15: with 20 data bytes the
        // word must be 5. The size test comes first, as it guards both the read and the
        // subtraction.
        if (d.size() <= 15 || loadLE16(d.data() + 13) != d.size() - 15)
            return "a formula reads back with as many bytes as its length word gives";
        return outside(1, 3) ? "the stream keeps 8 bits of a column and 13 bits of a row" : nullptr;
    case 37:
    case 38:
    case 39:
        return textEndsAtEnd(0) ? nullptr : "a text record reads back as its text and one zero byte";
    case 71:
        if (d.size() != 25 || std::find(d.begin(), d.begin() + 16, Byte{0}) == d.begin() + 16)
            return "a named range reads back as 25 bytes: a name of up to 15 characters, its fields";
        return outside(16, 18) || outside(20, 22) ? "the stream keeps 8 bits of a column and 13 bits of a row"
                                                  : nullptr;
    default:
        return nullptr;
    }
}

const char* recordFault(std::uint16_t type, std::span<const Byte> data)
{
    // A record that the engine skips is no fault, whatever its size: type 200 with 5000 bytes
    // passes.
    return engineCodes(type, static_cast<std::uint16_t>(data.size())) ? codingFault(type, data) : nullptr;
}

RecordFileCheck checkRecordFile(std::span<const Byte> file, bool keepOffsets)
{
    RecordFileCheck check;
    check.file = file;
    const RecordRun run = checkRecords(file, 0, true);
    if (!run.ok) {
        check.ok = false;
        check.faultOffset = run.faultOffset;
        check.fault = run.fault;
        return check;
    }
    if (keepOffsets) {
        // Only a guess at the record count; the vector grows if records average under 16 bytes.
        check.offsets.reserve(file.size() / 16);
        // The check above proved that every record ends inside the file, so this walk needs no
        // bounds tests and stops exactly at its end.
        for (std::size_t at = 0; at < file.size();) {
            check.offsets.push_back(static_cast<std::uint32_t>(at));
            (void)nextRecord(file, at);
        }
    }
    return check;
}

} // namespace karsel::wrp
