// The compressed worksheet's output writer: a 512-byte output buffer, the bit accumulator with
// its byte-string rule, section breaks at synchronisation points, saved file positions and the
// password cipher. Everything the engine writes passes through here.
#pragma once

#include "base/Bytes.h"
#include "wrpcodec/wrpcodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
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
// every byte of that period are worked out once, at set-up. It runs over runs of bytes sixteen
// at a time: one XOR for the masks, and each byte's right rotation (0 to 7) made of rotations
// by 1, 2 and 4 that only the bytes needing them take.
inline constexpr std::size_t kCipherPeriod = kPasswordCapacity * 128;

class Cipher {
  public:
    // run() works in whole blocks of this many bytes, so it may touch up to kBlock - 1 bytes
    // past the end of its run.
    static constexpr std::size_t kBlock = 16;

    void setUp(std::span<const Byte> password, std::uint16_t checkWord);
    void reset() { at_ = 0; }
    [[nodiscard]] bool active() const { return period_ != 0; }
    // Enciphers `count` bytes at `bytes` in place, continuing the state. The kBlock - 1 bytes
    // after them must be writable; their content afterwards is undefined.
    void run(Byte* bytes, std::size_t count);

  private:
    // Each table holds one period and then its first kBlock entries again, so that a block's
    // entries are read with one load wherever it starts in the period.
    using Table = std::array<Byte, kCipherPeriod + kBlock>;
    Table mask_{};                   // password character k, rotated, XOR the check word's part
    Table turn1_{}, turn2_{}, turn4_{}; // 0xFF where the byte's rotation k mod 8 has that bit
    std::size_t period_ = 0, at_ = 0;
};

