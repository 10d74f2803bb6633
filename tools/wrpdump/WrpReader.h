// Reads a compressed worksheet back into its records: deciphers the sections, decodes the
// record stream with the same history, registers and dictionary the engine used, and rebuilds
// each record as far as the format carries it. Damaged input gives a message, never a crash.
#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace karsel::wrpdump {

struct DecodedRecord {
    std::uint16_t type = 0;
    Bytes data;
    unsigned code = 0;          // the record code it was stored with (0 to 7)
    bool inlineFormula = false; // a formula cell whose bytes were stored in the stream
};

struct DecodedFile {
    bool dropEmpty = false;
    bool noFormulaValues = false;
    bool shortFormulaValues = false;
    bool enciphered = false;
    std::uint16_t checkWord = 0;
    std::vector<Bytes> formulas; // the dictionary, by index
    std::vector<DecodedRecord> records;
};

struct ReadResult {
    std::optional<DecodedFile> file;
    std::string error; // why the file could not be read, when file is empty
};

// `password` is used only when the file says it is enciphered (case does not matter).
[[nodiscard]] ReadResult readWorksheet(std::span<const Byte> file, std::span<const Byte> password);

// The records in the record-file form: type, data length, data, back to back.
[[nodiscard]] Bytes toRecordFile(const std::vector<DecodedRecord>& records);

// A readable listing: the options, then one line per record.
[[nodiscard]] std::string listing(const DecodedFile& file);

} // namespace karsel::wrpdump
