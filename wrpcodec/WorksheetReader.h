// The compressed worksheet reader: checks a file's sections, deciphers them, and decodes the
// record stream back into worksheet records, one at a time, for a host that loads. It shares no
// bit or field code with the writer: it decodes from the layout alone, so a fault in one side
// shows as a difference instead of hiding in both. Fixed memory only; nothing is allocated.
#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <span>

namespace karsel::wrp {

// What the header says.
struct WorksheetInfo {
    bool dropEmpty = false;
    bool noFormulaValues = false;
    bool shortFormulaValues = false;
    bool enciphered = false;
    std::uint16_t formulaCount = 0;
};

// One record as it comes out of the stream. `data` is valid during the sink's call only.
struct ReadRecord {
    std::uint16_t type = 0;
    std::span<const Byte> data;
    unsigned code = 0;          // the record code it was stored with (0 to 7)
    bool inlineFormula = false; // a formula cell whose bytes stand in the stream
    std::size_t bitOffset = 0;  // where its record code starts, in bits from the stream's start
};

// Receives the records in stream order; returning false stops the reading.
struct RecordSink {
    void* context = nullptr;
    bool (*record)(void* context, const ReadRecord& r) = nullptr;
};

enum class ReadStatus { Ok, Damaged, NeedsPassword, WrongPassword, Stopped };

inline constexpr std::size_t kReasonSize = 128;

struct ReadOutcome {
    ReadStatus status = ReadStatus::Ok;
    std::uint32_t recordCount = 0; // records handed to the sink
    char reason[kReasonSize] = {}; // why the file could not be read, when not Ok
};

// Where the reader takes a file's bytes from: its size, and `read`, which fills `out` with the
// bytes from `offset` (the range lies within the size) and answers false on an input error.
struct ByteSource {
    void* context = nullptr;
    std::size_t size = 0;
    bool (*read)(void* context, std::size_t offset, std::span<Byte> out) = nullptr;
};

// A source over bytes in memory; `bytes` must outlive it.
[[nodiscard]] ByteSource memorySource(std::span<const Byte> bytes);

// Reads a whole compressed worksheet. `password` is used only when the file is enciphered
// (letters in either case). The header, the dictionary, the pointer table and the end text are
// checked before any record is handed over; damage found inside the record stream stops the
// reading there, after the records before it were handed over.
[[nodiscard]] ReadOutcome readWorksheet(std::span<const Byte> file, std::span<const Byte> password,
                                        WorksheetInfo& info, const RecordSink& sink);
// The same from a source, which the reader asks for the header, the dictionary, the pointer
// table, the end text and the record stream in pieces of at most 4 KB. An input error ends the
// reading as damage, with a reason that says so.
[[nodiscard]] ReadOutcome readWorksheet(const ByteSource& file, std::span<const Byte> password,
                                        WorksheetInfo& info, const RecordSink& sink);

} // namespace karsel::wrp
