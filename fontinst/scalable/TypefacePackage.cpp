// The typeface package reader: disks, table of typefaces, and the disk-by-disk file copy.
#include "fontinst/scalable/TypefacePackage.h"

#include <algorithm>
#include <array>
#include <optional>

#include "fontinst/scalable/ScalInstText.h"
#include "fontinst/scalable/TfpConfig.h"
#include "fontinst/shared/CatalogueFile.h"
#include "fontinst/shared/DosText.h"
#include "fontinst/shared/TypefaceDesc.h"
#include "platform/Dos.h"
#include "platform/Staged.h"

namespace karsel::scalable {
namespace {

using fontinst::isPlainFileName;
using fontinst::readWholeFile;

// Package files are copied in blocks as large as a DOS handle's own buffers, so that each block
// goes to the host in one transfer instead of being gathered in the handles' read-ahead and
// write buffers first.
constexpr std::size_t kCopyBlock = 64 * 1024;
constexpr int kMaxDisk = 255;

bool exists(std::string_view name) { return dos::getAttributes(name).ok(); }

// The drive letter of a DOS name, or the current drive.
char driveOf(std::string_view name)
{
    if (name.size() >= 2 && name[1] == ':') return fontinst::upperCase(name.substr(0, 1))[0];
    return dos::currentDrive();
}

// Text-mode copy of one block: reading stops at Ctrl-Z, and a line feed that has no carriage
// return before it is written as CR LF (what a text-mode read and write do together).
struct TextCopy {
    bool ended = false;
    Byte last = 0;
    void convert(std::span<const Byte> in, Bytes& out)
    {
        out.clear();
        for (const Byte b : in) {
            if (ended || b == fontinst::kCtrlZ) {
                ended = true;
                break;
            }
            if (b == '\n' && last != '\r') out.push_back('\r');
            out.push_back(b);
            last = b;
        }
    }
};

// Copies the source's length bytes (its length when the copy began: nobody may write it
// meanwhile) in blocks and stops there, without asking for more; a read that comes up short
// is followed by the next, and a source that ends sooner ends the copy. 0, 12 (read), 18
// (write). written: the bytes written to the target.
int copyBlocks(dos::Handle from, dos::Handle to, bool text, std::uint64_t length, CopyBuffers& buffers,
               std::uint64_t& written)
{
    const std::span<Byte> block = buffers.block.room(kCopyBlock);
    TextCopy conv;
    for (std::uint64_t done = 0; done < length && !conv.ended;) {
        const auto r = dos::read(from, block);
        if (!r.ok()) return kCannotReadSource;
        if (r.value == 0) return kOk;
        done += r.value;
        std::span<const Byte> out = block.first(r.value);
        if (text) {
            conv.convert(out, buffers.text);
            out = buffers.text;
        }
        if (!out.empty() && dos::writeFully(to, out) != dos::err::none) return kCannotWrite;
        written += out.size();
    }
    return kOk;
}

}  // namespace

void TypefacePackage::setSource(std::string_view source, bool drive)
{
    prefix_ = std::string(source);
    if (drive) prefix_ += ":\\";
    else if (!prefix_.empty() && prefix_.back() != '\\' && prefix_.back() != ':') prefix_ += '\\';
}

std::string TypefacePackage::sourceName(std::string_view file) const { return prefix_ + std::string(file); }

std::string TypefacePackage::locationName(std::string_view file) const
{
    return fontinst::joinName(location_, file);
}

int TypefacePackage::identify(int disk, std::optional<TfpConfig>& inDrive) const
{
    if (!inDrive) {
        const auto cfg = readWholeFile(sourceName("tfp.cfg"));
        if (cfg.error) return exists(sourceName("label.dat")) ? kOldPackage : kNotPackageDisk;
        inDrive = readTfpConfig(cfg.bytes);
    }
    if (inDrive->serves(disk)) return kOk;
    return disk == 1 ? kNotDiskOne : kWrongDisk;
}

int TypefacePackage::identifyDisk(int disk) const
{
    std::optional<TfpConfig> fresh;
    return identify(disk, fresh);
}

int TypefacePackage::readTable(const TfpConfig& table)
{
    entries_.clear();
    highestDisk_ = 0;
    if (table.faces.empty() || table.faces.front().tdfDisk == 0) return kCannotReadSource;
    for (const TfpTypeface& f : table.faces) {
        // The names become file names in the package and in the location: plain names only.
        if (!isPlainFileName(f.tdfName) || !isPlainFileName(f.skfName)) return kCannotOpenSource;
        if (f.tdfDisk < 1 || f.tdfDisk > kMaxDisk || f.skfDisk < 1 || f.skfDisk > kMaxDisk) return kCannotReadSource;
        TypefaceEntry e;
        e.tdfName = f.tdfName;
        e.tdfDisk = f.tdfDisk;
        e.skfName = f.skfName;
        e.skfDisk = f.skfDisk;
        highestDisk_ = std::max({highestDisk_, f.tdfDisk, f.skfDisk});
        entries_.push_back(std::move(e));
    }
    return kOk;
}

int TypefacePackage::readDescription(TypefaceEntry& e) const
{
    const auto tdf = readWholeFile(sourceName(e.tdfName));
    if (tdf.error) return kCannotOpenSource;
    e.faceName = fontinst::descriptionValue(tdf.bytes, "menulabel", 45);
    e.image = fontinst::descriptionValue(tdf.bytes, "image", 16);
    e.useFor = fontinst::descriptionValue(tdf.bytes, "usage", 32);
    e.compatible = fontinst::descriptionValue(tdf.bytes, "compatible", 32);
    return kOk;
}

int TypefacePackage::open(const DiskRequest& request)
{
    opened_ = false;
    // tfp.cfg of the disk in the drive is read once, and again only after the user was asked
    // for another disk: a package of many typefaces is opened in time linear in its entries.
    std::optional<TfpConfig> inDrive;
    if (const int s = identify(1, inDrive)) return s;
    if (const int s = readTable(*inDrive)) return s;
    for (TypefaceEntry& e : entries_) {
        bool again = false;
        while (const int s = identify(e.tdfDisk, inDrive)) {
            if (!request || !request(e.tdfDisk, again)) return s;
            again = true;
            inDrive.reset();
        }
        if (const int s = readDescription(e)) return s;
    }
    opened_ = true;
    return kOk;
}

int TypefacePackage::select(std::size_t index)
{
    if (!opened_) return kNotRead;
    if (index >= entries_.size()) return kNoSuchTypeface;
    entries_[index].status = kSelected;
    return kOk;
}

bool TypefacePackage::diskNeeded(int disk) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const TypefaceEntry& e) { return e.tdfDisk == disk || e.skfDisk == disk; });
}

