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
        rotation_[i] = static_cast<Byte>(k % 8);
        if (++k == n) {
            k = 0;
            r3 = (r3 + 1) % 8;
            if (r3 == 0)
                r4 = (r4 + 1) % 16;
        }
    }
}

void OutputWriter::reset(const DosTarget& target, std::span<const Byte> password, std::uint16_t checkWord)
{
    target_ = target;
    cipher_.setUp(password, checkWord);
    fill_ = 0;
    acc_ = 0;
    pending_ = 0;
    ok_ = true;
}

void OutputWriter::writeBuffer()
{
    const auto count = static_cast<std::uint16_t>(fill_);
    fill_ = 0;
    if (!ok_ || count == 0)
        return;
    if (target_.services.write == nullptr) {
        ok_ = false;
        return;
    }
    std::uint16_t written = 0;
    const std::uint16_t error =
        target_.services.write(target_.services.context, target_.handle, buffer_.data(), count, &written);
    if (error != 0 || written != count)
        ok_ = false;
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
    if (pending_ == 0 || pending_ == 8) {
        // Byte-aligned: the bytes pass straight through the accumulator.
        std::size_t i = 0;
        if (pending_ == 8)
            bits(8, bytes[i++]);
        if (!cipher_.active())
            rawBytes(bytes.subspan(i));
        else
            for (; i < bytes.size(); ++i)
                coded(bytes[i]);
    } else {
        std::size_t i = 0;
        for (; i + 4 <= bytes.size(); i += 4)
            bits(32, (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                         (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3]);
        for (; i < bytes.size(); ++i)
            bits(8, bytes[i]);
    }
    // Only (P mod 8) bits stay pending after a string of two or more bytes.
    if (pending_ >= 8) {
        pending_ -= 8;
        const auto b = static_cast<Byte>(acc_ >> pending_);
        acc_ &= (std::uint64_t{1} << pending_) - 1;
        coded(static_cast<Byte>(b));
    }
}

void OutputWriter::flushBits()
{
    if (pending_ == 0)
        return;
    bits(16 - pending_, 0);
}

void OutputWriter::syncPoint()
{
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
