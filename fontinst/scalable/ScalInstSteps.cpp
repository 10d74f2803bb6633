// Pre-checks, registration, subsetting, header completion and catalogue insertion.
#include "fontinst/scalable/ScalInstSteps.h"

#include "platform/Staged.h"

#include "fontinst/scalable/SkfHeader.h"
#include "fontinst/scalable/SkfSubset.h"
#include "fontinst/shared/CatalogueFile.h"
#include "fontinst/shared/CharSetFile.h"
#include "fontinst/shared/DosText.h"
#include "fontinst/shared/FileStem.h"
#include "fontinst/shared/InstallerList.h"
#include "fontinst/shared/TypefaceDesc.h"
#include "platform/Dos.h"

#include <optional>
#include <unordered_map>

namespace karsel::scalable {
namespace {

using namespace fontinst;

bool exists(std::string_view name) { return dos::getAttributes(name).ok(); }

// The bytes the subsetter reads first; a source font must have them.
constexpr std::size_t kSourceReadBytes = 1024;

// Typeface errors of the subset results 0 to -7.
int subsetError(int result)
{
    switch (result) {
    case kSubsetCharMissing: return 7;
    case kSubsetSourceOpen: return 8;
    case kSubsetCharSetBad: return 9;
    case kSubsetWriteFailed: return 10;
    case kSubsetSourceBad: return 11;
    case kSubsetNoMemory: return 12;
    case kSubsetBadPlatform: return 13;
    default: return 14;
    }
}

}  // namespace

void InstallSteps::fail(TypefaceEntry& e, int typefaceError)
{
    e.status = kPending;
    e.typefaceError = typefaceError;
}

void InstallSteps::removeCopies(const TypefaceEntry& e)
{
    (void)dos::remove(pkg_.locationName(e.skfName));
    (void)dos::remove(pkg_.locationName(e.tdfName));
}

int InstallSteps::preCheck(bool international)
{
    international_ = international;
    if (!exists(pkg_.locationName("FONTS.FNX"))) return 1;
    if (!exists(charSetFile())) return international ? 3 : 2;
    const std::string list = pkg_.locationName("SCALINST.DAT");
    if (!exists(list)) return 4;
    const FileBytes listed = readWholeFile(list);
    if (listed.error) return 5;
    const auto lines = readListFile(listed.bytes);
    // The first line of each key, as a lookup from the top of the list finds it.
    std::unordered_map<std::string, std::size_t> byKey;
    for (std::size_t i = 0; i < lines.size(); ++i) byKey.try_emplace(lines[i].sourceFont, i);
    for (TypefaceEntry& e : pkg_.entries()) {
        if (!e.status) continue;
        const auto found = byKey.find(upperCase(e.skfName));
        if (found == byKey.end()) {
            e.status = kPending;
            continue;
        }
        const ListLine& line = lines[found->second];
        e.record = scalableRecord(line);
        e.subsetName = subsetFontName(line.stem, international_);
        // The stem comes from a file and becomes a file name: a listed stem that is not a plain
        // name fails the typeface.
        if (!isPlainFileName(e.subsetName)) fail(e, 2);
    }
    return 0;
}

int InstallSteps::registerOne(TypefaceEntry& e, Registration& list)
{
    const FileBytes tdf = readWholeFile(pkg_.locationName(e.tdfName));
    if (tdf.error) {
        fail(e, 1);
        return 0;
    }
    const ScalableTypeface face = readScalableTypeface(tdf.bytes);
    StemAsker asker;
    asker.ask = [this](std::string_view q) { return ui_.ask(q); };
    asker.say = [this](std::string_view l) { ui_.say(l); };
    // The probe stages a file of the name and throws it away: it never empties someone's file
    // and never follows a link planted under the name.
    asker.canCreate = [](std::string_view stem) {
        if (exists(stem)) return false;
        auto probe = dos::stageOutput(stem);
        return probe.ok();
    };
    const auto stem =
        face.complete ? chooseScalableStem(face.shortFace, face.fontForm, list.stems, asker) : std::nullopt;
    const ListLine line{upperCase(e.skfName), slantLetter(face.italic), weightLetter(face.weight),
                        serifLetter(face.serif), face.fontName, face.shortFace, list.nextNumber,
                        stem.value_or("")};
    const auto text = stem ? formatListLine(line) : std::nullopt;
    if (!text) {
        fail(e, 2);
        return 0;
    }
    appendListLine(list.text, *text, ListTrailer::space);
    list.lines.push_back(line);
    list.stems.add(*stem);
    // The new line holds the highest number now.
    list.nextNumber = nextScalableFontNumber(std::span<const ListLine>(&list.lines.back(), 1));
    e.record = scalableRecord(line);
    e.subsetName = subsetFontName(*stem, international_);
    e.status = kSelected;
    return 0;
}

int InstallSteps::registerPending()
{
    // The list is read once and every new line is appended in memory, then the list is written
    // once: each typeface still sees the lines of those registered before it, and a package of
    // many typefaces is registered in linear time.
    const std::string file = pkg_.locationName("SCALINST.DAT");
    FileBytes listed;
    bool read = false, appended = false;
    std::optional<Registration> list;
    for (TypefaceEntry& e : pkg_.entries()) {
        if (e.status != kPending || e.typefaceError) continue;
        if (!read) {
            read = true;
            listed = readWholeFile(file);
            if (listed.error) return 6;
            const auto lines = readListFile(listed.bytes);
            list.emplace(Registration{std::move(listed.bytes), lines, ScalableStems(lines), nextScalableFontNumber(lines)});
        }
        if (const int runError = registerOne(e, *list)) return runError;
        if (e.typefaceError) removeCopies(e);
        else appended = true;
    }
    if (appended && dos::writeStaged(file, list->text)) return 6;
    return 0;
}

int InstallSteps::subsetOne(const TypefaceEntry& e)
{
    const std::string source = pkg_.locationName(e.skfName);
    if (const dos::Error error = sourceFont_.readWhole(source))
        return error == dos::err::fileNotFound || error == dos::err::pathNotFound ? 4 : 5;
    const std::span<const Byte> font = sourceFont_.bytes();
    // The subsetter begins with the font's first 1024 bytes: a shorter file cannot be read.
    if (font.size() < kSourceReadBytes) return 5;
    // The character-set file is read once for all typefaces.
    if (!charSet_) {
        const FileBytes set = readWholeFile(charSetFile());
        charSet_ = readCharSetFile(set.bytes);
        if (set.error) charSet_->status = CharSetStatus::notCharSetFile;  // unreadable: no set
    }
    const CharSetResult& cs = *charSet_;
    if (cs.status != CharSetStatus::ok) return 9;
    SubsetOptions options;
    options.dropTracks = true;
    options.dropPairs = true;
    const dos::Date today = dos::today();
    const FontDate date{today.day, today.month, today.year};
    SubsetOutcome out = subsetFont(font, cs.set, options, date);
    if (out.result != kSubsetOk) return subsetError(out.result);
    // The header is completed before the font is written, so that a re-install replaces the
    // old font only with a finished one: any failure leaves the old font whole.
    if (completeHeader(out.font)) return 21;
    const std::string target = pkg_.locationName(e.subsetName);
    if (dos::writeStaged(target, out.font)) return 10;
    return 0;
}

int InstallSteps::subsetSelected()
{
    for (TypefaceEntry& e : pkg_.entries()) {
        if (e.status != kSelected) continue;
        const std::string target = pkg_.locationName(e.subsetName);
        ui_.say("Subsetting " + target);
        ui_.say("      from " + pkg_.locationName(e.skfName));
        ui_.say("Please wait...");
        // A failed typeface leaves the subset font folder as it was: no new font was written,
        // and the font of an earlier install (which the catalogue names) stays.
        if (const int err = subsetOne(e)) {
            fail(e, err);
        } else {
            ui_.say("Done.");
            ui_.say("");
        }
        removeCopies(e);
    }
    return 0;
}

int InstallSteps::addToCatalogue()
{
    // Every record goes in after the one before it, and the catalogue is written once.
    std::vector<CatalogueRecord> records;
    for (const TypefaceEntry& e : pkg_.entries())
        if (e.status == kSelected) records.push_back(e.record);
    if (records.empty()) return 0;
    const CatalogueStatus s = updateCatalogue(pkg_.locationName("FONTS.FNX"), records, InsertRule::scalable);
    return s == CatalogueStatus::ok ? 0 : static_cast<int>(s);
}

}  // namespace karsel::scalable