// Stores v as 8 bytes, highest first, in one store.
inline void storeBE64(Byte* p, std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

inline std::uint64_t loadBE64(const Byte* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// Where the writer's DOS calls go: the service table captured at BeginFile and the handle.
struct DosTarget {
    WrpDosServices services{};
    std::uint16_t handle = 0xFFFF;
};

// The bits are kept in a 64-bit register that is stored whole (8 bytes, big-endian) at the fill
// point after every write, the fill point then moving past the whole bytes; so the buffer holds
// the stream byte by byte, and only the last (P mod 8) bits wait in the register. P itself (the
// 16-bit accumulator's count) is kept apart, for the flush and the byte-string rule. Coded bytes
// enter the buffer plain; the cipher runs over them in one pass before anything else lands
// after them or the buffer goes out. The buffer has room past its 512 bytes for the 8-byte
// stores and the cipher's last word; what passes 512 moves to the front after each DOS write,
// so the writes are the same 512-byte blocks.
class OutputWriter {
  public:
    // Empty buffer, empty accumulator, cipher at its initial state, no failure.
    void reset(const DosTarget& target, std::span<const Byte> password, std::uint16_t checkWord);

    // A failed DOS write or seek is sticky: later DOS calls are skipped until clearFailure().
    [[nodiscard]] bool ok() const { return ok_; }
    void clearFailure() { ok_ = true; }

    // Raw and coded bytes follow the bits written so far; they are written when no bits are
    // pending (P is 0), as the file layout does.
    void raw(Byte b)
    {
        assert(p_ == 0);
        encipherPending();
        buffer_[fill_++] = b;
        codedFrom_ = fill_;
        if (fill_ == kOutputBufferSize)
            writeBuffer();
    }
    void rawText(std::string_view s)
    {
        for (char c : s)
            raw(static_cast<Byte>(c));
    }
    void coded(Byte b)
    {
        assert(p_ == 0);
        buffer_[fill_++] = b;
        if (fill_ == kOutputBufferSize)
            writeBuffer();
    }
    void codedWord(std::uint16_t w)
    {
        coded(static_cast<Byte>(w));
        coded(static_cast<Byte>(w >> 8));
    }

    // Appends the n (0 to 56) low bits of value, highest first.
    [[gnu::always_inline]] void bits(unsigned n, std::uint64_t value)
    {
        const std::uint64_t acc = (acc_ << n) | (value & ((std::uint64_t{1} << n) - 1));
        // The loose bits are the last P mod 8.
        const unsigned loose = (p_ & 7) + n;
        const std::size_t at = fill_, fill = at + loose / 8;
        // The state is written before the buffer: a byte store may alias anything, so the
        // state would be read again after it.
        acc_ = acc;
        p_ = (p_ + n) & 15;
        fill_ = fill;
        // Left-aligned, the register's bits above the loose ones (older bits, already in the
        // buffer) fall off; the two-step shift keeps the count below 64 when nothing is loose.
        storeBE64(buffer_.data() + at, (acc << 1) << (63 - loose));
        if (fill >= kOutputBufferSize)
            spill();
    }
    // bits() for the last field of a record (the name a field group gives it).
    [[gnu::always_inline]] void lastBits(unsigned n, std::uint64_t value) { bits(n, value); }
    // Appends bytes as bits; from two bytes on, leaves only (P mod 8) bits pending. No bytes
    // write nothing and leave P as it was.
    void byteString(std::span<const Byte> bytes);
    // byteString() of the first `count` bytes and then the high lastBits (0 to 7) bits of the
    // next byte, in writes of 56 bits: the same bits and the same P. The buffer is read in
    // whole 8-byte words, so count + 8 bytes must be readable.
    [[gnu::always_inline]] void paddedByteString(const Byte* bytes, std::size_t count, unsigned lastBits)
    {
        // P as byteString() leaves it: from two bytes on P mod 8, one byte is 8 bits, none is none.
        const unsigned p = count >= 2 ? p_ % 8 : (p_ + 8 * static_cast<unsigned>(count)) & 15;
        const std::size_t total = 8 * count + lastBits;
        std::size_t at = 0;
        for (; at + 56 <= total; at += 56)
            bits(56, loadBE64(bytes + at / 8) >> 8);
        const auto rest = static_cast<unsigned>(total - at); // 0 to 55; bits() keeps the low ones
        bits(rest, (loadBE64(bytes + at / 8) >> 1) >> (63 - rest));
        p_ = (p + lastBits) & 15;
    }
    // byteString() of 8 bytes, given as one word (the first byte highest), in two writes.
    [[gnu::always_inline]] void eightBytes(std::uint64_t bytes)
    {
        const unsigned p = p_ % 8;
        bits(32, bytes >> 32);
        bits(32, bytes & 0xFFFFFFFFu);
        p_ = p;
    }
    void flushBits();
    void syncPoint();
    // Bit flush, synchronisation point, then the current file position (0 on failure).
    [[nodiscard]] std::uint32_t savePosition();
    // Bit flush, synchronisation point, then a seek to an absolute position.
    void seek(std::uint32_t position);
    void closingTrailer();
    // Writes whatever bytes the buffer holds, with no section break.
    void writeBuffer();

    [[nodiscard]] unsigned pendingBits() const { return p_; }
    [[nodiscard]] std::size_t bufferFill() const { return fill_; }

  private:
    // Room past the 512 bytes: an 8-byte store from byte 511, what a bit write carries past 512
    // (up to 7 bytes), and the cipher's overrun after that.
    static constexpr std::size_t kSlack = 8 + Cipher::kBlock;

    // Enciphers the coded bytes that entered the buffer since the cipher last ran.
    void encipherPending()
    {
        if (cipher_.active() && codedFrom_ < fill_)
            cipher_.run(buffer_.data() + codedFrom_, fill_ - codedFrom_);
        codedFrom_ = fill_;
    }
    // Writes the first `count` buffered bytes with one DOS write.
    void writeOut(std::size_t count);
    // The buffer has passed 512 bytes: the block goes out and what is beyond it moves to the front.
    void spill();
    // Coded bytes into the buffer as they are, a block written whenever it fills.
    void codedBytes(std::span<const Byte> bytes);
    // Bytes appended as bits after 1 to 7 loose bits.
    void shiftedBytes(std::span<const Byte> bytes);

    DosTarget target_;
    Cipher cipher_;
    std::array<Byte, kOutputBufferSize + kSlack> buffer_{};
    std::size_t fill_ = 0;      // bytes in the buffer
    std::size_t codedFrom_ = 0; // the coded bytes from here to fill_ are not enciphered yet
    std::uint64_t acc_ = 0;     // the low P mod 8 bits are the bits that do not make a byte yet
    unsigned p_ = 0;            // P, the 16-bit accumulator's count (0 to 15)
    bool ok_ = true;
};

} // namespace karsel::wrp