int TypefacePackage::copyFile(const TypefaceEntry& e, bool sourceFont, bool overwriteConfirmed, DriveRoom& room)
{
    const std::string& file = sourceFont ? e.skfName : e.tdfName;
    const auto in = dos::open(sourceName(file), dos::access::read | dos::access::denyWrite);
    if (!in.ok()) return kCannotOpenSource;
    fontinst::ScopedHandle source(in.value);
    if (!overwriteConfirmed) return kAlreadyInstalled;
    const auto length = dos::seek(source.get(), 0, dos::SeekFrom::end);
    if (!length.ok() || !dos::seek(source.get(), 0, dos::SeekFrom::start).ok()) return kCannotReadSource;
    const std::string targetName = locationName(file);
    // The copy is staged: after a failure an installed file of the name is as it was. A package
    // read from the host directory itself has nothing to copy onto itself: that is refused.
    auto out = dos::sameHostFile(sourceName(file), targetName) ? dos::Result<dos::StagedOutput>{{}, dos::err::accessDenied}
                                                              : dos::stageOutput(targetName);
    if (!out.ok()) return kCannotWrite;
    fontinst::ScopedHandle target(out.value.handle());
    std::uint64_t written = 0;
    int s = kNoSpace;
    if (room.enoughFor(driveOf(location_), length.value))
        s = copyBlocks(source.get(), target.get(), !sourceFont, length.value, buffers_, written);
    if (target.close() && s == kOk) s = kCannotClose;
    if (source.close() && s == kOk) s = kCannotClose;
    // The copies are working files, removed again once the typeface is subset: they are not
    // written through to the disk, only put in place whole.
    if (s == kOk && out.value.commit(dos::StagedOutput::Sync::none)) s = kCannotClose;
    if (s == kOk) {
        room.take(written);
        return kOk;
    }
    // The description copied before the font goes with it.
    if (sourceFont) (void)dos::remove(locationName(e.tdfName));
    return s;
}

bool TypefacePackage::DriveRoom::enoughFor(char drive, std::uint64_t length)
{
    if (!free) {
        const auto space = dos::diskSpace(drive);
        if (!space.ok()) return false;
        free = space.value.freeBytes();
    }
    return *free > length;
}

void TypefacePackage::DriveRoom::take(std::uint64_t bytes)
{
    if (free) *free -= std::min(*free, bytes);
}

int TypefacePackage::copyDisk(int disk, bool overwriteConfirmed)
{
    if (const int s = identifyDisk(disk)) return s;
    DriveRoom room;
    for (const TypefaceEntry& e : entries_) {
        if ((e.status != kSelected && e.status != kPending) || e.typefaceError) continue;
        if (e.tdfDisk == disk)
            if (const int s = copyFile(e, false, overwriteConfirmed, room)) return s;
        if (e.skfDisk == disk)
            if (const int s = copyFile(e, true, overwriteConfirmed, room)) return s;
    }
    return kOk;
}

}  // namespace karsel::scalable
