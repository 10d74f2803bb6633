// The resource file container as bytes: the 8-byte file header, the 12-byte directory
// entries, the file-kind check and a builder for whole files in memory. Pure code; the
// resource manager and the fixture makers both use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/Bytes.h"

namespace karsel::common {

inline constexpr std::size_t kRscHeaderSize = 8;
inline constexpr std::size_t kRscEntrySize = 12;
// The kind of menu resource files and compiled menu files.
inline constexpr std::uint16_t kMenuFileKind = 0xDA01;
// Expected by readers that take any menu-like kind (high byte 0xDA, 0xFE or 0xFD).
inline constexpr std::uint16_t kAnyMenuKind = 0x00DA;
// The value resource type: a 16-bit byte count, then that many bytes.
inline constexpr std::uint16_t kValueType = 10;

struct RscHeader {
    std::uint32_t directoryOffset = kRscHeaderSize;
    std::uint16_t entryCount = 0;
    std::uint16_t kind = 0;
    bool operator==(const RscHeader&) const = default;
};

struct RscEntry {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool operator==(const RscEntry&) const = default;
};

// Nothing when fewer than 8 bytes are given.
[[nodiscard]] std::optional<RscHeader> DecodeRscHeader(std::span<const Byte> bytes);
void EncodeRscHeader(const RscHeader& header, std::span<Byte, kRscHeaderSize> out);
[[nodiscard]] Bytes EncodeRscHeader(const RscHeader& header);

// The stored kind is accepted when it equals the expected one, or when 0x00DA is expected and
// the stored high byte is 0xDA, 0xFE or 0xFD.
[[nodiscard]] bool RscKindAccepted(std::uint16_t stored, std::uint16_t expected);

[[nodiscard]] RscEntry DecodeRscEntry(std::span<const Byte, kRscEntrySize> bytes);
void EncodeRscEntry(const RscEntry& entry, std::span<Byte, kRscEntrySize> out);
// count entries from bytes; nothing when bytes holds fewer than count × 12.
[[nodiscard]] std::optional<std::vector<RscEntry>> DecodeRscDirectory(std::span<const Byte> bytes,
                                                                      std::size_t count);
[[nodiscard]] Bytes EncodeRscDirectory(std::span<const RscEntry> entries);

// Index of the first entry in directory order with this id and type.
[[nodiscard]] std::optional<std::size_t> FindRscEntry(std::span<const RscEntry> entries, std::uint16_t id,
                                                      std::uint16_t type);
// True when the entry's bytes lie wholly inside a file of fileSize bytes.
[[nodiscard]] bool RscEntryInside(const RscEntry& entry, std::uint64_t fileSize);

// A resource file read whole from memory.
struct RscImage {
    RscHeader header;
    std::vector<RscEntry> entries;
};
// Nothing when the header is short, the kind is refused or the directory is short.
[[nodiscard]] std::optional<RscImage> ParseRscFile(std::span<const Byte> file, std::uint16_t expectedKind);
// The bytes of an entry, cut to what the file holds (empty when it starts outside).
[[nodiscard]] std::span<const Byte> RscEntryBytes(std::span<const Byte> file, const RscEntry& entry);

// Builds a resource file in memory the way the resource manager writes one: each resource
// appended after the previous one, the directory last.
class RscFileBuilder {
public:
    explicit RscFileBuilder(std::uint16_t kind);
    void add(std::uint16_t id, std::uint16_t type, std::span<const Byte> data);
    // A value resource: the 16-bit length, then the bytes.
    void addValue(std::uint16_t id, std::span<const Byte> value);
    [[nodiscard]] Bytes finish() const;

private:
    std::uint16_t kind_;
    Bytes data_;  // everything after the header
    std::vector<RscEntry> entries_;
};

}  // namespace karsel::common
