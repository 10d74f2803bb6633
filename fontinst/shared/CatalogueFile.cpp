// Whole-file reads and staged rewrites of the catalogue and the list files.
#include "fontinst/shared/CatalogueFile.h"

#include "platform/Staged.h"

namespace karsel::fontinst {
namespace {

// Reads the whole open file into the span that room(length) gives; got: the bytes read.
template <class Room>
dos::Error readAll(dos::Handle h, std::size_t maxSize, Room room, std::size_t& got)
{
    got = 0;
    const auto end = dos::seek(h, 0, dos::SeekFrom::end);
    if (!end.ok()) return end.error;
    if (end.value > maxSize) return 8;  // not enough memory
    if (const auto start = dos::seek(h, 0, dos::SeekFrom::start); !start.ok()) return start.error;
    const auto read = dos::readFully(h, room(end.value));
    got = read.value;
    return read.error;
}

dos::Error readAll(dos::Handle h, std::size_t maxSize, Bytes& out)
{
    std::size_t got = 0;
    const dos::Error e = readAll(
        h, maxSize,
        [&out](std::size_t n) {
            out.resize(n);
            return std::span<Byte>(out);
        },
        got);
    out.resize(e ? 0 : got);
    return e;
}

// Opens a file for a whole read, as the installers read their inputs: others may read it too,
// nobody may write it meanwhile.
dos::Result<dos::Handle> openForRead(std::string_view dosName)
{
    return dos::open(dosName, dos::access::read | dos::access::denyWrite);
}

// The steps of a rewrite after the staged file exists: the two parts written, then committed in
// the target's place. The staged file is gone after any failure; the outcome says which part
// failed (first = 1, the rest = 2).
struct RewriteOutcome {
    dos::Error error = dos::err::none;
    int failedPart = 0;
};

RewriteOutcome finishRewrite(dos::StagedOutput& out, std::span<const Byte> first, std::span<const Byte> rest)
{
    RewriteOutcome o;
    if ((o.error = dos::writeFully(out.handle(), first))) o.failedPart = 1;
    else if ((o.error = dos::writeFully(out.handle(), rest))) o.failedPart = 2;
    else if ((o.error = out.commit())) o.failedPart = 2;
    return o;
}

}  // namespace

FileBytes readWholeFile(std::string_view dosName, std::size_t maxSize)
{
    FileBytes f;
    const auto h = openForRead(dosName);
    if (!h.ok()) {
        f.error = h.error;
        return f;
    }
    ScopedHandle file(h.value);
    f.error = readAll(file.get(), maxSize, f.bytes);
    return f;
}

std::span<Byte> FileBuffer::room(std::size_t n) { return bytes_.room(n); }

dos::Error FileBuffer::readWhole(std::string_view dosName, std::size_t maxSize)
{
    bytes_.resize(0);
    const auto h = openForRead(dosName);
    if (!h.ok()) return h.error;
    ScopedHandle file(h.value);
    std::size_t got = 0;
    const dos::Error e = readAll(file.get(), maxSize, [this](std::size_t n) { return room(n); }, got);
    bytes_.resize(e ? 0 : got);
    return e;
}

std::string siblingName(std::string_view dosPath, std::string_view name)
{
    const std::size_t cut = dosPath.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? std::string_view() : dosPath.substr(0, cut + 1)) +
           std::string(name);
}

std::string joinName(std::string_view folder, std::string_view name)
{
    std::string s(folder);
    if (!s.empty() && s.back() != '\\' && s.back() != '/' && s.back() != ':') s += '\\';
    return s + std::string(name);
}

CatalogueStatus updateCatalogue(std::string_view catalogue, const CatalogueRecord& rec, InsertRule rule)
{
    return updateCatalogue(catalogue, std::span<const CatalogueRecord>(&rec, 1), rule);
}

CatalogueStatus updateCatalogue(std::string_view catalogue, std::span<const CatalogueRecord> records, InsertRule rule)
{
    const auto in = openForRead(catalogue);
    if (!in.ok()) return CatalogueStatus::cannotOpen;
    ScopedHandle source(in.value);
    auto out = dos::stageOutput(catalogue);
    if (!out.ok()) {
        // A read-only catalogue is refused where its replacement would be, as the rename of a
        // finished temporary file over it was.
        const auto a = dos::getAttributes(catalogue);
        const bool readOnly = a.ok() && (a.value & dos::attr::readOnly);
        return readOnly ? CatalogueStatus::cannotUpdate : CatalogueStatus::cannotCreateTemp;
    }
    Bytes old;
    if (const dos::Error e = readAll(source.get(), kCatalogueMaxSize, old))
        return e == 8 ? CatalogueStatus::noMemory : CatalogueStatus::cannotRead;
    bool added = false;
    for (const CatalogueRecord& rec : records) {
        CatalogueEdit edit =
            rule == InsertRule::scalable ? insertScalableRecord(old, rec) : insertOutlineRecord(old, rec);
        if (edit.status != CatalogueStatus::ok) return edit.status;
        if (!edit.added) continue;
        old = std::move(edit.file);
        added = true;
    }
    if (!added) return CatalogueStatus::ok;  // the staged file goes with `out`
    (void)source.close();  // the catalogue must be closed before it is replaced
    const std::span<const Byte> all(old);
    const RewriteOutcome o = finishRewrite(out.value, all.first(kCatalogueRecordsAt), all.subspan(kCatalogueRecordsAt));
    if (!o.error) return CatalogueStatus::ok;
    return o.failedPart == 1 ? CatalogueStatus::cannotWriteHeader : CatalogueStatus::cannotUpdate;
}

bool appendListFile(std::string_view listFile, std::string_view line, ListTrailer trailer)
{
    const FileBytes old = readWholeFile(listFile);
    if (old.error) return false;
    const Bytes now = appendListText(old.bytes, line, trailer);
    return dos::writeStaged(listFile, now) == dos::err::none;
}

}  // namespace karsel::fontinst
