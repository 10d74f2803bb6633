// The output writer of the compressed worksheet: buffer, bits, section breaks and cipher.
#include "wrpcodec/OutputWriter.h"

namespace karsel::wrp {

namespace {
Byte rotl8(Byte v, unsigned n)
{
    n &= 7;
    return n == 0 ? v : static_cast<Byte>((v << n) | (v >> (8 - n)));
}
std::uint16_t rotl16(std::uint16_t v, unsigned n)
{
    n &= 15;
    return n == 0 ? v : static_cast<std::uint16_t>((v << n) | (v >> (16 - n)));
}

// Sixteen bytes as two 64-bit words, worked on together (one vector register where there is one).
using Block = std::uint64_t __attribute__((vector_size(Cipher::kBlock)));

Block loadBlock(const Byte* p)
{
    Block v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Every byte of w rotated right by k (1 to 7) within itself.
template <unsigned k> Block rotateBytesRight(Block w)
{
    constexpr std::uint64_t lanes = 0x0101010101010101u;
    constexpr std::uint64_t low = lanes * (0xFFu >> k), high = lanes * ((0xFFu << (8 - k)) & 0xFFu);
    return ((w >> k) & low) | ((w << (8 - k)) & high);
}
// The bytes of `turned` where `select` is 0xFF, the bytes of `w` elsewhere.
Block pick(Block w, Block turned, Block select)
{
    return w ^ ((w ^ turned) & select);
}

} // namespace

std::uint16_t passwordCheckWord(std::span<const Byte> password)
{
    if (password.empty())
        return 0;
    std::uint32_t sum = static_cast<std::uint32_t>(password.size()) * 4096u;
    for (std::size_t i = 0; i < password.size(); ++i)
        sum += password[i] * static_cast<std::uint32_t>(i + 1);
    return static_cast<std::uint16_t>(sum);
}

void Cipher::setUp(std::span<const Byte> password, std::uint16_t checkWord)
{
    const std::size_t n = password.size() > kPasswordCapacity ? kPasswordCapacity : password.size();
    period_ = n * 128;
    at_ = 0;
    // One period of the byte-by-byte state: key index k, r3 and r4 from their initial values.
    unsigned k = 0, r3 = kCipherR3, r4 = kCipherR4;
    for (std::size_t i = 0; i < period_; ++i) {
        // The check word with its high byte rotated by r3 (8-bit), then the whole word by r4.
        const Byte high = rotl8(static_cast<Byte>(checkWord >> 8), r3);
        const auto d = static_cast<std::uint16_t>((high << 8) | (checkWord & 0xFF));
        const auto dHigh = static_cast<Byte>(rotl16(d, r4) >> 8);
        mask_[i] = static_cast<Byte>(rotl8(password[k], k % 8) ^ dHigh);
        turn1_[i] = (k & 1) ? 0xFF : 0;
        turn2_[i] = (k & 2) ? 0xFF : 0;
        turn4_[i] = (k & 4) ? 0xFF : 0;
        if (++k == n) {
            k = 0;
            r3 = (r3 + 1) % 8;
            if (r3 == 0)
                r4 = (r4 + 1) % 16;
        }
    }
    for (Table* t : {&mask_, &turn1_, &turn2_, &turn4_})
        std::copy_n(t->begin(), kBlock, t->begin() + static_cast<std::ptrdiff_t>(period_));
}

void Cipher::run(Byte* bytes, std::size_t count)
{
    std::size_t at = at_;
    for (std::size_t i = 0; i < count; i += kBlock) {
        Block w = loadBlock(bytes + i);
        w = pick(w, rotateBytesRight<1>(w), loadBlock(turn1_.data() + at));
        w = pick(w, rotateBytesRight<2>(w), loadBlock(turn2_.data() + at));
        w = pick(w, rotateBytesRight<4>(w), loadBlock(turn4_.data() + at));
        w ^= loadBlock(mask_.data() + at);
        std::memcpy(bytes + i, &w, sizeof w);
        at += kBlock;
        if (at >= period_)
            at -= period_;
    }
    at_ = (at_ + count) % period_;
}

void OutputWriter::reset(const DosTarget& target, std::span<const Byte> password, std::uint16_t checkWord)
{
    target_ = target;
    cipher_.setUp(password, checkWord);
    fill_ = 0;
    codedFrom_ = 0;
    acc_ = 0;
    p_ = 0;
    ok_ = true;
}

void OutputWriter::writeOut(std::size_t count)
{
    if (!ok_ || count == 0)
        return;
    if (target_.services.write == nullptr) {
        ok_ = false;
        return;
    }
    std::uint16_t written = 0;
    const auto n = static_cast<std::uint16_t>(count);
    const std::uint16_t error = target_.services.write(target_.services.context, target_.handle, buffer_.data(), n,
                                                       &written);
    if (error != 0 || written != n)
        ok_ = false;
}

void OutputWriter::writeBuffer()
{
    encipherPending();
    writeOut(fill_);
    fill_ = 0;
    codedFrom_ = 0;
}

void OutputWriter::spill()
{
    encipherPending();
    writeOut(kOutputBufferSize);
    // At most a bit write's 7 bytes lie beyond the block; 8 are moved (what lies past the fill
    // point is of no account).
    std::memcpy(buffer_.data(), buffer_.data() + kOutputBufferSize, 8);
    fill_ -= kOutputBufferSize;
    codedFrom_ = fill_;
}

void OutputWriter::codedBytes(std::span<const Byte> bytes)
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

void OutputWriter::shiftedBytes(std::span<const Byte> bytes)
{
    // Eight bytes at a time: the loose bits, then the first 64 - k bits of the eight; their
    // last k bits are the loose bits after them. The register's bits above the loose ones are
    // of no account (the next store drops them).
    const unsigned k = p_ % 8; // the loose bits
    const Byte* in = bytes.data();
    std::size_t left = bytes.size();
    std::uint64_t last = acc_;
    for (; left >= 8; in += 8, left -= 8) {
        const std::uint64_t w = loadBE64(in);
        storeBE64(buffer_.data() + fill_, (last << (64 - k)) | (w >> k));
        last = w;
        fill_ += 8;
        if (fill_ >= kOutputBufferSize)
            spill();
    }
    acc_ = last;
    // The last 0 to 7 bytes in one write: from a string of eight bytes or more, the low bytes of
    // its last eight (bits() keeps only the low bits it is given the count of).
    std::uint64_t tail = 0;
    if (bytes.size() >= 8) {
        tail = loadBE64(in + left - 8);
    } else {
        for (std::size_t i = 0; i < left; ++i)
            tail = (tail << 8) | in[i];
    }
    bits(static_cast<unsigned>(8 * left), tail);
}

void OutputWriter::byteString(std::span<const Byte> bytes)
{
    // A group of no bytes writes nothing and leaves the pending bits as they are; the
    // pending-bit step below is for strings of two or more bytes only.
    if (bytes.empty())
        return;
    if (bytes.size() == 1) {
        bits(8, bytes[0]);
        return;
    }
    const unsigned p = p_;
    if (p % 8 == 0)
        codedBytes(bytes); // byte-aligned: the bytes go into the buffer as they are
    else
        shiftedBytes(bytes);
    // Every whole byte has gone out; only (P mod 8) bits stay pending.
    p_ = p % 8;
}

void OutputWriter::flushBits()
{
    if (p_ == 0)
        return;
    bits(16 - p_, 0);
}

void OutputWriter::syncPoint()
{
    encipherPending();
    cipher_.reset();
    if (fill_ == 0)
        return;
    rawText("!\r\nZ");
    writeBuffer();
}

std::uint32_t OutputWriter::savePosition()
{
    flushBits();
    syncPoint();
    if (!ok_)
        return 0;
    std::uint32_t position = 0;
    if (target_.services.seek == nullptr ||
        target_.services.seek(target_.services.context, target_.handle, 1, 0, &position) != 0) {
        ok_ = false;
        return 0;
    }
    return position;
}

void OutputWriter::seek(std::uint32_t position)
{
    flushBits();
    syncPoint();
    if (!ok_)
        return;
    std::uint32_t reached = 0;
    if (target_.services.seek == nullptr ||
        target_.services.seek(target_.services.context, target_.handle, 0,
                              static_cast<std::int32_t>(position), &reached) != 0)
        ok_ = false;
}

void OutputWriter::closingTrailer()
{
    if (fill_ == 0)
        return;
    rawText("!\r\n");
    cipher_.reset();
    writeBuffer();
}

} // namespace karsel::wrp
