// The record file that wrpsave reads and wrpdump writes: worksheet records back to back, each a
// 16-bit type, a 16-bit data length and the data (little-endian). The check here refuses a file
// that cannot be split into records and the few records that the engine cannot code as what
// they are, naming the byte offset of the first fault; it refuses no content that the format is
// made to reduce.
#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace karsel::wrp {

// The record at `at` of a checked file, head included; `at` moves past it.
[[nodiscard]] inline std::span<const Byte> nextRecord(std::span<const Byte> file, std::size_t& at)
{
    const std::span<const Byte> r = file.subspan(at, 4u + loadLE16(file.data() + at + 2));
    at += r.size();
    return r;
}

struct RecordFileCheck {
    std::span<const Byte> file;
    std::vector<std::uint32_t> offsets; // of each record's head
    bool ok = true;
    std::size_t faultOffset = 0;
    std::string fault; // what is wrong at faultOffset

    [[nodiscard]] std::size_t count() const { return offsets.size(); }
    // Record i whole, head included, as PutRecord takes it.
    [[nodiscard]] std::span<const Byte> record(std::size_t i) const
    {
        std::size_t at = offsets[i];
        return nextRecord(file, at);
    }
};

// The verdict on the records at the start of a piece of a record file.
struct RecordRun {
    std::size_t whole = 0; // bytes of whole, checked records at the start of the piece
    bool ok = true;
    std::size_t faultOffset = 0; // in the file
    const char* fault = nullptr; // what is wrong there
};

// The most data bytes of a record that the engine codes (its record buffer holds no more).
inline constexpr std::size_t kMaxRecordData = 2063;

// Why the engine cannot take a record of this type and data as what it is, or nullptr; the
// whole rule of the check, for the records its quick test does not pass.
[[nodiscard]] const char* recordFault(std::uint16_t type, std::span<const Byte> data);

// Walks the whole records at the start of `piece`, whose first byte is at file offset `offset`
// and starts a record, checking each and handing each good one (head included) with its offset
// to take(record, offset), which answers false to stop the walk after it (`whole` then ends
// there). A record that does not end in the piece is left for the next piece, unless the piece
// is the end of the file (`atEnd`): then it is the fault. The first fault of the file comes out
// the same whatever pieces it is checked in.
template <class Take>
[[nodiscard]] RecordRun walkRecords(std::span<const Byte> piece, std::size_t offset, bool atEnd, Take&& take)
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
        const bool plainCell = type - 12u <= 4u && length >= 3 && length <= kMaxRecordData && p[at + 6] == 0;
        if (!plainCell && (type >= 12 || length > kMaxRecordData)) {
            if (const char* why = recordFault(type, piece.subspan(at + 4, length)))
                return fail(at, why);
        }
        const std::size_t record = at;
        at += 4u + length;
        if (!take(piece.subspan(record, 4u + length), offset + record)) {
            run.whole = at;
            return run;
        }
    }
    run.whole = at;
    if (atEnd && at < size)
        return fail(at, size - at < 4 ? "truncated record head" : "record data runs past the end of the file");
    return run;
}

// walkRecords() that only checks.
[[nodiscard]] inline RecordRun checkRecords(std::span<const Byte> piece, std::size_t offset, bool atEnd)
{
    return walkRecords(piece, offset, atEnd, [](std::span<const Byte>, std::size_t) { return true; });
}

// Why a record that the engine codes does not read back byte for byte (what the format does
// not carry), or nullptr when it does. For tests and fuzzing: wrpsave codes such records.
[[nodiscard]] const char* notCarriedWhole(std::uint16_t type, std::span<const Byte> data);

// Splits and checks a record file; the result refers into `file`. Without keepOffsets only the
// verdict is kept (walk a checked file with nextRecord()).
[[nodiscard]] RecordFileCheck checkRecordFile(std::span<const Byte> file, bool keepOffsets = true);

} // namespace karsel::wrp
