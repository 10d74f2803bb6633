// The subset font maker: character tables, header, kerning, directory, and the translation of
// each character program through the decoder and the encoder.
#include "fontinst/outline/SubsetFont.h"

#include "fontinst/outline/CharProgram.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace karsel::outline {
namespace {

// Builds a subset font in memory from a loaded source font. Ids are first resolved to source
// directory indexes; then each character program is decoded item by item, scaled by the ratio of
// the two resolutions, and encoded again at the end of one shared output buffer. A reference to a
// character outside the set appends that character to the target directory while the main loop is
// walking it, so its turn comes later in the same loop. Zones and their function items wait in a
// pending block that is flushed before a move, a hierarchy value or the end. A failure code from
// one character ends the whole job.
constexpr std::size_t kOutlineBufferBytes = 128000;
constexpr std::size_t kBufferStep = 2000;
constexpr std::size_t kBufferRetryStep = 11000;
constexpr std::size_t kDirectorySlack = 50;
// Sizes charged against kPlaidWorkBytes for a zone and for a function item. They are bookkeeping
// only, since the data lives in vectors: 625 bare zones make exactly 10000 bytes and pass, one
// more overflows.
constexpr std::size_t kZoneWorkBytes = 16;
constexpr std::size_t kItemWorkBytes = 12;
constexpr int kDotEvery = 20;
constexpr long kItemBudget = 1000000; // items of one character: a bound against hostile data

// Failure codes of the maker besides the encoder's.
constexpr int kFailMemory = 3;
// Travels through the same int as the encoder's codes, so it must stay distinct from them.
constexpr int kFailBadRecord = 4;

struct Extent {
    long long min = 0;
    bool seen = false;
};

// Good for one run only, because the tables and the bounding box accumulate. It keeps references
// to its constructor arguments, which must outlive it.
class Maker {
  public:
    Maker(const OutlineFont& src, const SubsetRequest& req, ErrorLog& log, Bytes& out, std::size_t capacity,
          const std::function<void(std::string_view)>& console)
        : src_(src), req_(req), log_(log), out_(out), enc_(out, capacity), console_(console)
    {
        // A source resolution of 0 means no scaling and avoids a division by zero. Otherwise 1000
        // units from a 2000-unit source give 0.5.
        int fontRes = src.u16(hdr::kResolution);
        scale_ = fontRes == 0 ? 1.0 : static_cast<double>(req.resolution) / fontRes;
    }

    bool run(OutlineFont& target);

  private:
    long long sc(long long v) const { return scaleValue(v, scale_); }
    void buildTables();
    void header(OutlineFont& t);
    void kerning(OutlineFont& t);
    int translate(int s, std::size_t t, OutlineFont& target);
    int emptyCharacter(std::size_t t, OutlineFont& target);
    std::optional<std::uint16_t> mapIndex(std::int32_t srcIndex, OutlineFont& target);
    int flushPlaid();
    void reportFailure(int code, int s, std::size_t t, std::uint16_t id);
    int item(const Item& it, OutlineFont& target, bool& done);

