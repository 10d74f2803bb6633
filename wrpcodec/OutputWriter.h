// The compressed worksheet's output writer: a 512-byte output buffer, the bit accumulator with
// its byte-string rule, section breaks at synchronisation points, saved file positions and the
// password cipher. Everything the engine writes passes through here.
#pragma once

#include "base/Bytes.h"
#include "wrpcodec/wrpcodec.h"

#include <array>
#include <cstdint>
#include <span>

namespace karsel::wrp {

inline constexpr std::size_t kOutputBufferSize = 512;
inline constexpr std::size_t kPasswordCapacity = 14;
// Initial cipher counters, restored at every synchronisation point.
inline constexpr unsigned kCipherR3 = 5;
inline constexpr unsigned kCipherR4 = 11;

// Returns the header's password check word: length * 4096 plus each character code times its
// position from 1, modulo 65536. An empty password gives 0.
[[nodiscard]] std::uint16_t passwordCheckWord(std::span<const Byte> password);

// The password cipher. Inactive (identity) with an empty password.
class Cipher {
  public:
    void setUp(std::span<const Byte> password, std::uint16_t checkWord);
    void reset();
    [[nodiscard]] bool active() const { return length_ != 0; }
    [[nodiscard]] Byte encipher(Byte b);

  private:
    void refreshMask();

    std::array<Byte, kPasswordCapacity> key_{}; // character k rotated left by k mod 8
    unsigned length_ = 0;
    std::uint16_t check_ = 0;
    unsigned k_ = 0, r3_ = kCipherR3, r4_ = kCipherR4;
    Byte dHigh_ = 0; // high byte of the rotated check word for the current r3, r4
};

// Where the writer's DOS calls go: the service table captured at BeginFile and the handle.
struct DosTarget {
    WrpDosServices services{};
    std::uint16_t handle = 0xFFFF;
};

class OutputWriter {
  public:
    // Empty buffer, empty accumulator, cipher at its initial state, no failure.
    void reset(const DosTarget& target, std::span<const Byte> password, std::uint16_t checkWord);

    // A failed DOS write or seek is sticky: later DOS calls are skipped until clearFailure().
    [[nodiscard]] bool ok() const { return ok_; }
    void clearFailure() { ok_ = true; }

    void raw(Byte b)
    {
        buffer_[fill_++] = b;
        if (fill_ == kOutputBufferSize)
            writeBuffer();
    }
    void rawText(std::string_view s)
    {
        for (char c : s)
            raw(static_cast<Byte>(c));
    }
    void coded(Byte b) { raw(cipher_.active() ? cipher_.encipher(b) : b); }
    void codedWord(std::uint16_t w)
    {
        coded(static_cast<Byte>(w));
        coded(static_cast<Byte>(w >> 8));
    }

    // Appends the n (0 to 16) low bits of value, highest first.
    void bits(unsigned n, std::uint32_t value)
    {
        acc_ = (acc_ << n) | (value & ((1u << n) - 1));
        pending_ += n;
        if (pending_ >= 16)
            emitWord();
    }
    // Appends bytes as bits; from two bytes on, leaves only (P mod 8) bits pending. No bytes
    // write nothing and leave P as it was.
    void byteString(std::span<const Byte> bytes);
    void flushBits();
    void syncPoint();
    // Bit flush, synchronisation point, then the current file position (0 on failure).
    [[nodiscard]] std::uint32_t savePosition();
    // Bit flush, synchronisation point, then a seek to an absolute position.
    void seek(std::uint32_t position);
    void closingTrailer();
    // Writes whatever bytes the buffer holds, with no section break.
    void writeBuffer();

    [[nodiscard]] unsigned pendingBits() const { return pending_; }
    [[nodiscard]] std::size_t bufferFill() const { return fill_; }

  private:
    void emitWord()
    {
        pending_ -= 16;
        const std::uint32_t w = acc_ >> pending_;
        acc_ &= (1u << pending_) - 1;
        coded(static_cast<Byte>(w >> 8));
        coded(static_cast<Byte>(w));
    }

    DosTarget target_;
    Cipher cipher_;
    std::array<Byte, kOutputBufferSize> buffer_{};
    std::size_t fill_ = 0;
    std::uint32_t acc_ = 0;
    unsigned pending_ = 0;
    bool ok_ = true;
};

} // namespace karsel::wrp
