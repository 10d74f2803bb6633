// Reading a typeface package from its numbered disks: disk identification, the typeface table
// from tfp.cfg and the description files, and the copy of the selected typefaces' files into
// the installation location, disk by disk. File work goes through the DOS layer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fontinst/scalable/TfpConfig.h"
#include "fontinst/shared/CatalogueFile.h"
#include "fontinst/shared/FontCatalogue.h"

namespace karsel::scalable {

inline constexpr int kSelected = 1;
inline constexpr int kPending = -999;  // selected but not yet registered, or failed

struct TypefaceEntry {
    std::string faceName;    // menulabel, 45 characters
    std::string image;       // 16
    std::string useFor;      // usage, 32
    std::string compatible;  // 32
    std::string tdfName;
    int tdfDisk = 0;
    std::string skfName;
    int skfDisk = 0;
    int status = 0;         // 0 not selected, kSelected, kPending
    int typefaceError = 0;  // set when the typeface failed
    fontinst::CatalogueRecord record;
    std::string subsetName;  // the subset font's file name with extension, once known
};

// The memory of the package copies: the block read and written, and a text file's block with
// its line ends made CR LF.
struct CopyBuffers {
    fontinst::FileBuffer block;
    Bytes text;
};

class TypefacePackage {
public:
    // Asked while the package is opened when a description file lies on a disk that is not in
    // the drive: again is false the first time. Returns false to stop (batch mode, no input).
    using DiskRequest = std::function<bool(int disk, bool again)>;

    // source: the package's drive ("A:" form not needed: "A") when drive is true, else a
    // directory (a `\` is added unless it ends in `\` or `:`).
    void setSource(std::string_view source, bool drive);
    void setLocation(std::string_view location) { location_ = std::string(location); }
    [[nodiscard]] const std::string& location() const { return location_; }

    // 0, or status 3 to 6.
    [[nodiscard]] int identifyDisk(int disk) const;
    // Identifies disk 1, reads tfp.cfg and every description file: 0, 3 to 6 (a disk), 11 (a
    // description file that cannot be opened, or a file name in tfp.cfg that is not a plain
    // file name), 12 (no typeface, or a disk number outside 1 to 255).
    [[nodiscard]] int open(const DiskRequest& request);

    [[nodiscard]] std::vector<TypefaceEntry>& entries() { return entries_; }
    [[nodiscard]] const std::vector<TypefaceEntry>& entries() const { return entries_; }
    [[nodiscard]] int highestDisk() const { return highestDisk_; }
    // 0, or 10 when index is beyond the table (9 before the package was opened).
    [[nodiscard]] int select(std::size_t index);
    // Whether any typeface of the package has a file on this disk.
    [[nodiscard]] bool diskNeeded(int disk) const;

    // Copies the files on disk n of every typeface with status kSelected or kPending into the
    // location: 0, 3 to 6, 7 (no room on the location's drive), 11, 12, 13, 18, or 16 when
    // overwriting was not confirmed (before any file is written).
    [[nodiscard]] int copyDisk(int disk, bool overwriteConfirmed);

    // The DOS name of a package file, and of a file in the location.
    [[nodiscard]] std::string sourceName(std::string_view file) const;
    [[nodiscard]] std::string locationName(std::string_view file) const;

private:
    // Identifies disk n from the parsed tfp.cfg of the disk in the drive, reading it first when
    // inDrive is empty (it stays empty when the file cannot be read).
    [[nodiscard]] int identify(int disk, std::optional<TfpConfig>& inDrive) const;
    [[nodiscard]] int readTable(const TfpConfig& table);
    [[nodiscard]] int readDescription(TypefaceEntry& e) const;
    // The free space of the location's drive while one disk is copied: asked of DOS at the first
    // file, then lowered by the bytes of every file copied since, which stay on that drive.
    struct DriveRoom {
        std::optional<std::uint64_t> free;
        // True when the drive has more room than length (false when it cannot be asked).
        [[nodiscard]] bool enoughFor(char drive, std::uint64_t length);
        void take(std::uint64_t bytes);
    };
    [[nodiscard]] int copyFile(const TypefaceEntry& e, bool sourceFont, bool overwriteConfirmed, DriveRoom& room);

    CopyBuffers buffers_;  // kept from one copied file to the next
    std::string prefix_;  // "A:\" or "dir\"
    std::string location_;
    std::vector<TypefaceEntry> entries_;
    int highestDisk_ = 0;
    bool opened_ = false;
};

}  // namespace karsel::scalable
