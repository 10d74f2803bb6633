// Splitting and checking record files.
#include "wrpcodec/RecordFile.h"

#include <algorithm>

namespace karsel::wrp {

namespace {

constexpr std::size_t kMaxData = 2063; // what the engine's record buffer holds

// Whether the engine codes a record at all: it skips every type above 150 (signed) and the two
// lengths whose head-plus-data size wraps to 0 or 0xFFFF.
bool engineCodes(std::uint16_t type, std::uint16_t length)
{
    const auto total = static_cast<std::uint16_t>(length + 4);
    return static_cast<std::int16_t>(type) <= 150 && total != 0 && total != 0xFFFF;
}

// Why the engine cannot code a record faithfully, or nullptr. Content the format reduces (bytes
// after a text's zero, rows above 8191, range columns above 255, cells of any length) is not
// refused: only what the stream would read back as something else.
const char* codingFault(std::uint16_t type, std::span<const Byte> d)
{
    if (d.size() > kMaxData)
        return "record longer than 2063 data bytes (the engine's record buffer holds no more)";
    if (type >= 12 && type <= 16 && d.size() >= 3 && loadLE16(d.data() + 1) > 255)
        return "a cell's column is above 255 (the engine's column index has 256 entries, columns 0-255)";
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
    auto textEndsAtEnd = [&](std::size_t from) {
        if (d.size() <= from)
            return false;
        const auto zero = std::find(d.begin() + static_cast<std::ptrdiff_t>(from), d.end(), Byte{0});
        return zero == d.end() - 1;
    };
    auto outside = [&](std::size_t columnAt, std::size_t rowAt) {
        return loadLE16(d.data() + columnAt) > 255 || loadLE16(d.data() + rowAt) > 8191;
    };
    if (type >= 0x8000)
        return "a record type from 0x8000 up reads back as its low byte";
    switch (type) {
    case 12:
    case 13:
    case 14: {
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

RecordRun checkRecords(std::span<const Byte> piece, std::size_t offset, bool atEnd)
{
    RecordRun run;
    auto fail = [&](std::size_t at, const char* why) {
        run.ok = false;
        run.faultOffset = offset + at;
        run.fault = why;
        return run;
    };
    const Byte* p = piece.data();
    const std::size_t size = piece.size();
    std::size_t at = 0;
    while (size - at >= 4) {
        const std::uint16_t type = loadLE16(p + at);
        const std::uint16_t length = loadLE16(p + at + 2);
        if (length > size - at - 4)
            break;
        if (offset + at > 0xFFFFFFF0u)
            return fail(at, "record file larger than 4 GB");
        // Most records are cells with a column below 256 or short records of the low types:
        // one test passes them; every other record goes through the whole rule.
        const bool plainCell = type - 12u <= 4u && length >= 3 && length <= kMaxData && p[at + 6] == 0;
        if (!plainCell && (type >= 12 || length > kMaxData) && engineCodes(type, length)) {
            if (const char* why = codingFault(type, piece.subspan(at + 4, length)))
                return fail(at, why);
        }
        at += 4u + length;
    }
    run.whole = at;
    if (atEnd && at < size)
        return fail(at, size - at < 4 ? "truncated record head" : "record data runs past the end of the file");
    return run;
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
        check.offsets.reserve(file.size() / 16);
        for (std::size_t at = 0; at < file.size();) {
            check.offsets.push_back(static_cast<std::uint32_t>(at));
            (void)nextRecord(file, at);
        }
    }
    return check;
}

} // namespace karsel::wrp
