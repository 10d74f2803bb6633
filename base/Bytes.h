// Byte order helpers and bounds-checked readers and writers over byte buffers. Every binary
// format in the tree touches multi-byte fields only through these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace karsel {

using Byte = std::uint8_t;
using Bytes = std::vector<Byte>;

// The same memory seen as bytes or as text, for formats and files that are text (no copy: the
// result lives as long as its argument).
[[nodiscard]] inline std::span<const Byte> asBytes(std::string_view text)
{
    return {reinterpret_cast<const Byte*>(text.data()), text.size()};
}
[[nodiscard]] inline std::string_view asText(std::span<const Byte> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Unchecked loads and stores: the caller has checked the range.
inline std::uint16_t loadLE16(const Byte* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t loadLE32(const Byte* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t loadBE16(const Byte* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t loadBE24(const Byte* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}
inline std::uint32_t loadBE32(const Byte* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
inline void storeLE16(Byte* p, std::uint16_t v)
{
    p[0] = static_cast<Byte>(v);
    p[1] = static_cast<Byte>(v >> 8);
}
inline void storeLE32(Byte* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<Byte>(v >> (8 * i));
}
inline void storeBE16(Byte* p, std::uint16_t v)
{
    p[0] = static_cast<Byte>(v >> 8);
    p[1] = static_cast<Byte>(v);
}
inline void storeBE24(Byte* p, std::uint32_t v)
{
    p[0] = static_cast<Byte>(v >> 16);
    p[1] = static_cast<Byte>(v >> 8);
    p[2] = static_cast<Byte>(v);
}
inline void storeBE32(Byte* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<Byte>(v >> (8 * (3 - i)));
}

// Reads fields from a byte span. A read past the end yields 0 and sets a sticky failure that
// the caller checks once (ok()) after a group of reads.
class ByteReader {
public:
    explicit ByteReader(std::span<const Byte> data) : data_(data) {}

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] std::size_t pos() const { return pos_; }
    [[nodiscard]] std::size_t size() const { return data_.size(); }
    [[nodiscard]] std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
    [[nodiscard]] bool has(std::size_t n) const { return ok_ && n <= data_.size() - pos_; }

    // Moves to an absolute position; a position past the end fails.
    void seek(std::size_t pos)
    {
        if (pos > data_.size()) ok_ = false;
        else pos_ = pos;
    }
    void skip(std::size_t n)
    {
        if (!take(n)) return;
    }

    Byte u8()
    {
        const Byte* p = take(1);
        return p ? p[0] : 0;
    }
    std::uint16_t le16()
    {
        const Byte* p = take(2);
        return p ? loadLE16(p) : 0;
    }
    std::uint32_t le32()
    {
        const Byte* p = take(4);
        return p ? loadLE32(p) : 0;
    }
    std::uint16_t be16()
    {
        const Byte* p = take(2);
        return p ? loadBE16(p) : 0;
    }
    std::uint32_t be24()
    {
        const Byte* p = take(3);
        return p ? loadBE24(p) : 0;
    }
    std::uint32_t be32()
    {
        const Byte* p = take(4);
        return p ? loadBE32(p) : 0;
    }
    // n bytes as a span into the data (empty on failure).
    std::span<const Byte> bytes(std::size_t n)
    {
        const Byte* p = take(n);
        return p ? std::span<const Byte>(p, n) : std::span<const Byte>();
    }

private:
    const Byte* take(std::size_t n)
    {
        if (!has(n)) {
            ok_ = false;
            return nullptr;
        }
        const Byte* p = data_.data() + pos_;
        pos_ += n;
        return p;
    }

    std::span<const Byte> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Appends fields to a growing byte vector; put* at a position patches bytes already written
// (a patch outside what was written fails, sticky, and changes nothing).
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(Bytes initial) : out_(std::move(initial)) {}

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] std::size_t size() const { return out_.size(); }
    [[nodiscard]] const Bytes& data() const { return out_; }
    Bytes take() { return std::move(out_); }

    void u8(Byte v) { out_.push_back(v); }
    void le16(std::uint16_t v) { out_.push_back(static_cast<Byte>(v)), out_.push_back(static_cast<Byte>(v >> 8)); }
    void le32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<Byte>(v >> (8 * i)));
    }
    void be16(std::uint16_t v) { out_.push_back(static_cast<Byte>(v >> 8)), out_.push_back(static_cast<Byte>(v)); }
    void be24(std::uint32_t v)
    {
        for (int i = 2; i >= 0; --i) out_.push_back(static_cast<Byte>(v >> (8 * i)));
    }
    void be32(std::uint32_t v)
    {
        for (int i = 3; i >= 0; --i) out_.push_back(static_cast<Byte>(v >> (8 * i)));
    }
    void bytes(std::span<const Byte> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }

    void putU8(std::size_t at, Byte v)
    {
        if (fits(at, 1)) out_[at] = v;
    }
    void putBytes(std::size_t at, std::span<const Byte> b)
    {
        if (fits(at, b.size())) std::copy(b.begin(), b.end(), out_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void putLE16(std::size_t at, std::uint16_t v)
    {
        if (fits(at, 2)) storeLE16(out_.data() + at, v);
    }
    void putLE32(std::size_t at, std::uint32_t v)
    {
        if (fits(at, 4)) storeLE32(out_.data() + at, v);
    }
    void putBE16(std::size_t at, std::uint16_t v)
    {
        if (fits(at, 2)) storeBE16(out_.data() + at, v);
    }
    void putBE24(std::size_t at, std::uint32_t v)
    {
        if (fits(at, 3)) storeBE24(out_.data() + at, v);
    }
    void putBE32(std::size_t at, std::uint32_t v)
    {
        if (fits(at, 4)) storeBE32(out_.data() + at, v);
    }

private:
    bool fits(std::size_t at, std::size_t n)
    {
        if (at > out_.size() || n > out_.size() - at) {
            ok_ = false;
            return false;
        }
        return true;
    }

    Bytes out_;
    bool ok_ = true;
};

}  // namespace karsel
