// The record file that wrpsave reads and wrpdump writes: worksheet records back to back, each a
// 16-bit type, a 16-bit data length and the data (little-endian). The check here refuses what
// the engine could not store faithfully, naming the byte offset of the first fault.
#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace karsel::wrp {

struct RecordView {
    std::size_t offset = 0;  // of the record head in the file
    std::uint16_t type = 0;
    std::span<const Byte> data;
    // The whole record, head included, as PutRecord takes it.
    std::span<const Byte> record;
};

struct RecordFileCheck {
    std::vector<RecordView> records;
    bool ok = true;
    std::size_t faultOffset = 0;
    std::string fault;  // what is wrong at faultOffset
};

// Splits and checks a record file. Views point into `file`.
[[nodiscard]] RecordFileCheck checkRecordFile(std::span<const Byte> file);

}  // namespace karsel::wrp
