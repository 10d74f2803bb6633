// wrpdump's side of the worksheet reader: the records of a compressed worksheet collected in
// order, written out as a record file or as a readable listing.
#pragma once

#include "base/Bytes.h"
#include "wrpcodec/WorksheetReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace karsel::wrpdump {

struct DecodedRecord {
    std::uint16_t type = 0;
    Bytes data;
    unsigned code = 0;          // the record code it was stored with (0 to 7)
    bool inlineFormula = false; // a formula cell whose bytes were stored in the stream
    std::size_t bitOffset = 0;  // where its record code starts in the stream
};

struct DecodedFile {
    wrp::WorksheetInfo info;
    std::vector<DecodedRecord> records;
};

struct ReadResult {
    wrp::ReadOutcome outcome;
    DecodedFile file; // every record read, also those before damage

    [[nodiscard]] bool ok() const { return outcome.status == wrp::ReadStatus::Ok; }
};

// Reads the whole file through the library's reader and keeps every record.
[[nodiscard]] ReadResult readAll(std::span<const Byte> file, std::span<const Byte> password);
[[nodiscard]] ReadResult readAll(const wrp::ByteSource& file, std::span<const Byte> password);

// Receives the bytes of a record file as they come.
struct ByteSink {
    void* context = nullptr;
    void (*write)(void* context, std::span<const Byte> bytes) = nullptr;
};

// Reads the whole file through the library's reader and hands each record, as it comes, to
// `out` in the record-file form; nothing is kept per record.
[[nodiscard]] wrp::ReadOutcome readToRecordFile(const wrp::ByteSource& file, std::span<const Byte> password,
                                                wrp::WorksheetInfo& info, const ByteSink& out);

// The records in the record-file form: type, data length, data, back to back.
[[nodiscard]] Bytes toRecordFile(const std::vector<DecodedRecord>& records);

// A readable listing: the options, then one line per record.
[[nodiscard]] std::string listing(const DecodedFile& file);

} // namespace karsel::wrpdump
