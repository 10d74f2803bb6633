// The compression engine's host interface: BeginFile, PutRecord and EndFile over one fixed
// engine state, and the entry point that dispatches on the function number.
#pragma once

#include "wrpcodec/Compressor.h"
#include "wrpcodec/FileLayout.h"
#include "wrpcodec/OutputWriter.h"
#include "wrpcodec/wrpcodec.h"

#include <array>
#include <cstdint>

namespace karsel::wrp {

inline constexpr std::size_t kRecordBufferSize = 2067; // 4-byte head and up to 2063 data bytes
inline constexpr std::uint8_t kStatusFinishFailed = 20;
inline constexpr std::uint8_t kRefusedPasswordLength = 15;

enum class Signal { Success, Failure };

class Engine {
  public:
    // The loaded state: options "N", no password, error flag clear, no output handle.
    explicit Engine(const WrpDosServices* dos) : dos_(dos) {}

    [[nodiscard]] Signal beginFile(const WrpBeginBlock& block);
    // `record`: 16-bit type, 16-bit data length, the data (little-endian); it may be longer than
    // the record. A record shorter than its own head is refused.
    [[nodiscard]] Signal putRecord(std::span<const Byte> record);
    [[nodiscard]] Signal endFile();
    // Function 0, 1, 2; anything else is refused and changes nothing. Defined here with
    // putRecord(), so that a host's loop over its records calls the compressor directly.
    [[nodiscard]] Signal call(unsigned function, const void* block);

    [[nodiscard]] bool errorFlag() const { return errorFlag_; }
    [[nodiscard]] std::uint8_t status() const { return status_; }
    [[nodiscard]] std::uint16_t checkWord() const { return checkWord_; }
    [[nodiscard]] std::span<const Byte> password() const { return {password_.data(), passwordLength_}; }
    [[nodiscard]] const HeaderOptions& options() const { return options_; }
    [[nodiscard]] const Compressor& compressor() const { return compressor_; }
    // The label texts of the records to come, coded ahead by codeLabelTexts() (a host that has
    // a thread to spare codes them there), with 8 readable bytes after them; BeginFile forgets
    // them.
    void useCodedTexts(std::span<const Byte> entries) { compressor_.useCodedTexts(entries); }

  private:
    // putRecord() for a record known to hold its head and its data: a host's record block.
    [[nodiscard]] Signal putWholeRecord(const Byte* record);
    // A record that is not coded: types above 150 and records whose size wraps to 0 or 0xFFFF
    // are passed over; one the record buffer cannot hold is refused.
    [[nodiscard]] static Signal uncodedRecord(std::uint16_t type, std::uint16_t length);

    const WrpDosServices* dos_;
    DosTarget target_;
    HeaderOptions options_;
    std::array<Byte, 16> password_{}; // up to 14 characters and a terminating zero
    std::uint8_t passwordLength_ = 0;
    std::uint16_t checkWord_ = 0;
    bool errorFlag_ = false;
    std::uint8_t status_ = 0;
    OutputWriter out_;
    Compressor compressor_;
    LayoutPositions positions_;
};

inline Signal Engine::putRecord(std::span<const Byte> record)
{
    if (record.size() < 4 || std::size_t{loadLE16(record.data() + 2)} + 4 > record.size()) {
        if (errorFlag_ || record.size() < 4)
            return Signal::Failure;
        return uncodedRecord(loadLE16(record.data()), loadLE16(record.data() + 2));
    }
    return putWholeRecord(record.data());
}

inline Signal Engine::putWholeRecord(const Byte* record)
{
    if (errorFlag_)
        return Signal::Failure;
    const std::uint16_t type = loadLE16(record);
    const std::uint16_t length = loadLE16(record + 2);
    // One test for the records that are not coded; no record the buffer holds has a size that
    // wraps to 0 or 0xFFFF.
    if (static_cast<std::int16_t>(type) > 150 || std::size_t{length} + 4 > kRecordBufferSize) [[unlikely]]
        return uncodedRecord(type, length);
    // The record is coded where the host holds it: the history and the dictionary keep copies of
    // what they need, so nothing refers to it after the call.
    out_.clearFailure();
    compressor_.code(type, std::span<const Byte>(record + 4, length), out_);
    if (!out_.ok()) [[unlikely]] {
        errorFlag_ = true;
        return Signal::Failure;
    }
    return Signal::Success;
}

inline Signal Engine::call(unsigned function, const void* block)
{
    switch (function) {
    case WRP_BEGIN_FILE:
        if (block == nullptr)
            return Signal::Failure;
        return beginFile(*static_cast<const WrpBeginBlock*>(block));
    case WRP_PUT_RECORD:
        if (block == nullptr)
            return Signal::Failure;
        return putWholeRecord(static_cast<const Byte*>(block));
    case WRP_END_FILE:
        return endFile();
    default:
        return Signal::Failure;
    }
}

} // namespace karsel::wrp
