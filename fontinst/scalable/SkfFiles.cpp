// Subsetting and header completion on DOS files.
#include "fontinst/scalable/SkfFiles.h"

#include "fontinst/scalable/SkfHeader.h"
#include "fontinst/shared/CharSetFile.h"
#include "platform/Dos.h"
#include "platform/Staged.h"

namespace karsel::scalable {

namespace {

// Largest font the 3-byte offsets can describe.
constexpr std::uint32_t kLargestFont = 0xFFFFFF;

// Reads from the current position until `out` is full or the file ends; the bytes read (a read
// error ends it early, which the callers see as a short file).
std::size_t readFully(dos::Handle h, std::span<Byte> out) { return dos::readFully(h, out).value; }

bool writeFully(dos::Handle h, std::span<const Byte> bytes) { return dos::writeFully(h, bytes) == dos::err::none; }

// The whole file, or nothing when it cannot be opened; `complete` is false after a short read.
bool readWholeFile(std::string_view name, Bytes& out, bool& complete)
{
    const auto opened = dos::open(name, dos::access::read);
    if (!opened.ok())
        return false;
    const auto size = dos::seek(opened.value, 0, dos::SeekFrom::end);
    complete =
        size.ok() && size.value <= kLargestFont && dos::seek(opened.value, 0, dos::SeekFrom::start).ok();
    if (complete) {
        out.assign(size.value, 0);
        complete = readFully(opened.value, out) == out.size();
    }
    (void)dos::close(opened.value);
    return true;
}

FontDate todayDate()
{
    const dos::Date d = dos::today();
    return FontDate{d.day, d.month, d.year};
}

int subsetSteps(std::string_view sourceName, std::string_view subsetName, std::string_view charSetName,
                const SubsetOptions& options)
{
    if (options.sourcePlatform != 1 || options.subsetPlatform != 1)
        return kSubsetBadPlatform;
    Bytes source;
    bool complete = false;
    if (!readWholeFile(sourceName, source, complete))
        return kSubsetSourceOpen;
    if (!complete)
        return kSubsetSourceBad;
    Bytes setFile;
    if (!readWholeFile(charSetName, setFile, complete) || !complete)
        return kSubsetCharSetBad;
    const fontinst::CharSetResult set = fontinst::readCharSetFile(setFile);
    if (set.status != fontinst::CharSetStatus::ok)
        return kSubsetCharSetBad;
    // The subset font is staged: after any failure an old font of the name is as it was.
    auto created = dos::stageOutput(subsetName);
    if (!created.ok())
        return kSubsetWriteFailed;
    const SubsetOutcome outcome = subsetFont(source, set.set, options, todayDate());
    if (outcome.result != kSubsetOk)
        return outcome.result;
    const bool written = writeFully(created.value.handle(), outcome.font);
    const bool closed = dos::close(created.value.handle()) == dos::err::none;
    return written && closed && created.value.commit() == dos::err::none ? kSubsetOk : kSubsetWriteFailed;
}

} // namespace

int subsetFontFile(std::string_view sourceName, std::string_view subsetName, std::string_view charSetName,
                   const SubsetOptions& options)
{
    return subsetSteps(sourceName, subsetName, charSetName, options);
}

int completeHeaderFile(std::string_view subsetName)
{
    const auto opened = dos::open(subsetName, dos::access::readWrite);
    if (!opened.ok())
        return kHeaderOpenFailed;
    const dos::Handle h = opened.value;
    auto finish = [h](int result) {
        const bool closed = dos::close(h) == dos::err::none;
        return result == kHeaderDone && !closed ? kHeaderWriteFailed : result;
    };
    Byte start[16];
    if (readFully(h, start) != sizeof start)
        return finish(kHeaderReadStartFailed);
    const std::uint32_t fontSize = loadBE32(start + kFontSizeAt);
    if (fontSize > kLargestFont)
        return finish(kHeaderNoMemory);
    if (fontSize < sizeof start)
        return finish(kHeaderBadFont);
    Bytes font(fontSize, 0);
    std::copy(std::begin(start), std::end(start), font.begin());
    if (readFully(h, std::span<Byte>(font).subspan(sizeof start)) != fontSize - sizeof start)
        return finish(kHeaderReadFailed);
    // The whole font is in memory, so every character record is read from it: the character
    // buffer that a partly held font needs is never taken.
    if (completeHeader(font))
        return finish(kHeaderBadFont);
    // Bytes after the font's own size stay after it, as a rewrite in place would leave them.
    Byte rest[4096];
    for (std::size_t got; (got = readFully(h, rest)) > 0;)
        font.insert(font.end(), rest, rest + got);
    const int read = finish(kHeaderDone);
    if (read != kHeaderDone)
        return read;
    // The completed font replaces the old one whole (staged), never in place.
    return dos::writeStaged(subsetName, font) == dos::err::none ? kHeaderDone : kHeaderWriteFailed;
}

} // namespace karsel::scalable
