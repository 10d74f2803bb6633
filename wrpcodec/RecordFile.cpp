// Splitting and checking record files.
#include "wrpcodec/RecordFile.h"

#include <algorithm>

namespace karsel::wrp {

namespace {

constexpr std::size_t kMaxData = 2063; // what the engine's record buffer holds

// The layout fault of a record's data, or nullptr. Cell records must have the exact size of
// their type (the stream keeps only those fields); texts must end at the record's end.
const char* layoutFault(std::uint16_t type, std::span<const Byte> d)
{
    auto textEndsAtEnd = [&](std::size_t from) {
        if (d.size() <= from)
            return false;
        const auto zero = std::find(d.begin() + static_cast<std::ptrdiff_t>(from), d.end(), Byte{0});
        return zero == d.end() - 1;
    };
    // The stream keeps 8 bits of a column and 13 bits of a row.
    auto outside = [&](std::size_t columnAt, std::size_t rowAt) {
        return d.size() >= rowAt + 2 &&
               (loadLE16(d.data() + columnAt) > 255 || loadLE16(d.data() + rowAt) > 8191);
    };
    if (type >= 12 && type <= 16 && outside(1, 3))
        return "a cell lies outside columns 0-255 and rows 0-8191";
    if (type == 71 && (outside(16, 18) || outside(20, 22)))
        return "a range lies outside columns 0-255 and rows 0-8191";
    switch (type) {
    case 12:
        return d.size() == 5 ? nullptr : "a blank cell record has 5 data bytes";
    case 13:
        return d.size() == 7 ? nullptr : "an integer cell record has 7 data bytes";
    case 14:
        return d.size() == 13 ? nullptr : "a number cell record has 13 data bytes";
    case 15:
        return textEndsAtEnd(5) ? nullptr : "a label cell record ends with its text and one zero byte";
    case 16:
        if (d.size() <= 15)
            return "a formula cell record has formula bytes after its 15 fixed bytes";
        return loadLE16(d.data() + 13) == d.size() - 15
                   ? nullptr
                   : "a formula cell's length word does not match its bytes";
    case 37:
    case 38:
    case 39:
        return textEndsAtEnd(0) ? nullptr : "a text record ends with its text and one zero byte";
    case 71:
        if (d.size() != 25)
            return "a named range record has 25 data bytes";
        return std::find(d.begin(), d.begin() + 16, Byte{0}) != d.begin() + 16
                   ? nullptr
                   : "a range name has at most 15 characters";
    default:
        return nullptr;
    }
}

} // namespace

RecordFileCheck checkRecordFile(std::span<const Byte> file, bool keepOffsets)
{
    RecordFileCheck check;
    auto fail = [&](std::size_t at, std::string why) {
        check.ok = false;
        check.faultOffset = at;
        check.fault = std::move(why);
        return check;
    };
    check.file = file;
    if (keepOffsets)
        check.offsets.reserve(file.size() / 16);
    std::size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < 4)
            return fail(at, "truncated record head");
        const std::uint16_t type = loadLE16(file.data() + at);
        const std::uint16_t length = loadLE16(file.data() + at + 2);
        if (length > file.size() - at - 4)
            return fail(at, "record data runs past the end of the file");
        if (type >= 0x8000)
            return fail(at, "record type above 32767");
        if (length > kMaxData)
            return fail(at, "record longer than 2063 data bytes");
        if (at > 0xFFFFFFF0u)
            return fail(at, "record file larger than 4 GB");
        const std::span<const Byte> data = file.subspan(at + 4, length);
        if (type <= 150) {
            if (const char* why = layoutFault(type, data))
                return fail(at, why);
        }
        if (keepOffsets)
            check.offsets.push_back(static_cast<std::uint32_t>(at));
        at += 4u + length;
    }
    return check;
}

} // namespace karsel::wrp
