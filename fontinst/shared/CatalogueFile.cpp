// Whole-file reads and one-step rewrites of the catalogue and the list files.
#include "fontinst/shared/CatalogueFile.h"

#include "platform/Replace.h"

namespace karsel::fontinst {
namespace {

dos::Error readAll(dos::Handle h, std::size_t maxSize, Bytes& out)
{
    const auto end = dos::seek(h, 0, dos::SeekFrom::end);
    if (!end.ok()) return end.error;
    if (end.value > maxSize) return 8;  // not enough memory
    if (const auto start = dos::seek(h, 0, dos::SeekFrom::start); !start.ok()) return start.error;
    out.resize(end.value);
    const auto got = dos::readFully(h, out);
    if (!got.ok()) return got.error;
    out.resize(got.value);
    return dos::err::none;
}

// The steps of a rewrite after the temporary file exists: the two parts written, committed,
// closed, then renamed over the target. Removes the temporary file on any failure and says
// which part failed (first = 1, the rest = 2).
struct RewriteOutcome {
    dos::Error error = dos::err::none;
    int failedPart = 0;
};

RewriteOutcome finishRewrite(ScopedHandle& temp, std::string_view tempName, std::string_view target,
                             std::span<const Byte> first, std::span<const Byte> rest)
{
    RewriteOutcome o;
    if ((o.error = dos::writeFully(temp.get(), first))) o.failedPart = 1;
    else if ((o.error = dos::writeFully(temp.get(), rest))) o.failedPart = 2;
    else if ((o.error = dos::commit(temp.get()))) o.failedPart = 2;
    const dos::Error closed = temp.close();
    if (!o.error && closed) o = {closed, 2};
    if (!o.error && (o.error = dos::replaceFile(tempName, target))) o.failedPart = 2;
    if (o.error) (void)dos::remove(tempName);
    return o;
}

}  // namespace

FileBytes readWholeFile(std::string_view dosName, std::size_t maxSize)
{
    FileBytes f;
    const auto h = dos::open(dosName, dos::access::read | dos::access::denyWrite);
    if (!h.ok()) {
        f.error = h.error;
        return f;
    }
    ScopedHandle file(h.value);
    f.error = readAll(file.get(), maxSize, f.bytes);
    return f;
}

dos::Error rewriteFile(std::string_view target, std::string_view temp, std::span<const Byte> bytes)
{
    const auto h = dos::create(temp);
    if (!h.ok()) return h.error;
    ScopedHandle file(h.value);
    return finishRewrite(file, temp, target, bytes, {}).error;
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

CatalogueStatus updateCatalogue(std::string_view catalogue, std::string_view temp, const CatalogueRecord& rec,
                                InsertRule rule)
{
    const auto in = dos::open(catalogue, dos::access::read | dos::access::denyWrite);
    if (!in.ok()) return CatalogueStatus::cannotOpen;
    ScopedHandle source(in.value);
    const auto out = dos::create(temp);
    if (!out.ok()) return CatalogueStatus::cannotCreateTemp;
    ScopedHandle target(out.value);
    auto fail = [&](CatalogueStatus s) {
        (void)target.close();
        (void)dos::remove(temp);
        return s;
    };
    Bytes old;
    if (const dos::Error e = readAll(source.get(), kCatalogueMaxSize, old))
        return fail(e == 8 ? CatalogueStatus::noMemory : CatalogueStatus::cannotRead);
    const CatalogueEdit edit =
        rule == InsertRule::scalable ? insertScalableRecord(old, rec) : insertOutlineRecord(old, rec);
    if (edit.status != CatalogueStatus::ok) return fail(edit.status);
    if (!edit.added) return fail(CatalogueStatus::ok);
    (void)source.close();  // the catalogue must be closed before it is replaced
    const std::span<const Byte> all(edit.file);
    const RewriteOutcome o =
        finishRewrite(target, temp, catalogue, all.first(kCatalogueRecordsAt), all.subspan(kCatalogueRecordsAt));
    if (!o.error) return CatalogueStatus::ok;
    return o.failedPart == 1 ? CatalogueStatus::cannotWriteHeader : CatalogueStatus::cannotUpdate;
}

bool appendListFile(std::string_view listFile, std::string_view line, ListTrailer trailer)
{
    const FileBytes old = readWholeFile(listFile);
    if (old.error) return false;
    const Bytes now = appendListText(old.bytes, line, trailer);
    return rewriteFile(listFile, siblingName(listFile, kListTempName), now) == dos::err::none;
}

}  // namespace karsel::fontinst