    const OutlineFont& src_;
    const SubsetRequest& req_;
    ErrorLog& log_;
    // Shared with enc_, which writes the programs here; its size between characters is where the
    // next program starts.
    Bytes& out_;
    ProgramEncoder enc_;
    const std::function<void(std::string_view)>& console_;
    double scale_ = 1.0;
    std::unordered_map<std::uint16_t, int> srcById_;
    // Id to target index. It also receives appended components, so a component is found again
    // instead of being added twice.
    std::unordered_map<std::uint16_t, std::size_t> tgtById_;
    // Source index for each target directory entry, -1 if the source lacks the id. It must grow in
    // step with target.directory.
    std::vector<int> srcOfTgt_;
    std::size_t room_ = 0;
    PlaidBlock block_;
    std::size_t blockBytes_ = 0;
    bool blockOverflow_ = false;
    // Starts inverted so that the first extents replace it.
    long long bbox_[4] = {1000000, 1000000, -1000000, -1000000}; // xmin ymin xmax ymax
    bool xSeen_ = false, ySeen_ = false;
    // Scaled minimum held between a minimum item and the maximum item that completes it. Both axes
    // share it, so the two must arrive as a pair.
    long long pendingMin_ = 0;
};

// Where an id repeats, both maps keep its first position. A repeated id in the request still gets
// its own srcOfTgt_ entry and is translated again.
void Maker::buildTables()
{
    for (std::size_t i = 0; i < src_.directory.size(); ++i)
        srcById_.try_emplace(src_.directory[i].id, static_cast<int>(i));
    for (std::size_t t = 0; t < req_.ids.size(); ++t) {
        tgtById_.try_emplace(req_.ids[t], t);
        auto s = srcById_.find(req_.ids[t]);
        srcOfTgt_.push_back(s == srcById_.end() ? -1 : s->second);
    }
    std::size_t srcCount = src_.directory.size();
    // The larger of the two counts plus the slack, which leaves space for components: 200 source
    // characters and a set of 120 give 250, a set of 300 gives 350.
    room_ = srcCount + kDirectorySlack + (req_.ids.size() > srcCount ? req_.ids.size() - srcCount : 0);
}

void Maker::header(OutlineFont& t)
{
    t.headerSection = src_.headerSection;
    t.headerSection.size = std::max<std::uint16_t>(t.headerSection.size, hdr::kWrittenSize / 2);
    t.header = src_.header;
    // The setters below write at fixed offsets, so a short source header is padded with zeros
    // first.
    if (t.header.size() < hdr::kMemorySize)
        t.header.resize(hdr::kMemorySize, 0);
    t.setText(hdr::kDate, 10, req_.date);
    t.setU32(hdr::kCreated, req_.created);
    t.setU16(hdr::kResolution, static_cast<std::uint16_t>(req_.resolution));
    // A content flag survives only if the job asks for it and the source has it.
    t.setU16(hdr::kFlags, static_cast<std::uint16_t>(req_.options & src_.flags()));
    t.setU16(hdr::kFixed4000, 0x4000);
    // The source's section positions do not hold for the new font. layoutSections runs at the end,
    // when the section sizes are final.
    for (std::size_t off : {hdr::kPairPos, hdr::kTrackPos, hdr::kDirPos, hdr::kOutlinePos})
        t.setU32(off, 0);
    // Counts the requested ids only; components are appended to the directory later.
    t.setU16(hdr::kCharCount, static_cast<std::uint16_t>(req_.ids.size()));
    t.setU16(hdr::kFontLength,
             static_cast<std::uint16_t>(std::clamp<long long>(sc(src_.u16(hdr::kFontLength)), 0, 65535)));
    t.setU16(hdr::kKeySelector, kGeneratorKeySelector);
}

void Maker::kerning(OutlineFont& t)
{
    t.pairSection =
        SectionHeader{{'K', '1'}, 0, static_cast<std::uint16_t>(req_.ids.size() >= 256 ? 3 : 2), 0};
    if ((req_.options & flag::kPairs) != 0) {
        for (const KernPair& k : src_.pairs) {
            // Pairs hold directory indexes, not ids, so each side goes from source index to id to
            // target index. If source entry 5 has id 40 and 40 is third in the set, the side
            // becomes 2. A pair with a side outside the set is dropped.
            if (k.first >= src_.directory.size() || k.second >= src_.directory.size())
                continue;
            auto a = tgtById_.find(src_.directory[k.first].id);
            auto b = tgtById_.find(src_.directory[k.second].id);
            if (a == tgtById_.end() || b == tgtById_.end())
                continue;
            auto adjust = static_cast<std::int16_t>(std::clamp<long long>(sc(k.adjust), -32768, 32767));
            t.pairs.push_back(
                {static_cast<std::uint16_t>(a->second), static_cast<std::uint16_t>(b->second), adjust});
        }
    }
    t.trackSection = SectionHeader{{'T', '1'}, 0, 0, 0};
    if ((req_.options & flag::kTracks) != 0) {
        t.trackSection = src_.trackSection;
        t.tracks = src_.tracks;
    }
}

// Turns a source directory index into a target one, or nothing if the index is out of range. The
// result can be written at once, before the component itself has been translated.
std::optional<std::uint16_t> Maker::mapIndex(std::int32_t srcIndex, OutlineFont& target)
{
    if (srcIndex < 0 || static_cast<std::size_t>(srcIndex) >= src_.directory.size())
        return std::nullopt;
    std::uint16_t id = src_.directory[static_cast<std::size_t>(srcIndex)].id;
    auto found = tgtById_.find(id);
    if (found != tgtById_.end())
        return static_cast<std::uint16_t>(found->second);
    // A component that the set lacks is appended once and translated in its turn.
    std::size_t pos = target.directory.size();
    // This may reallocate the directory, so callers must hold indexes into it, not references.
    target.directory.push_back(DirItem{0, 0, id});
    srcOfTgt_.push_back(srcById_.at(id));
    // Registered before translation, so repeated or circular references find this entry and the
    // main loop still ends.
    tgtById_.emplace(id, pos);
    return static_cast<std::uint16_t>(pos);
}

// Writes the pending block and clears it whatever the outcome. Overflow is tested before the
// option, so an oversized block fails even if plaid data is being left out; otherwise an unwanted
// block is dropped as a success.
int Maker::flushPlaid()
{
    if (block_.empty())
        return kEncodeOk;
    int rc = kEncodeOk;
    if (blockOverflow_)
        rc = kFailZones;
    else if ((req_.options & flag::kPlaid) != 0)
        rc = enc_.plaid(block_);
    block_ = {};
    blockBytes_ = 0;
    blockOverflow_ = false;
    return rc;
}

// Handles one decoded item and returns an encoder or maker code. Only the end item sets `done`.
int Maker::item(const Item& it, OutlineFont& target, bool& done)
{
    auto coordinate = [&](int rc, long long x, long long y) {
        if (rc == kFailCoordinate)
            log_.report(kError, 126, false, "Bad data in source font: Arc or vector to (%ld,%ld).", {x, y});
        return rc;
    };
    auto fits32 = [](long long v) { return v >= INT32_MIN && v <= INT32_MAX; };
    // Scaled values are 64-bit, so the range is tested before narrowing. A value that does not fit
    // and one that the encoder refuses both end in the same report.
    auto point = [&](long long x, long long y, auto encode) {
        if (!fits32(x) || !fits32(y))
            return coordinate(kFailCoordinate, x, y);
        return coordinate(encode(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)), x, y);
    };
    switch (it.kind) {
    case kItemLine:
    case kItemHLine:
    case kItemVLine:
        return point(sc(it.a), sc(it.b), [&](std::int32_t x, std::int32_t y) { return enc_.lineTo(x, y); });
    case kItemMove:
        // Zones gathered so far must come before the move in the output.
        if (int rc = flushPlaid(); rc != kEncodeOk)
            return rc;
        return point(sc(it.a), sc(it.b), [&](std::int32_t x, std::int32_t y) { return enc_.moveTo(x, y); });
    case kItemArc:
        return point(sc(it.a), sc(it.b),
                     [&](std::int32_t x, std::int32_t y) { return enc_.arcTo(x, y, it.depth); });
    // Passed on unscaled, unlike the point pair below.
    case kItemRawPair:
        return enc_.rawPair(it.a, it.b);
    case kItemPointPair:
        return point(sc(it.a), sc(it.b),
                     [&](std::int32_t x, std::int32_t y) { return enc_.pointPair(x, y); });
    case kItemXMin:
    case kItemYMin:
        pendingMin_ = sc(it.a);
        return kEncodeOk;
    case kItemXMax:
    case kItemYMax: {
        bool x = it.kind == kItemXMax;
        long long max = sc(it.a);
        long long& lo = bbox_[x ? 0 : 1];
        long long& hi = bbox_[x ? 2 : 3];
        // The box grows even when the option below leaves the extents out of the program, because
        // the header still needs it. Characters spanning 10 to 500 and -20 to 450 give -20 to 500.
        lo = std::min(lo, pendingMin_);
        hi = std::max(hi, max);
        (x ? xSeen_ : ySeen_) = true;
        if ((req_.options & (x ? flag::kXExtents : flag::kYExtents)) == 0)
            return kEncodeOk;
        // The two values here are the minimum and maximum of one axis, not an x and a y.
        return point(pendingMin_, max,
                     [&](std::int32_t a, std::int32_t b) { return enc_.extents(x ? 0 : 1, a, b); });
    }
    case kItemReference: {
        auto mapped = mapIndex(it.a, target);
        if (!mapped) {
            log_.report(kError, 125, false, "Bad data in source font: DO CHAR %ld.",
                        {static_cast<long long>(it.a)});
            // Reused as an "already reported" code: reportFailure adds no cause of its own for it.
            return kFailCoordinate;
        }
        return enc_.reference(*mapped);
    }
    case kItemHierarchy:
        // The block is flushed even if the hierarchy value itself is then left out.
        if (int rc = flushPlaid(); rc != kEncodeOk)
            return rc;
        if ((req_.options & flag::kHierarchy) == 0)
            return kEncodeOk;
        return enc_.hierarchy(static_cast<std::uint16_t>(it.a));
    case kItemXZone:
    case kItemYZone: {
        Zone z;
        z.axis = it.kind == kItemXZone ? 0 : 1;
        long long from = sc(it.a), to = sc(it.b);
        if (!fits32(from) || !fits32(to))
            return coordinate(kFailCoordinate, from, to);
        z.from = static_cast<std::int32_t>(from);
        z.to = static_cast<std::int32_t>(to);
        z.flags = it.flags, z.field = it.field, z.mode = it.mode;
        block_.zones.push_back(z);
        blockBytes_ += kZoneWorkBytes;
        // Only noted here; the failure surfaces when the block is flushed.
        blockOverflow_ = blockOverflow_ || blockBytes_ > kPlaidWorkBytes;
        return kEncodeOk;
    }
    case kItemFunc16:
    case kItemFunc17:
    case kItemFunc20:
    case kItemConstant:
    case kItemFunc19: {
        // A function item belongs to the zone before it, and back() below needs one to exist.
        if (block_.empty())
            return kFailBadRecord;
        FunctionItem f;
        f.kind = it.kind, f.value = it.a, f.flag = it.flags, f.field = it.field, f.constant = it.constant;
        // For these three kinds the value is a source directory index and must be mapped, which
        // can append a component. The other two kinds keep their value.
        if (it.kind == kItemFunc16 || it.kind == kItemFunc17 || it.kind == kItemFunc20) {
            auto mapped = mapIndex(it.a, target);
            if (!mapped) {
                log_.report(kError, 125, false, "Bad data in source font: DO CHAR %ld.",
                            {static_cast<long long>(it.a)});
                return kFailCoordinate;
            }
            f.value = *mapped;
        }
        block_.zones.back().items.push_back(f);
        blockBytes_ += kItemWorkBytes;
        blockOverflow_ = blockOverflow_ || blockBytes_ > kPlaidWorkBytes;
        return kEncodeOk;
    }
    case kItemEnd:
        done = true;
        if (int rc = flushPlaid(); rc != kEncodeOk)
            return rc;
        return enc_.end();
    default:
        return kFailBadRecord;
    }
}

