// Catalogue records and the two record insertion rules of the font installers.
#include "fontinst/shared/FontCatalogue.h"

#include <algorithm>

namespace karsel::fontinst {
namespace {

// Converts catalogue records to and from their 32 bytes and inserts a new one into a catalogue
// held in memory. Both insertions check the size, measure the file with scan, walk the records
// from the front to find a place, and build a new buffer, so the input bytes are not changed. The
// walk is bounded by the file size; the stored count is only raised by one, not compared with the
// records found.
constexpr std::size_t kNameField = 17;

struct Scan {
    // A view of the caller's bytes, which must outlive the Scan.
    std::span<const Byte> file;
    std::uint16_t count = 0;
    std::size_t records = 0;  // whole records after the count
};

bool scan(std::span<const Byte> file, Scan& s)
{
    if (file.size() < kCatalogueRecordsAt) return false;
    s.file = file;
    s.count = loadLE16(file.data() + kCatalogueHeaderSize);
    // The division leaves out a partial last record: 70 bytes after the count give 2 records and 6
    // stray bytes.
    s.records = (file.size() - kCatalogueRecordsAt) / kCatalogueRecordSize;
    return true;
}

// i must be below s.records, so that the subspan stays inside the file.
CatalogueRecord recordAt(const Scan& s, std::size_t i)
{
    return CatalogueRecord::decode(
        s.file.subspan(kCatalogueRecordsAt + i * kCatalogueRecordSize).first<kCatalogueRecordSize>());
}

// Kind and number of record i, read in place: a scan over many records decodes only the few
// it has to compare whole.
std::uint16_t kindAt(const Scan& s, std::size_t i)
{
    // Offset 20 here and 22 in numberAt must agree with encode and decode.
    return loadLE16(s.file.data() + kCatalogueRecordsAt + i * kCatalogueRecordSize + 20);
}
std::int16_t numberAt(const Scan& s, std::size_t i)
{
    return static_cast<std::int16_t>(loadLE16(s.file.data() + kCatalogueRecordsAt + i * kCatalogueRecordSize + 22));
}

// The new catalogue: the old bytes with rec put before record `at` (or none) and the count raised.
CatalogueEdit spliced(const Scan& s, std::size_t at, const CatalogueRecord& rec)
{
    CatalogueEdit e;
    e.added = true;
    // For at = 2 the cut is at 162 + 64 = 226. at may equal s.records; the cut then falls after
    // the last whole record and before any stray bytes.
    const std::size_t cut = kCatalogueRecordsAt + at * kCatalogueRecordSize;
    e.file.reserve(s.file.size() + kCatalogueRecordSize);
    e.file.assign(s.file.begin(), s.file.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto raw = rec.encode();
    e.file.insert(e.file.end(), raw.begin(), raw.end());
    e.file.insert(e.file.end(), s.file.begin() + static_cast<std::ptrdiff_t>(cut), s.file.end());
    // Overwrites the old count copied along with the header. Callers refuse 0xFFFF beforehand,
    // since the sum would wrap to 0.
    storeLE16(e.file.data() + kCatalogueHeaderSize, static_cast<std::uint16_t>(s.count + 1));
    return e;
}

CatalogueEdit unchanged(const Scan& s)
{
    // status stays ok and added stays false; the full copy lets a caller use file after either
    // kind of success.
    CatalogueEdit e;
    e.file.assign(s.file.begin(), s.file.end());
    return e;
}

CatalogueEdit failed(CatalogueStatus status)
{
    CatalogueEdit e;
    e.status = status;
    return e;
}

}  // namespace

std::array<Byte, kCatalogueRecordSize> CatalogueRecord::encode() const
{
    // The braces zero every byte, which supplies the padding after a short name.
    std::array<Byte, kCatalogueRecordSize> raw{};
    raw[0] = nameLength;
    std::copy_n(name.begin(), std::min(name.size(), kNameField), raw.begin() + 1);
    storeLE16(raw.data() + 18, flags);
    storeLE16(raw.data() + 20, kind);
    storeLE16(raw.data() + 22, static_cast<std::uint16_t>(number));
    std::copy(fileName.begin(), fileName.end(), raw.begin() + 24);
    return raw;
}

CatalogueRecord CatalogueRecord::decode(std::span<const Byte, kCatalogueRecordSize> raw)
{
    CatalogueRecord r;
    r.nameLength = raw[0];
    // The length byte is kept as read, but at most 17 characters are taken: a stored 20 gives a
    // 17-character name and is written back as 20.
    const std::size_t n = std::min<std::size_t>(raw[0], kNameField);
    r.name.assign(raw.begin() + 1, raw.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    r.flags = loadLE16(raw.data() + 18);
    r.kind = loadLE16(raw.data() + 20);
    r.number = static_cast<std::int16_t>(loadLE16(raw.data() + 22));
    std::copy_n(raw.begin() + 24, 8, r.fileName.begin());
    return r;
}

void CatalogueRecord::setName(std::string_view text, std::size_t maxChars)
{
    name = std::string(text.substr(0, std::min(maxChars, kNameField)));
    nameLength = static_cast<std::uint8_t>(name.size());
}

bool outlineEqualRecords(const CatalogueRecord& a, const CatalogueRecord& b)
{
    // nameLength is compared apart from name, because two records can hold the same 17 characters
    // under length bytes 17 and 20.
    return a.nameLength == b.nameLength && a.name == b.name && a.flags == b.flags && a.kind == b.kind &&
           a.number == b.number;
}

bool identicalRecords(const CatalogueRecord& a, const CatalogueRecord& b)
{
    return outlineEqualRecords(a, b) && a.fileName == b.fileName;
}

CatalogueEdit insertScalableRecord(std::span<const Byte> catalogue, const CatalogueRecord& rec)
{
    if (catalogue.size() > kCatalogueMaxSize) return failed(CatalogueStatus::noMemory);
    Scan s;
    if (!scan(catalogue, s)) return failed(CatalogueStatus::cannotRead);
    bool sameNumberSeen = false;
    for (std::size_t i = 0; i < s.records; ++i) {
        const std::uint16_t kind = kindAt(s, i);
        const bool sameNumber = kind == rec.kind && numberAt(s, i) == rec.number;
        // The walk stops at the first kind other than 6, or at the first other number once the
        // wanted one was seen. With 700, 710 in the file and a new 700, it sees the number at i =
        // 0, stops at i = 1 and inserts there.
        if (kind != kScalableKind || (!sameNumber && sameNumberSeen)) {
            if (s.count == 0xFFFF) return failed(CatalogueStatus::cannotUpdate);
            return spliced(s, i, rec);
        }
        if (sameNumber && identicalRecords(recordAt(s, i), rec)) return unchanged(s);
        sameNumberSeen = sameNumberSeen || sameNumber;
    }
    // The kind-6 run reaches the end of the file: there is no place for the record.
    return failed(CatalogueStatus::cannotUpdate);
}

CatalogueEdit insertOutlineRecord(std::span<const Byte> catalogue, const CatalogueRecord& rec)
{
    if (catalogue.size() > kCatalogueMaxSize) return failed(CatalogueStatus::noMemory);
    Scan s;
    if (!scan(catalogue, s)) return failed(CatalogueStatus::cannotRead);
    std::size_t i = 0;
    bool equalSeen = false;
    // i ends on the first record of another kind, or on s.records when the run fills the file;
    // spliced takes either.
    for (; i < s.records; ++i) {
        const CatalogueRecord q = recordAt(s, i);
        if (q.kind != kScalableKind && q.kind != kOutlineKind) break;
        equalSeen = equalSeen || outlineEqualRecords(q, rec);
    }
    if (equalSeen) return unchanged(s);
    // Tested after equalSeen, so an equal record still counts as success when the count is full.
    if (s.count == 0xFFFF) return failed(CatalogueStatus::cannotUpdate);
    // A run that reaches the end gets the record after its last whole record.
    return spliced(s, i, rec);
}

CatalogueView readCatalogue(std::span<const Byte> catalogue)
{
    CatalogueView v;
    Scan s;
    if (!scan(catalogue, s)) return v;
    v.ok = true;
    v.count = s.count;
    for (std::size_t i = 0; i < s.records; ++i) v.records.push_back(recordAt(s, i));
    // scan has made sure that the file reaches the record area, so this cannot go below zero; it
    // is 0 to 31.
    v.strayBytes = catalogue.size() - kCatalogueRecordsAt - s.records * kCatalogueRecordSize;
    return v;
}

Bytes makeCatalogue(std::span<const CatalogueRecord> records)
{
    ByteWriter w;
    w.zeros(kCatalogueHeaderSize);
    // The count is cut to 16 bits, so it is true only for up to 65535 records.
    w.le16(static_cast<std::uint16_t>(records.size()));
    for (const CatalogueRecord& r : records) w.bytes(r.encode());
    return w.take();
}

}  // namespace karsel::fontinst
