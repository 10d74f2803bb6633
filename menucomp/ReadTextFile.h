// A line reader for one DOS text file at a time: lines end at CR, LF is skipped wherever it
// stands, and the text ends at the end of the file or at the first Ctrl-Z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/Files.h"
#include "common/String.h"

namespace karsel::menucomp {

class ReadTextFile {
public:
    // Remembers the file and the caller's buffer (which must outlive the reader), moves the
    // file to its start and reads the first buffer's worth.
    void beginText(common::FileHandle file, std::span<std::uint8_t> buffer);

    // Reads the next line into line (bytes beyond its capacity are dropped). TRUE when the line
    // ended at a CR, or at the end of the data after at least one byte; FALSE when the data
    // ended before any byte of the line (file status 89).
    [[nodiscard]] bool readLine(common::String& line);

    // Lines delivered so far with status 0, plus 1.
    [[nodiscard]] std::uint32_t lineNumber() const { return lineNumber_; }

private:
    void fill();

    common::FileHandle file_ = common::kNoFile;
    std::span<std::uint8_t> buffer_;
    std::size_t valid_ = 0;     // bytes of buffer_ that belong to the text
    std::size_t position_ = 1;  // next byte, from 1
    bool lastReadFull_ = false; // the last read filled the whole buffer: more may follow
    std::uint32_t lineNumber_ = 1;
};

}  // namespace karsel::menucomp