// Translates source entry `s` into target entry `t`, stopping at the first code that is not
// kEncodeOk.
int Maker::translate(int s, std::size_t t, OutlineFont& target)
{
    const DirItem& from = src_.directory[static_cast<std::size_t>(s)];
    // Positions count 16-bit words, so byte 3000 is stored as 1500. This must be taken before the
    // encoder writes anything for the character.
    target.directory[t].position = static_cast<std::uint32_t>(out_.size() / 2);
    target.directory[t].setWidth =
        static_cast<std::uint16_t>(std::clamp<long long>(sc(from.setWidth), 0, 65535));
    // The encoder and the pending block start afresh, so nothing carries over from the previous
    // character.
    enc_.startCharacter();
    block_ = {};
    blockBytes_ = 0;
    blockOverflow_ = false;
    ProgramDecoder dec(src_.outline, &log_);
    dec.start(from.position);
    for (long n = 0; n < kItemBudget; ++n) {
        Item it = dec.next();
        bool done = false;
        int rc = item(it, target, done);
        if (rc == kFailBadRecord) {
            log_.report(kError, 123, false, "Bad record in font: %lx: %x.",
                        {static_cast<long long>(it.pos), static_cast<long long>(it.word)});
        }
        if (rc != kEncodeOk)
            return rc;
        if (done)
            return kEncodeOk;
    }
    // Reached only when the item budget runs out without an end item.
    log_.report(kError, 123, false, "Bad record in font: %lx: %x.",
                {static_cast<long long>(dec.position()), 0LL});
    return kFailBadRecord;
}

