// Resource file header and directory coding.
#include "common/RscFormat.h"

namespace karsel::common {

// Converts resource files between little-endian bytes and header and entry structs. ParseRscFile
// works from the front: it decodes the header, checks the kind, then decodes the directory the
// header points to. RscFileBuilder goes the other way, collecting data and entries separately so
// that finish can lay out header, data and directory in that order. Entry offsets count from the
// start of the file, so RscEntryBytes needs the same whole-file span that was parsed.
std::optional<RscHeader> DecodeRscHeader(std::span<const Byte> bytes)
{
    ByteReader r(bytes);
    RscHeader h;
    h.directoryOffset = r.le32();
    h.entryCount = r.le16();
    h.kind = r.le16();
    // One check after the three reads covers input that ran out at whichever field; bytes past the
    // eighth are ignored.
    if (!r.ok()) return std::nullopt;
    return h;
}

void EncodeRscHeader(const RscHeader& header, std::span<Byte, kRscHeaderSize> out)
{
    storeLE32(out.data(), header.directoryOffset);
    storeLE16(out.data() + 4, header.entryCount);
    storeLE16(out.data() + 6, header.kind);
}

Bytes EncodeRscHeader(const RscHeader& header)
{
    Bytes out(kRscHeaderSize);
    EncodeRscHeader(header, std::span<Byte, kRscHeaderSize>(out.data(), kRscHeaderSize));
    return out;
}

bool RscKindAccepted(std::uint16_t stored, std::uint16_t expected)
{
    if (stored == expected) return true;
    // Only the high byte counts for the menu wildcard: a stored 0xFE01 gives 0xFE and passes when
    // 0x00DA is expected, but not when 0xDA01 is.
    const std::uint8_t high = static_cast<std::uint8_t>(stored >> 8);
    return expected == kAnyMenuKind && (high == 0xDA || high == 0xFE || high == 0xFD);
}

RscEntry DecodeRscEntry(std::span<const Byte, kRscEntrySize> bytes)
{
    const Byte* p = bytes.data();
    return RscEntry{loadLE16(p), loadLE16(p + 2), loadLE32(p + 4), loadLE32(p + 8)};
}

void EncodeRscEntry(const RscEntry& entry, std::span<Byte, kRscEntrySize> out)
{
    Byte* p = out.data();
    storeLE16(p, entry.id);
    storeLE16(p + 2, entry.type);
    storeLE32(p + 4, entry.offset);
    storeLE32(p + 8, entry.length);
}

std::optional<std::vector<RscEntry>> DecodeRscDirectory(std::span<const Byte> bytes, std::size_t count)
{
    // Dividing avoids a product of count and 12 that could overflow: 35 bytes hold 2 whole
    // entries, so a count of 3 is refused.
    if (bytes.size() / kRscEntrySize < count) return std::nullopt;
    std::vector<RscEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(DecodeRscEntry(bytes.subspan(i * kRscEntrySize).first<kRscEntrySize>()));
    return entries;
}

Bytes EncodeRscDirectory(std::span<const RscEntry> entries)
{
    Bytes out(entries.size() * kRscEntrySize);
    for (std::size_t i = 0; i < entries.size(); ++i)
        EncodeRscEntry(entries[i], std::span<Byte, kRscEntrySize>(out.data() + i * kRscEntrySize, kRscEntrySize));
    return out;
}

std::optional<std::size_t> FindRscEntry(std::span<const RscEntry> entries, std::uint16_t id, std::uint16_t type)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == id && entries[i].type == type) return i;
    return std::nullopt;
}

bool RscEntryInside(const RscEntry& entry, std::uint64_t fileSize)
{
    // Widened before adding: 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and look inside. An entry
    // ending exactly at fileSize is inside.
    return std::uint64_t{entry.offset} + entry.length <= fileSize;
}

std::optional<RscImage> ParseRscFile(std::span<const Byte> file, std::uint16_t expectedKind)
{
    const std::optional<RscHeader> header = DecodeRscHeader(file);
    if (!header || !RscKindAccepted(header->kind, expectedKind)) return std::nullopt;
    // Without entries the directory offset is never used, so it may hold any value here.
    if (header->entryCount == 0) return RscImage{*header, {}};
    // subspan needs an offset no greater than the size. An offset equal to the size leaves an
    // empty span, which DecodeRscDirectory then refuses.
    if (header->directoryOffset > file.size()) return std::nullopt;
    std::optional<std::vector<RscEntry>> entries =
        DecodeRscDirectory(file.subspan(header->directoryOffset), header->entryCount);
    if (!entries) return std::nullopt;
    // Entry ranges are not compared with the file size here; RscEntryInside does that.
    return RscImage{*header, std::move(*entries)};
}

std::span<const Byte> RscEntryBytes(std::span<const Byte> file, const RscEntry& entry)
{
    // Returning first keeps the subtraction below from wrapping.
    if (entry.offset >= file.size()) return {};
    const std::size_t available = file.size() - entry.offset;
    return file.subspan(entry.offset, std::min<std::size_t>(available, entry.length));
}

RscFileBuilder::RscFileBuilder(std::uint16_t kind) : kind_(kind) {}

void RscFileBuilder::add(std::uint16_t id, std::uint16_t type, std::span<const Byte> data)
{
    // Taken before the data is appended, and data_ leaves out the header: the first resource lands
    // at 8, and after 3 bytes the next at 11.
    const auto offset = static_cast<std::uint32_t>(kRscHeaderSize + data_.size());
    entries_.push_back(RscEntry{id, type, offset, static_cast<std::uint32_t>(data.size())});
    data_.insert(data_.end(), data.begin(), data.end());
}

void RscFileBuilder::addValue(std::uint16_t id, std::span<const Byte> value)
{
    Bytes framed(2);
    storeLE16(framed.data(), static_cast<std::uint16_t>(value.size()));
    framed.insert(framed.end(), value.begin(), value.end());
    // The entry's length includes the two count bytes, so a 3-byte value is listed with length 5.
    add(id, kValueType, framed);
}

Bytes RscFileBuilder::finish() const
{
    // The directory starts where the data ends: 13 data bytes put it at 21.
    const RscHeader header{static_cast<std::uint32_t>(kRscHeaderSize + data_.size()),
                           static_cast<std::uint16_t>(entries_.size()), kind_};
    Bytes out = EncodeRscHeader(header);
    out.insert(out.end(), data_.begin(), data_.end());
    const Bytes dir = EncodeRscDirectory(entries_);
    out.insert(out.end(), dir.begin(), dir.end());
    return out;
}

}  // namespace karsel::common
