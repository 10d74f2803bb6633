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

// Checks the whole records at the start of `piece`, whose first byte is at file offset
// `offset` and starts a record. A record that does not end in the piece is left for the next
// piece, unless the piece is the end of the file (`atEnd`): then it is the fault. The first
// fault of the file comes out the same whatever pieces it is checked in.
[[nodiscard]] RecordRun checkRecords(std::span<const Byte> piece, std::size_t offset, bool atEnd);

// Why a record that the engine codes does not read back byte for byte (what the format does
// not carry), or nullptr when it does. For tests and fuzzing: wrpsave codes such records.
[[nodiscard]] const char* notCarriedWhole(std::uint16_t type, std::span<const Byte> data);

// Splits and checks a record file; the result refers into `file`. Without keepOffsets only the
// verdict is kept (walk a checked file with nextRecord()).
[[nodiscard]] RecordFileCheck checkRecordFile(std::span<const Byte> file, bool keepOffsets = true);

} // namespace karsel::wrp