// Gives a missing id a program of its own with zero width. The entry keeps its place, so target
// indexes already used by kerning and references stay right.
int Maker::emptyCharacter(std::size_t t, OutlineFont& target)
{
    target.directory[t].position = static_cast<std::uint32_t>(out_.size() / 2);
    target.directory[t].setWidth = 0;
    enc_.startCharacter();
    return enc_.end();
}

// Logs the cause, then message 129 with the place. `s` is -1 when the id is not in the source.
void Maker::reportFailure(int code, int s, std::size_t t, std::uint16_t id)
{
    switch (code) {
    case kFailMemory:
        log_.report(kError, 122, false, "Insufficient memory.");
        break;
    case kFailTooLarge:
        log_.report(kError, 124, false, "Target font is too large.");
        break;
    case kFailXEdges:
    case kFailYEdges:
    case kFailEdgeCount:
        log_.report(kError, 127, false, "Plaid edge list overflow.");
        break;
    case kFailZones:
        log_.report(kError, 128, false, "Too many plaid zones.");
        break;
    case kFailZoneRange:
        if (enc_.failedAxis() == 0)
            log_.report(kError, 130, false, "Plaid x zone data out of range.");
        else
            log_.report(kError, 131, false, "Plaid y zone data out of range.");
        break;
    case kFailItem16:
        log_.report(kError, 132, false, "Invalid plaid P-Item.");
        break;
    case kFailBadRecord:
    case kFailCoordinate:
        break; // reported where they arose
    // Takes the encoder codes not named above.
    default:
        log_.report(kError, 133, false, "Invalid constraint function.");
        break;
    }
    log_.report(kError, 129, false, "Source font: offset %d, id %u.    Target font: offset %d.  Job aborted.",
                {static_cast<long long>(s), static_cast<long long>(id), static_cast<long long>(t)});
}

