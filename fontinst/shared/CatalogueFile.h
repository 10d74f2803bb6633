// The installers' file work on the catalogue and the list files: whole-file reads, and every
// rewrite done as a staged output (platform/Staged.h): written in full beside the old file and
// put in its place in one step, so the old file stays as it was after any failure.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "base/InputBytes.h"
#include "fontinst/shared/FontCatalogue.h"
#include "fontinst/shared/InstallerList.h"
#include "platform/Dos.h"

namespace karsel::fontinst {

// An open DOS handle that is closed when it goes out of scope, unless close() was called
// (whose result matters for a file that was written).
class ScopedHandle {
public:
    explicit ScopedHandle(dos::Handle h) : h_(h) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle()
    {
        if (open_) (void)dos::close(h_);
    }
    [[nodiscard]] dos::Handle get() const { return h_; }
    [[nodiscard]] dos::Error close()
    {
        open_ = false;
        return dos::close(h_);
    }

private:
    dos::Handle h_;
    bool open_ = true;
};

// The largest file that is read whole.
inline constexpr std::size_t kWholeFileMax = std::size_t{16} << 20;

struct FileBytes {
    dos::Error error = dos::err::none;  // of the open or a read
    Bytes bytes;
};
// The whole file; files larger than maxSize are not read (error 8, not enough memory).
[[nodiscard]] FileBytes readWholeFile(std::string_view dosName, std::size_t maxSize = kWholeFileMax);

// Memory that a step fills file after file (the source font of each typeface, the blocks of
// the package copies). It is kept from one file to the next and handed out without being
// cleared, since a read fills it at once: a run of many typefaces neither zero-fills its
// buffers nor gives them back to the system and faults them in again for every typeface.
class FileBuffer {
public:
    // Room for n bytes, their content left as it is; valid until the buffer is used again.
    [[nodiscard]] std::span<Byte> room(std::size_t n);
    // Reads the whole file into the buffer, as readWholeFile does (same errors). bytes() then
    // holds it until the buffer is used again.
    [[nodiscard]] dos::Error readWhole(std::string_view dosName, std::size_t maxSize = kWholeFileMax);
    [[nodiscard]] std::span<const Byte> bytes() const { return bytes_.view(); }

private:
    InputBytes bytes_;
};

// The name `name` in the folder of dosPath (after its last `\`, `/` or drive colon).
[[nodiscard]] std::string siblingName(std::string_view dosPath, std::string_view name);
// Folder and name joined with one `\`.
[[nodiscard]] std::string joinName(std::string_view folder, std::string_view name);

enum class InsertRule { scalable, outline };

// Adds rec to the catalogue at catalogue through a staged new catalogue: ok also when an
// identical (equal) record was there, which leaves the file untouched. cannotCreateTemp when
// the new catalogue cannot be staged.
[[nodiscard]] CatalogueStatus updateCatalogue(std::string_view catalogue, const CatalogueRecord& rec,
                                              InsertRule rule);
// Adds the records one after the other, each to the catalogue as the one before left it, and
// writes the result once: the catalogue is the old one or the one with every record added.
[[nodiscard]] CatalogueStatus updateCatalogue(std::string_view catalogue, std::span<const CatalogueRecord> records,
                                              InsertRule rule);

// Appends one line to a list file (see appendListText); false when the file cannot be read or
// the new file cannot be written (the old file then stays as it was).
[[nodiscard]] bool appendListFile(std::string_view listFile, std::string_view line, ListTrailer trailer);

}  // namespace karsel::fontinst
