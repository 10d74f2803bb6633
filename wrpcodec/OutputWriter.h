// The compressed worksheet's output writer: a 512-byte output buffer, the bit accumulator with
// its byte-string rule, section breaks at synchronisation points, saved file positions and the
// password cipher. Everything the engine writes passes through here.
#pragma once

#include "base/Bytes.h"
#include "wrpcodec/wrpcodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

// The password cipher. Inactive (identity) with an empty password. Its state (key index and
// the two counters) comes back to the start after n * 128 bytes, so the rotation and mask of
// every byte of that period are worked out once, at set-up; a byte then costs one rotation and
// one XOR.
inline constexpr std::size_t kCipherPeriod = kPasswordCapacity * 128;

class Cipher {
  public:
    void setUp(std::span<const Byte> password, std::uint16_t checkWord);
    void reset() { at_ = 0; }
    [[nodiscard]] bool active() const { return period_ != 0; }
    [[nodiscard]] Byte encipher(Byte b)
    {
        const unsigned r = rotation_[at_];
        const auto rotated = static_cast<Byte>(r == 0 ? b : (b >> r) | (b << (8 - r)));
        const auto out = static_cast<Byte>(rotated ^ mask_[at_]);
        if (++at_ == period_)
            at_ = 0;
        return out;
    }

  private:
    std::array<Byte, kCipherPeriod> mask_{};     // password character k, rotated, XOR the check word's part
    std::array<Byte, kCipherPeriod> rotation_{}; // k mod 8: the plain byte's right rotation
    std::size_t period_ = 0, at_ = 0;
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

    // Appends the n (0 to 48) low bits of value, highest first. Whole 16-bit words go out at
    // once, so at most 15 bits stay pending between calls. While the buffer has room and no
    // cipher runs, the (at most three) whole words are stored with one 8-byte store; the buffer
    // then fills and goes out in the same blocks as word by word.
    [[gnu::always_inline]] void bits(unsigned n, std::uint64_t value)
    {
        acc_ = (acc_ << n) | (value & ((std::uint64_t{1} << n) - 1));
        pending_ += n;
        if (pending_ < 16)
            return;
        if (fill_ + 8 < kOutputBufferSize && !cipher_.active()) {
            const unsigned words = pending_ / 16;
            pending_ %= 16;
            storeBE64(buffer_.data() + fill_, (acc_ >> pending_) << (64 - 16 * words));
            acc_ &= (std::uint64_t{1} << pending_) - 1;
            fill_ += 2 * words;
            return;
        }
        while (pending_ >= 16)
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
    static void storeBE64(Byte* p, std::uint64_t v)
    {
        if constexpr (std::endian::native == std::endian::little)
            v = __builtin_bswap64(v);
        std::memcpy(p, &v, 8);
    }
    // Bytes into the buffer as they are (no cipher), a block written whenever it fills.
    void rawBytes(std::span<const Byte> bytes)
    {
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), kOutputBufferSize - fill_);
            std::memcpy(buffer_.data() + fill_, bytes.data(), n);
            fill_ += n;
            bytes = bytes.subspan(n);
            if (fill_ == kOutputBufferSize)
                writeBuffer();
        }
    }
    void emitWord()
    {
        pending_ -= 16;
        const auto w = static_cast<unsigned>(acc_ >> pending_);
        acc_ &= (std::uint64_t{1} << pending_) - 1;
        if (fill_ + 2 < kOutputBufferSize && !cipher_.active()) {
            buffer_[fill_] = static_cast<Byte>(w >> 8);
            buffer_[fill_ + 1] = static_cast<Byte>(w);
            fill_ += 2;
            return;
        }
        coded(static_cast<Byte>(w >> 8));
        coded(static_cast<Byte>(w));
    }

    DosTarget target_;
    Cipher cipher_;
    std::array<Byte, kOutputBufferSize> buffer_{};
    std::size_t fill_ = 0;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;
    bool ok_ = true;
};

} // namespace karsel::wrp