bool Maker::run(OutlineFont& target)
{
    // Must come first: kerning looks up target indexes in these tables.
    buildTables();
    header(target);
    kerning(target);
    for (std::uint16_t id : req_.ids)
        target.directory.push_back(DirItem{0, 0, id});

    // The size is read again on each turn because translate can append entries. In a set of three,
    // a component first met in character 0 becomes entry 3 and is translated fourth.
    for (std::size_t t = 0; t < target.directory.size(); ++t) {
        if (t % kDotEvery == 0 && console_)
            console_(".");
        int s = srcOfTgt_[t];
        std::uint16_t id = target.directory[t].id;
        int rc;
        if (s < 0) {
            log_.report(kWarning, 135, false, "Character ID %d is not in the source font.",
                        {static_cast<long long>(id)});
            rc = emptyCharacter(t, target);
        } else {
            rc = translate(s, t, target);
        }
        // A subset font must load again: the whole font, not only its outline data, has to fit
        // the one block a reader takes.
        if (rc == kEncodeOk && loadedFontBytes(target.pairs.size(), target.tracks.size(), target.directory.size(),
                                               out_.size()) > kMaxBlockBytes)
            rc = kFailTooLarge;
        if (rc != kEncodeOk) {
            reportFailure(rc, s, t, id);
            return false;
        }
        // Checked after each character, since that is when components may have been added.
        if (target.directory.size() > room_ || target.directory.size() > 0xFFFF) {
            log_.report(kError, 136, false, "Character Directory overflow. Call Glyphora Tech. Support");
            return false;
        }
    }
    target.outline = out_;
    // With no extents in any character, the box is the source's, scaled outward.
    auto outward = [&](std::size_t off, bool up) {
        // Minimums round down and maximums up, so the box does not shrink: at scale 0.5, -15
        // becomes -8 and 21 becomes 11. Adding 0.9999 leaves whole values as they are.
        double v = static_cast<double>(src_.s32(off)) * scale_;
        return static_cast<long long>(std::floor(up ? v + 0.9999 : v));
    };
    // Each axis falls back on its own, so a font with only x extents still takes its y range from
    // the source.
    if (!xSeen_)
        bbox_[0] = outward(hdr::kXMin, false), bbox_[2] = outward(hdr::kXMax, true);
    if (!ySeen_)
        bbox_[1] = outward(hdr::kYMin, false), bbox_[3] = outward(hdr::kYMax, true);
    target.setU32(hdr::kXMin, static_cast<std::uint32_t>(bbox_[0]));
    target.setU32(hdr::kYMin, static_cast<std::uint32_t>(bbox_[1]));
    target.setU32(hdr::kXMax, static_cast<std::uint32_t>(bbox_[2]));
    target.setU32(hdr::kYMax, static_cast<std::uint32_t>(bbox_[3]));
    layoutSections(target);
    return true;
}

