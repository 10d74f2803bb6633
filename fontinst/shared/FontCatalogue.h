// The host's font catalogue FONTS.FNX (a 160-byte header, a record count and 32-byte records)
// and the two ways in which the installers insert a record into it. Pure code over bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bytes.h"

namespace karsel::fontinst {

inline constexpr std::size_t kCatalogueHeaderSize = 160;
inline constexpr std::size_t kCatalogueRecordsAt = 162;  // after the header and the count
inline constexpr std::size_t kCatalogueRecordSize = 32;

enum FontKind : std::uint16_t {
    kScalableKind = 6,  // subset fonts of the scalable installer
    kOutlineKind = 7,   // subset fonts of the outline installer
};

enum CatalogueFlags : std::uint16_t {
    kFlagBold = 0x0001,
    kFlagItalic = 0x0002,
    kFlag600s = 0x0800,  // font number 600 to 699
    kFlagSansSerif = 0x1000,
};

// One catalogue record. name holds the significant characters (nameLength of them, at most
// 17 are stored); the rest of the stored name field is written as NUL bytes.
struct CatalogueRecord {
    std::uint8_t nameLength = 0;
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t kind = 0;
    std::int16_t number = 0;
    std::array<Byte, 8> fileName{};

    [[nodiscard]] std::array<Byte, kCatalogueRecordSize> encode() const;
    [[nodiscard]] static CatalogueRecord decode(std::span<const Byte, kCatalogueRecordSize> raw);
    // Sets the name and its length byte (cut to maxChars).
    void setName(std::string_view text, std::size_t maxChars);
};

// Record comparisons of the two insertion rules. identical: kind, number, name, flags and
// file name agree. outlineEqual: name, flags, kind and number agree (file name ignored).
[[nodiscard]] bool identicalRecords(const CatalogueRecord& a, const CatalogueRecord& b);
[[nodiscard]] bool outlineEqualRecords(const CatalogueRecord& a, const CatalogueRecord& b);

// Outcome of an insertion; the numbers are the scalable installer's run errors.
enum class CatalogueStatus {
    ok = 0,
    noMemory = 8,         // the catalogue is larger than a catalogue can be
    cannotOpen = 9,       // the catalogue cannot be opened
    cannotCreateTemp = 10,
    cannotRead = 11,      // header or count missing
    cannotWriteHeader = 12,
    cannotUpdate = 13,    // no place for the record, or a record cannot be read or written
};

struct CatalogueEdit {
    CatalogueStatus status = CatalogueStatus::ok;
    bool added = false;  // false: an identical (equal) record was there, the file is unchanged
    Bytes file;          // the whole new catalogue when status is ok
};

// The largest file that can be a catalogue: the count is 16-bit, so at most 65535 records,
// and a few stray bytes after the last one.
inline constexpr std::size_t kCatalogueMaxSize = kCatalogueRecordsAt + kCatalogueRecordSize * 65536;

// Scalable rule: the record goes right after the kind-6 records that carry its font number,
// or, when there are none, right before the first record whose kind is not 6. An identical
// record leaves the catalogue unchanged. No record of another kind after the kind-6 run, or a
// count that cannot be raised, is cannotUpdate.
[[nodiscard]] CatalogueEdit insertScalableRecord(std::span<const Byte> catalogue, const CatalogueRecord& rec);

// Outline rule: the record goes right after the run of kind-6 and kind-7 records at the start
// of the record area, unless an equal record is in that run; a run that reaches the end of the
// file gets the record appended.
[[nodiscard]] CatalogueEdit insertOutlineRecord(std::span<const Byte> catalogue, const CatalogueRecord& rec);

// A readable view of a catalogue, for tests and inspectors.
struct CatalogueView {
    bool ok = false;
    std::uint16_t count = 0;
    std::vector<CatalogueRecord> records;  // every whole record after the count
    std::size_t strayBytes = 0;            // bytes after the last whole record
};
[[nodiscard]] CatalogueView readCatalogue(std::span<const Byte> catalogue);

// A new catalogue with a zero header and the given records (count = number of records).
[[nodiscard]] Bytes makeCatalogue(std::span<const CatalogueRecord> records);

}  // namespace karsel::fontinst