// The outline buffer: 128000 bytes, or 2000 less at a time, each with the plaid work area
// beside it; when the work area cannot be had, 11000 less.
std::optional<std::size_t> takeBuffers(MemoryTable& memory)
{
    std::size_t size = kOutlineBufferBytes;
    while (size > 0) {
        auto buffer = memory.tryAllocate(size);
        if (!buffer) {
            // The comparison keeps the unsigned size from wrapping below zero; 0 ends the loop.
            size = size > kBufferStep ? size - kBufferStep : 0;
            continue;
        }
        // On success both blocks stay allocated in the table, and the size returned becomes the
        // encoder's capacity.
        if (memory.tryAllocate(kPlaidWorkBytes))
            return size;
        (void)memory.releaseFrom(*buffer);
        // The outline block was released just above, so the next try starts smaller: 128000
        // becomes 117000.
        size = size > kBufferRetryStep ? size - kBufferRetryStep : 0;
    }
    return std::nullopt;
}

} // namespace

long long scaleValue(long long v, double scale)
{
    // Halves go up, also for negative values: at scale 0.5, 41 gives 21 and -41 gives -20.
    return static_cast<long long>(std::floor(static_cast<double>(v) * scale + 0.5));
}

std::optional<OutlineFont> makeSubsetFont(const OutlineFont& source, const SubsetRequest& request,
                                          ErrorLog& log, MemoryTable& memory,
                                          const std::function<void(std::string_view)>& console)
{
    auto capacity = takeBuffers(memory);
    if (!capacity) {
        log.report(kError, 122, false, "Insufficient memory.");
        // No character has been reached yet, so the place is given as zeros.
        log.report(kError, 129, false,
                   "Source font: offset %d, id %u.    Target font: offset %d.  Job aborted.",
                   {0LL, 0LL, 0LL});
        return std::nullopt;
    }
    Bytes out;
    OutlineFont target;
    Maker maker(source, request, log, out, *capacity, console);
    // The cause is already in the log, and the partly filled target is discarded.
    if (!maker.run(target))
        return std::nullopt;
    return target;
}

} // namespace karsel::outline
