// Character program tokens: decoding into items and compact encoding.
#include "fontinst/outline/CharProgram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace karsel::outline {
namespace {

// Translates between a character's stream of 16-bit words, low byte first, and items such as
// lines, arcs, moves, zones and hierarchy values. For reading, start sets a word position and
// clears the state; each next call then delivers one item, from a run still open or else from a
// new token. For writing, the encoder picks a form that fits, checks ranges and passes whole
// groups of words to put. Lines and arcs are stored as offsets, so both sides track a current
// point, which start and startCharacter set to (0, 0).
constexpr std::int32_t kMin20 = -524288;
constexpr std::int32_t kMax20 = 524287;
constexpr std::size_t kMaxEdges = 64;
constexpr int kMaxConstantCodes = 11;

// Reads the low `bits` bits as a two's complement number; bits must be 1 to 31. Flipping the sign
// bit and subtracting its weight does it: for 14 bits, 0x3FFF becomes 0x1FFF - 0x2000 = -1.
std::int32_t signExtend(std::uint32_t v, int bits)
{
    std::uint32_t m = 1u << (bits - 1);
    v &= (1u << bits) - 1;
    return static_cast<std::int32_t>(v ^ m) - static_cast<std::int32_t>(m);
}

// Joins the two parts that hiNibble and lo16 split off. The nibble is masked here, so callers can
// pass a whole token word, shifted or not.
std::int32_t wide20(std::uint16_t nibble, std::uint16_t low)
{
    return signExtend((std::uint32_t{nibble} & 0xF) << 16 | low, 20);
}

bool in20(std::int64_t v)
{
    return v >= kMin20 && v <= kMax20;
}
bool in16(std::int64_t v)
{
    return v >= -32768 && v <= 32767;
}

std::uint16_t lo16(std::int64_t v)
{
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
std::uint16_t hiNibble(std::int64_t v)
{
    return static_cast<std::uint16_t>((v >> 16) & 0xF);
}

// The depth's top `bits` bits, rounded by the next lower bit.
std::int64_t roundedDepth(std::int32_t depth, int bits)
{
    // For 9 bits the shift is 23 and half a unit, 2^22, is added first. The sum is 64 bits wide so
    // that it cannot overflow. Near the top the result passes the signed range: 0x7FFFFFFF gives
    // 256 where 255 is the maximum, so arcTo checks for that.
    int shift = 32 - bits;
    return (std::int64_t{depth} + (std::int64_t{1} << (shift - 1))) >> shift;
}

// Expects only what constantText produces: digits, '-' and '.'. Any other character would give a
// meaningless code.
int constantCode(char c)
{
    if (c == '-')
        return 12;
    if (c == '.')
        return 11;
    return c - '0';
}

} // namespace

std::string constantText(const Constant& c)
{
    // Negating as unsigned keeps the arithmetic defined even for the most negative mantissa.
    unsigned long long magnitude = c.mantissa < 0 ? 0ULL - static_cast<unsigned long long>(c.mantissa)
                                                  : static_cast<unsigned long long>(c.mantissa);
    std::string digits = std::to_string(magnitude);
    std::size_t decimals = static_cast<std::size_t>(std::max(0, c.decimals));
    // Pads with zeros so that at least one digit stands before the point: mantissa -5 with 2
    // decimals becomes "005" and then "-0.05".
    if (digits.size() < decimals + 1)
        digits = std::string(decimals + 1 - digits.size(), '0') + digits;
    std::string out;
    if (c.mantissa < 0)
        out += '-';
    std::size_t whole = digits.size() - decimals;
    out.append(digits, 0, whole);
    if (decimals > 0) {
        out += '.';
        out.append(digits, whole, decimals);
    }
    return out;
}

// ---------------------------------------------------------------- decoder

void ProgramDecoder::start(std::uint32_t wordPos)
{
    // Everything that can stay open between two next calls is cleared, since a leftover run or
    // subroutine would otherwise be read into the new character.
    pos_ = wordPos;
    inSub_ = false;
    subLeft_ = 0;
    pendingMax_ = false;
    edgesCode_ = 0;
    xZones_ = yZones_ = funcLeft_ = 0;
    funcUntilEnd_ = false;
    xEdges_ = yEdges_ = EdgeList{};
    x_ = y_ = 0;
    hierLeft_ = 0;
}

bool ProgramDecoder::word(std::uint32_t at, std::uint16_t& out) const
{
    // Computed in 64 bits, because doubling a large 32-bit word position could wrap round and pass
    // the bounds check.
    std::uint64_t byte = std::uint64_t{at} * 2;
    if (byte + 2 > data_.size())
        return false;
    out = loadLE16(data_.data() + byte);
    return true;
}

// Code 0 stands for data that ended too early: the item becomes an error but nothing is reported.
// Other codes also go to the log when there is one.
Item ProgramDecoder::fail(Item it, int internal)
{
    it.kind = kItemError;
    it.internalError = internal;
    if (internal != 0 && log_ != nullptr)
        log_->report(kError, internal, true, "");
    return it;
}

// Counts a delivered item against the subroutine in progress.
void ProgramDecoder::deliver()
{
    // The test for 0 matters when the count runs out on an extent's minimum: its maximum is still
    // delivered and must not take the count below 0.
    if (inSub_ && subLeft_ > 0)
        --subLeft_;
}

// Open runs come before new tokens, in a fixed order: the extent's maximum, hierarchy values,
// function items, X zones, Y zones. Function items must precede zones because a zone's items stand
// directly behind it, before the next zone.
Item ProgramDecoder::next()
{
    if (pendingMax_) {
        pendingMax_ = false;
        deliver();
        return pending_;
    }
    // The return is made on the call after the last counted item, so a pending maximum has already
    // been delivered by the branch above.
    if (inSub_ && subLeft_ == 0) {
        inSub_ = false;
        pos_ = subReturn_;
    }
    Item it;
    // These values are read through hierPos_, since pos_ was moved past the whole run when its
    // token was read.
    if (hierLeft_ > 0) {
        it.pos = hierPos_;
        std::uint16_t w;
        if (!word(hierPos_, w))
            return fail(it, 0);
        it.kind = kItemHierarchy;
        it.a = w;
        it.word = w;
        ++hierPos_;
        --hierLeft_;
        deliver();
        return it;
    }
    if (funcLeft_ > 0 || funcUntilEnd_)
        it = functionItem();
    else if (xZones_ > 0)
        it = zone(0);
    else if (yZones_ > 0)
        it = zone(1);
    else
        it = token();
    // Errors and the end do not count towards a subroutine's items.
    if (it.kind != kItemError && it.kind != kItemEnd)
        deliver();
    return it;
}

// Fetches an edge from the stream on demand; the list holds just a position, a count and a width.
// False means that the index is outside the list or that the data ends first.
bool ProgramDecoder::edgeValue(const EdgeList& list, int index, std::int32_t& out) const
{
    if (index >= list.count)
        return false;
    if (!list.wide) {
        std::uint16_t w;
        if (!word(list.pos + static_cast<std::uint32_t>(index), w))
            return false;
        out = static_cast<std::int16_t>(w);
        return true;
    }
    // Wide edges take two words each, the low one first.
    std::uint16_t lo, hi;
    std::uint32_t at = list.pos + static_cast<std::uint32_t>(index) * 2;
    if (!word(at, lo) || !word(at + 1, hi))
        return false;
    out = static_cast<std::int32_t>(std::uint32_t{lo} | std::uint32_t{hi} << 16);
    return true;
}

// Reads one zone, replaces its two edge indices by coordinates from the axis's edge list, and sets
// up the function items that follow it.
Item ProgramDecoder::zone(int axis)
{
    Item it;
    it.pos = pos_;
    it.kind = axis == 0 ? kItemXZone : kItemYZone;
    int bad = axis == 0 ? 1066 : 1067;
    std::uint16_t w;
    if (!word(pos_, w))
        return fail(it, 0);
    it.word = w;
    int from, to;
    // A first nibble of 0 to 14 is the one-word form: 0x120B runs from edge 1 to edge 2 with flags
    // 0, mode 1 and field 3. A nibble of 15 marks the two-word form, which has a full byte for
    // each index.
    if (w <= 0xEFFF) {
        from = w >> 12;
        to = (w >> 8) & 0xF;
        it.flags = (w >> 5) & 7;
        it.mode = (w >> 3) & 3;
        it.field = w & 7;
        pos_ += 1;
    } else {
        std::uint16_t w2;
        if (!word(pos_ + 1, w2))
            return fail(it, 0);
        it.flags = (w >> 9) & 7;
        it.mode = (w >> 7) & 3;
        it.field = w & 0x7F;
        from = w2 >> 8;
        to = w2 & 0xFF;
        pos_ += 2;
    }
    const EdgeList& list = axis == 0 ? xEdges_ : yEdges_;
    if (!edgeValue(list, from, it.a) || !edgeValue(list, to, it.b))
        return fail(it, bad);
    (axis == 0 ? xZones_ : yZones_) -= 1;
    // Modes 0 to 2 are the number of function items to read; mode 3 reads on until an ending item.
    funcLeft_ = it.mode == 3 ? 0 : it.mode;
    funcUntilEnd_ = it.mode == 3;
    return it;
}

// Collects the 4-bit codes of one to three words, lowest nibble first, and rebuilds the number.
// 0x9B1C 0xAA52 gives 12, 1, 11, 2, 5, 10, 10, which is -1.25: mantissa -125 with 2 decimals. Code
// 10 is filler and matches no branch. At most 11 codes are read, so the value fits.
void ProgramDecoder::readConstant(Item& it, int words)
{
    std::vector<int> codes;
    for (int i = 0; i < words; ++i) {
        std::uint16_t w = 0;
        if (!word(pos_ + static_cast<std::uint32_t>(i), w))
            w = 0xAAAA; // past the end: filler
        // The top nibble of the first word holds the form, which leaves room for three codes.
        int n = i == 0 ? 3 : 4;
        for (int c = 0; c < n; ++c)
            codes.push_back((w >> (4 * c)) & 0xF);
    }
    pos_ += static_cast<std::uint32_t>(words);
    bool negative = false, point = false;
    long long value = 0;
    int decimals = 0;
    for (int c : codes) {
        if (c <= 9) {
            value = value * 10 + c;
            if (point)
                ++decimals;
        } else if (c == 11) {
            // A second point is reported and noted in the item, but reading goes on; digits still
            // count as decimals from the first point.
            if (point) {
                if (log_ != nullptr)
                    log_->report(kError, 1075, true, "");
                it.internalError = 1075;
            }
            point = true;
        } else if (c == 12) {
            negative = true;
        } else if (c >= 13) {
            if (log_ != nullptr)
                log_->report(kError, 1076, true, "");
            it.internalError = 1076;
        }
    }
    it.constant = Constant{negative ? -value : value, decimals};
}

// Decodes one item behind a zone and moves pos_ past it. The ranges of the first word decide the
// kind, and the count or the wait for an ending item is updated last, so an item that fails leaves
// both as they were.
Item ProgramDecoder::functionItem()
{
    Item it;
    it.pos = pos_;
    std::uint16_t w;
    if (!word(pos_, w))
        return fail(it, 0);
    it.word = w;
    // Two words: the field is in the first word's low byte, and the second holds 15 bits of value
    // above one flag bit.
    auto longForm = [&](int kind) {
        std::uint16_t w2;
        if (!word(pos_ + 1, w2))
            return false;
        it.kind = kind;
        it.field = w & 0xFF;
        it.a = w2 >> 1;
        it.flags = w2 & 1;
        pos_ += 2;
        return true;
    };
    if (w < 0x8000) {
        it.kind = w < 0x4000 ? kItemFunc16 : kItemFunc17;
        it.a = (w >> 5) & 0x1FF;
        it.flags = (w >> 4) & 1;
        it.field = w & 0xF;
        pos_ += 1;
    } else if (w < 0xC000) {
        it.kind = kItemConstant;
        int form = w >> 12;
        // Forms 8, 9 and 0xA mean one, two and three words. 0xB has no length, so one word is
        // skipped and the item is still delivered as a constant carrying the error code.
        if (form == 0xB) {
            if (log_ != nullptr)
                log_->report(kError, 1074, true, "");
            it.internalError = 1074;
            pos_ += 1;
        } else {
            readConstant(it, form - 0x7);
        }
    } else if (w < 0xE000) {
        it.kind = kItemFunc19;
        it.a = w & 0xFFF;
        it.flags = (w >> 12) & 1;
        pos_ += 1;
    } else if ((w >> 8) == 0xF0 || (w >> 8) == 0xF1 || (w >> 8) == 0xF2) {
        int kind = (w >> 8) == 0xF0 ? kItemFunc16 : (w >> 8) == 0xF1 ? kItemFunc17 : kItemFunc20;
        if (!longForm(kind))
            return fail(it, 0);
    } else {
        return fail(it, 1065);
    }
    // In this mode only a kItemFunc19 item with its flag set closes the list; that item is itself
    // delivered.
    if (funcUntilEnd_) {
        if (it.kind == kItemFunc19 && it.flags != 0)
            funcUntilEnd_ = false;
    } else if (funcLeft_ > 0) {
        --funcLeft_;
    }
    return it;
}

// Reads an edges token (already known by its first word) and the zone header that must follow.
bool ProgramDecoder::edges(std::uint16_t w)
{
    bool wide = (w >> 8) == 0xFA || w == 0xFFF1;
    int xCount, yCount;
    std::uint32_t at = pos_ + 1;
    if (w == 0xFFF0 || w == 0xFFF1) {
        std::uint16_t counts;
        if (!word(pos_ + 1, counts))
            return false;
        xCount = counts >> 8;
        yCount = counts & 0xFF;
        at += 1;
        // Remembered so that token can report a missing zone header with a code that tells which
        // form of edges came before it.
        edgesCode_ = w == 0xFFF0 ? 1071 : 1072;
    } else {
        xCount = (w >> 4) & 0xF;
        yCount = w & 0xF;
        edgesCode_ = wide ? 1070 : 1069;
    }
    // The values are not read here. X edges come first and Y edges directly after them, so both
    // lists are located by arithmetic and pos_ jumps to the zone header.
    std::uint32_t per = wide ? 2 : 1;
    xEdges_ = EdgeList{at, xCount, wide};
    yEdges_ = EdgeList{at + per * static_cast<std::uint32_t>(xCount), yCount, wide};
    pos_ = at + per * static_cast<std::uint32_t>(xCount + yCount);
    return true;
}

// Reads the n words after the token's first one, n being at most 3, without moving pos_.
bool ProgramDecoder::following(int n, std::array<std::uint16_t, 3>& out) const
{
    for (int i = 0; i < n; ++i)
        if (!word(pos_ + 1 + static_cast<std::uint32_t>(i), out[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

// Lines and arcs, short and long; nothing for other tokens.
std::optional<Item> ProgramDecoder::drawingToken(Item it, std::uint16_t w)
{
    std::uint16_t hi = w >> 8;
    if (w >= 0xE000 && hi != 0xE0 && hi != 0xE1)
        return std::nullopt;
    // One word moves along one axis by a signed 14-bit offset: 0x3FFF is one unit left of the
    // current point, 0x4005 raises y by 5.
    if (w < 0x8000) {
        (w < 0x4000 ? x_ : y_) += signExtend(w & 0x3FFF, 14);
        it.kind = w < 0x4000 ? kItemHLine : kItemVLine;
        it.a = x_, it.b = y_;
        pos_ += 1;
        return it;
    }
    std::array<std::uint16_t, 3> v{};
    int words = w < 0xE000 ? 1 : hi == 0xE0 ? 2 : 3;
    // Checked before the current point changes, so a cut-off token leaves the point alone.
    if (!following(words, v))
        return fail(it, 0);
    if (w < 0xC000) {
        x_ += signExtend(w & 0x3FFF, 14);
        y_ += static_cast<std::int16_t>(v[0]);
        it.kind = kItemLine;
    } else if (w < 0xE000) {
        x_ += signExtend(w & 0x3FF, 10);
        y_ += signExtend(v[0] & 0x3FF, 10);
        // The 9 depth bits are split: the upper 3 sit above the x offset, the lower 6 above the y
        // offset. They are then shifted to the top of a 32-bit depth, so 128 becomes 0x40000000.
        std::uint32_t d9 = ((std::uint32_t{w} >> 10) & 7) << 6 | ((v[0] >> 10) & 0x3F);
        it.kind = kItemArc;
        it.depth = static_cast<std::int32_t>(static_cast<std::uint32_t>(signExtend(d9, 9)) << 23);
    } else {
        x_ += wide20(w >> 4, v[0]);
        y_ += wide20(w, v[1]);
        it.kind = hi == 0xE0 ? kItemLine : kItemArc;
        if (hi == 0xE1)
            it.depth = static_cast<std::int32_t>(std::uint32_t{v[2]} << 16);
    }
    it.a = x_, it.b = y_;
    pos_ += 1 + static_cast<std::uint32_t>(words);
    return it;
}

// Move to, point and raw pairs, extents, references and hierarchy values; nothing for other
// tokens.
std::optional<Item> ProgramDecoder::valueToken(Item it, std::uint16_t w)
{
    std::uint16_t hi = w >> 8;
    std::array<std::uint16_t, 3> v{};
    switch (hi) {
    case 0xF0:
    case 0xF2:
    case 0xF5:
    case 0xF6: {
        if (!following(2, v))
            return fail(it, 0);
        // These are absolute values, not offsets; of the four tokens only the move changes the
        // current point.
        std::int32_t a = wide20(w >> 4, v[0]), b = wide20(w, v[1]);
        pos_ += 3;
        it.a = a, it.b = b;
        if (hi == 0xF0) {
            x_ = a, y_ = b;
            it.kind = kItemMove;
        } else if (hi == 0xF2) {
            it.kind = kItemPointPair;
        } else {
            // Extents deliver their maximum as the next item.
            it.kind = hi == 0xF5 ? kItemXMin : kItemYMin;
            pending_ = it;
            pending_.kind = hi == 0xF5 ? kItemXMax : kItemYMax;
            pending_.a = b;
            pendingMax_ = true;
        }
        return it;
    }
    case 0xF3:
        if (!following(2, v))
            return fail(it, 0);
        it.kind = kItemRawPair;
        // Stored in units of 16, the reverse of the division in rawPair.
        it.a = static_cast<std::int16_t>(v[0]) * 16;
        it.b = static_cast<std::int16_t>(v[1]) * 16;
        pos_ += 3;
        return it;
    case 0xF4:
        if (!following(1, v))
            return fail(it, 0);
        it.kind = kItemReference;
        it.a = v[0];
        pos_ += 2;
        return it;
    case 0xF9: {
        // Hierarchy values: each delivered as one item; the rest of the run waits in the state.
        int n = w & 0xFF;
        if (n == 0)
            return std::nullopt;
        if (!following(1, v))
            return fail(it, 0);
        it.kind = kItemHierarchy;
        it.a = v[0];
        // The first value is delivered now and the others by next, one for each call. pos_ already
        // goes to the word after the run.
        hierLeft_ = n - 1;
        hierPos_ = pos_ + 2;
        pos_ = hierPos_ + static_cast<std::uint32_t>(hierLeft_);
        return it;
    }
    default:
        return std::nullopt;
    }
}

// Sets the zone counts and delivers the first zone; nothing when the header has no zones.
std::optional<Item> ProgramDecoder::zoneHeader(int xCount, int yCount, std::uint32_t words)
{
    xZones_ = xCount;
    yZones_ = yCount;
    pos_ += words;
    if (xZones_ > 0)
        return zone(0);
    if (yZones_ > 0)
        return zone(1);
    return std::nullopt;
}

// Loops over tokens that produce no item themselves (skips, edges, empty headers, subroutine
// calls) until there is an item, the end or an error.
Item ProgramDecoder::token()
{
    for (;;) {
        Item it;
        it.pos = pos_;
        std::uint16_t w;
        if (!word(pos_, w))
            return fail(it, 0);
        it.word = w;
        std::uint16_t hi = w >> 8;
        // Taken and cleared together, so the demand for a zone header applies to exactly the next
        // token.
        int expectHeader = edgesCode_;
        edgesCode_ = 0;
        bool header = hi == 0xF8 || w == 0xFFF2;
        if (expectHeader != 0 && !header)
            return fail(it, expectHeader);
        if (expectHeader == 0 && header)
            return fail(it, 1068); // a zone header needs edges first
        if (auto d = drawingToken(it, w))
            return *d;
        if (auto v = valueToken(it, w))
            return *v;

        std::array<std::uint16_t, 3> v{};
        if (hi == 0xE2) {
            std::uint16_t n = w & 0xFF;
            if (n == 0) { // a skip token: both of its words are passed over
                pos_ += 2;
                continue;
            }
            if (inSub_) { // a subroutine inside a subroutine ends the character
                it.kind = kItemEnd;
                return it;
            }
            if (!following(1, v))
                return fail(it, 0);
            // The low byte counts items, not words, and the second word is the target position:
            // 0xE203 0x0100 delivers three items from word 256 and then resumes behind the call.
            // An extent counts as two items, a zone and each of its function items as one each.
            inSub_ = true;
            subLeft_ = n;
            subReturn_ = pos_ + 2;
            pos_ = v[0];
            continue;
        }
        if (w == 0xE300) {
            it.kind = kItemEnd;
            pos_ += 1;
            return it;
        }
        if (hi == 0xF1 || w == 0xF900) { // ignored, and a hierarchy token without values
            pos_ += 1;
            continue;
        }
        if (hi == 0xF7 || hi == 0xFA || w == 0xFFF0 || w == 0xFFF1) {
            if (!edges(w))
                return fail(it, 0);
            continue;
        }
        if (hi == 0xF8 || w == 0xFFF2) {
            bool counted = w == 0xFFF2;
            if (counted && !following(1, v))
                return fail(it, 0);
            // The counted form takes two words, with one byte for each count; the short form packs
            // both counts into the low byte of its only word.
            auto z = counted ? zoneHeader(v[0] >> 8, v[0] & 0xFF, 2) : zoneHeader((w >> 4) & 0xF, w & 0xF, 1);
            if (z)
                return *z;
            continue;
        }
        return fail(it, 1073);
    }
}

// ---------------------------------------------------------------- encoder

void ProgramEncoder::startCharacter()
{
    // Matches the decoder's start. Clearing runCount_ keeps the first hierarchy value from being
    // added to a run of the previous character.
    x_ = y_ = 0;
    runCount_ = 0;
}

// Writes the whole group or nothing, so a full buffer never holds part of a token. Closing the
// hierarchy run here is what makes hierarchy start a new token once something else has been
// written.
int ProgramEncoder::put(const std::vector<std::uint16_t>& words)
{
    if (out_.size() + words.size() * 2 > capacity_)
        return kFailTooLarge;
    for (std::uint16_t w : words) {
        out_.push_back(static_cast<Byte>(w));
        out_.push_back(static_cast<Byte>(w >> 8));
    }
    runCount_ = 0;
    return kEncodeOk;
}

// Picks the form without writing or moving the current point, so a failure changes nothing. Empty
// words mean that there is no distance to draw. Offsets are 64 bits wide, as the difference of two
// 32-bit coordinates may not fit in 32.
int ProgramEncoder::line(std::int32_t x, std::int32_t y, std::vector<std::uint16_t>& words) const
{
    std::int64_t dx = std::int64_t{x} - x_, dy = std::int64_t{y} - y_;
    if (dx == 0 && dy == 0)
        return kEncodeOk;
    bool dx14 = dx >= -8192 && dx <= 8191;
    bool dy14 = dy >= -8192 && dy <= 8191;
    // The shortest forms are tried first. From (0, 0), a line to (100, 0) is the single word
    // 0x0064, to (100, 20000) it is 0x8064 0x4E20, and larger offsets need three words.
    if (dx == 0 && dy14)
        words = {static_cast<std::uint16_t>(0x4000 | (dy & 0x3FFF))};
    else if (dy == 0 && dx14)
        words = {static_cast<std::uint16_t>(dx & 0x3FFF)};
    else if (dx14 && in16(dy))
        words = {static_cast<std::uint16_t>(0x8000 | (dx & 0x3FFF)), lo16(dy)};
    else if (in20(dx) && in20(dy))
        words = {static_cast<std::uint16_t>(0xE000 | hiNibble(dx) << 4 | hiNibble(dy)), lo16(dx), lo16(dy)};
    else
        return kFailCoordinate;
    return kEncodeOk;
}

int ProgramEncoder::lineTo(std::int32_t x, std::int32_t y)
{
    std::vector<std::uint16_t> words;
    if (int rc = line(x, y, words); rc != kEncodeOk)
        return rc;
    if (words.empty())
        return kEncodeOk;
    if (int rc = put(words); rc != kEncodeOk)
        return rc;
    // Moved only after put succeeded, so that the next offset starts where the decoder will be.
    x_ = x, y_ = y;
    return kEncodeOk;
}

// Tries the two-word form for offsets of -512 to 511, otherwise the four-word form. An arc whose
// depth rounds to 0 in the chosen form is written as a line.
int ProgramEncoder::arcTo(std::int32_t x, std::int32_t y, std::int32_t depth)
{
    std::int64_t dx = std::int64_t{x} - x_, dy = std::int64_t{y} - y_;
    std::vector<std::uint16_t> words;
    if (dx >= -512 && dx <= 511 && dy >= -512 && dy <= 511) {
        std::int64_t d9 = roundedDepth(depth, 9);
        if (d9 == 0)
            return lineTo(x, y);
        if (d9 <= 255) { // a depth that rounds past the 9-bit range keeps the long form
            // With offsets (10, -1) and depth 0x40000000, d9 is 128, and the words are 0xC80A
            // 0x03FF.
            std::uint16_t bits = static_cast<std::uint16_t>(d9 & 0x1FF);
            words = {static_cast<std::uint16_t>(0xC000 | ((bits >> 6) & 7) << 10 | (dx & 0x3FF)),
                     static_cast<std::uint16_t>((bits & 0x3F) << 10 | (dy & 0x3FF))};
        }
    }
    if (words.empty()) {
        if (!in20(dx) || !in20(dy))
            return kFailCoordinate;
        // Rounding can reach 32768, which would read back as a negative depth, hence the limit of
        // 32767.
        std::int64_t d16 = std::min<std::int64_t>(roundedDepth(depth, 16), 32767);
        if (d16 == 0)
            return lineTo(x, y);
        words = {static_cast<std::uint16_t>(0xE100 | hiNibble(dx) << 4 | hiNibble(dy)), lo16(dx), lo16(dy),
                 lo16(d16)};
    }
    if (int rc = put(words); rc != kEncodeOk)
        return rc;
    x_ = x, y_ = y;
    return kEncodeOk;
}

// Stores the absolute position, so the result does not depend on the current point. (70000, -1)
// becomes 0xF01F 0x1170 0xFFFF: the high nibbles 1 and F, then the low words.
int ProgramEncoder::moveTo(std::int32_t x, std::int32_t y)
{
    if (!in20(x) || !in20(y))
        return kFailCoordinate;
    if (int rc = put({static_cast<std::uint16_t>(0xF000 | hiNibble(x) << 4 | hiNibble(y)), lo16(x), lo16(y)});
        rc != kEncodeOk)
        return rc;
    x_ = x, y_ = y;
    return kEncodeOk;
}

int ProgramEncoder::end()
{
    return put({0xE300});
}

int ProgramEncoder::pointPair(std::int32_t a, std::int32_t b)
{
    if (!in20(a) || !in20(b))
        return kFailCoordinate;
    return put({static_cast<std::uint16_t>(0xF200 | hiNibble(a) << 4 | hiNibble(b)), lo16(a), lo16(b)});
}

int ProgramEncoder::rawPair(std::int32_t a, std::int32_t b)
{
    // Rounds to the nearest multiple of 16, with halves going up: 24 gives 2 and reads back as 32,
    // while -24 gives -1 and reads back as -16.
    auto sixteenth = [](std::int32_t v) { return static_cast<std::int64_t>(std::floor(v / 16.0 + 0.5)); };
    std::int64_t ra = sixteenth(a), rb = sixteenth(b);
    if (!in16(ra) || !in16(rb))
        return kFailCoordinate;
    return put({0xF300, lo16(ra), lo16(rb)});
}

// Minimum and maximum share one token, which the decoder delivers as two items. An axis of 0 is X,
// any other value Y.
int ProgramEncoder::extents(int axis, std::int32_t min, std::int32_t max)
{
    if (!in20(min) || !in20(max))
        return kFailCoordinate;
    std::uint16_t op = axis == 0 ? 0xF500 : 0xF600;
    return put({static_cast<std::uint16_t>(op | hiNibble(min) << 4 | hiNibble(max)), lo16(min), lo16(max)});
}

int ProgramEncoder::reference(std::uint16_t index)
{
    return put({0xF400, index});
}

// Extends the open run by raising the count in its token, so the values 5, 6 and 7 in a row give
// 0xF903 5 6 7. The count is one byte, so a new token starts after 255 values.
int ProgramEncoder::hierarchy(std::uint16_t value)
{
    if (runCount_ > 0 && runCount_ < 255) {
        if (out_.size() + 2 > capacity_)
            return kFailTooLarge;
        out_.push_back(static_cast<Byte>(value));
        out_.push_back(static_cast<Byte>(value >> 8));
        ++runCount_;
        // The count is the low byte of the token's word and therefore the first byte at runAt_.
        out_[runAt_] = static_cast<Byte>(runCount_);
        return kEncodeOk;
    }
    std::size_t at = out_.size();
    // put clears runCount_, so the run can be marked as open only afterwards.
    if (int rc = put({0xF901, value}); rc != kEncodeOk)
        return rc;
    runAt_ = at;
    runCount_ = 1;
    return kEncodeOk;
}

// Appends the item's words to the list. On failure nothing of this item is added, but words of
// earlier items stay, so the caller must then discard the list as plaid does.
int encodeFunctionItem(const FunctionItem& item, std::vector<std::uint16_t>& words)
{
    switch (item.kind) {
    case kItemFunc16:
    case kItemFunc17: {
        bool k16 = item.kind == kItemFunc16;
        if (item.value < 0 || item.value >= 32768 || item.field > 0xFF)
            return k16 ? kFailItem16 : kFailItem17;
        // One word when value and field are small: value 300, flag 1 and field 5 give 0x2595 for
        // kItemFunc16. With field 20 the same item needs 0xF014 0x0259.
        if (item.value < 512 && item.field <= 15) {
            words.push_back(static_cast<std::uint16_t>((k16 ? 0 : 0x4000) | item.value << 5 |
                                                       (item.flag & 1) << 4 | item.field));
        } else {
            words.push_back(static_cast<std::uint16_t>((k16 ? 0xF000 : 0xF100) | item.field));
            words.push_back(static_cast<std::uint16_t>(item.value << 1 | (item.flag & 1)));
        }
        return kEncodeOk;
    }
    case kItemFunc20:
        if (item.value < 0 || item.value >= 32768 || item.field > 0xFF)
            return kFailItem20;
        words.push_back(static_cast<std::uint16_t>(0xF200 | item.field));
        words.push_back(static_cast<std::uint16_t>(item.value << 1 | (item.flag & 1)));
        return kEncodeOk;
    case kItemConstant: {
        std::string text = constantText(item.constant);
        if (static_cast<int>(text.size()) > kMaxConstantCodes)
            return kFailConstant;
        // The first word takes three codes and each further word four, so three words hold the
        // limit of 11.
        int count = text.size() <= 3 ? 1 : text.size() <= 7 ? 2 : 3;
        std::vector<int> codes;
        for (char c : text)
            codes.push_back(constantCode(c));
        // Filler code 10 completes the last word; the decoder passes over it.
        codes.resize(static_cast<std::size_t>(3 + 4 * (count - 1)), 10);
        std::uint16_t first = static_cast<std::uint16_t>((0x8000 + 0x1000 * (count - 1)) | codes[0] |
                                                         codes[1] << 4 | codes[2] << 8);
        words.push_back(first);
        for (int wI = 1; wI < count; ++wI) {
            std::size_t at = static_cast<std::size_t>(3 + 4 * (wI - 1));
            words.push_back(static_cast<std::uint16_t>(codes[at] | codes[at + 1] << 4 | codes[at + 2] << 8 |
                                                       codes[at + 3] << 12));
        }
        return kEncodeOk;
    }
    case kItemFunc19:
        if (item.value < 0 || item.value > 22)
            return kFailItem19;
        words.push_back(static_cast<std::uint16_t>(0xC000 | (item.flag & 1) << 12 | item.value));
        return kEncodeOk;
    default:
        return kFailItemKind;
    }
}

namespace {

bool endingItem(const FunctionItem& f)
{
    return f.kind == kItemFunc19 && f.flag != 0;
}

// The mode written for a zone, and how many of its items follow.
std::pair<int, std::size_t> writtenMode(const Zone& z)
{
    switch (z.mode) {
    case 1:
        return {1, 1};
    case 2:
        // A pair closed by its second item can also be written as "until the ending item". If the
        // first item were an ending one too, the decoder would stop after it, so such a pair keeps
        // mode 2.
        if (z.items.size() >= 2 && endingItem(z.items[1]) && !endingItem(z.items[0]))
            return {3, 2};
        return {2, 2};
    case 3: {
        // Items behind the first ending one are not written, since the decoder would not read them
        // as part of this zone.
        for (std::size_t i = 0; i < z.items.size(); ++i)
            if (endingItem(z.items[i]))
                return {3, i + 1};
        return {3, z.items.size() + 1}; // no ending item: cannot be written
    }
    default:
        return {0, 0};
    }
}

// Adds a zone coordinate to a sorted edge list (at most 64 values, checked before every add).
bool addEdge(std::vector<std::int32_t>& list, std::int32_t v)
{
    if (list.size() >= kMaxEdges)
        return false;
    // Keeps the list sorted and free of duplicates, which indexOf needs for its binary search.
    // Once 64 values are held, even one that is already present fails.
    auto at = std::lower_bound(list.begin(), list.end(), v);
    if (at == list.end() || *at != v)
        list.insert(at, v);
    return true;
}

// v must be in the list; for a missing value the result would be the place where it belongs, not a
// match.
int indexOf(const std::vector<std::int32_t>& list, std::int32_t v)
{
    return static_cast<int>(std::lower_bound(list.begin(), list.end(), v) - list.begin());
}

} // namespace

// Writes zones as a grid: the distinct coordinates of each axis once, then zones that refer to
// them by index. X zones 10 to 20 and 20 to 30 give 0xF730 10 20 30, the header 0xF820, and the
// zones 0x0100 and 0x1200. All words are gathered first, so a failure writes nothing.
int ProgramEncoder::plaid(const PlaidBlock& block)
{
    std::vector<std::int32_t> edges[2];
    int zoneCount[2] = {0, 0};
    // One flag covers both axes: a single coordinate beyond 16 bits makes every edge of the block
    // two words long.
    bool wide = false;
    for (const Zone& z : block.zones) {
        int ax = z.axis == 0 ? 0 : 1;
        for (std::int32_t v : {z.from, z.to}) {
            if (!addEdge(edges[ax], v))
                return ax == 0 ? kFailXEdges : kFailYEdges;
            if (!in16(v))
                wide = true;
        }
        ++zoneCount[ax];
    }
    std::vector<std::uint16_t> words;
    std::size_t nx = edges[0].size(), ny = edges[1].size();
    if (nx > 255 || ny > 255)
        return kFailEdgeCount;
    if (nx <= 15 && ny <= 15) {
        words.push_back(static_cast<std::uint16_t>((wide ? 0xFA00 : 0xF700) | nx << 4 | ny));
    } else {
        words.push_back(wide ? 0xFFF1 : 0xFFF0);
        words.push_back(static_cast<std::uint16_t>(nx << 8 | ny));
    }
    for (const auto& list : edges)
        for (std::int32_t v : list) {
            words.push_back(lo16(v));
            if (wide)
                words.push_back(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16));
        }
    if (zoneCount[0] > 255 || zoneCount[1] > 255)
        return kFailZones;
    if (zoneCount[0] <= 15 && zoneCount[1] <= 15) {
        words.push_back(static_cast<std::uint16_t>(0xF800 | zoneCount[0] << 4 | zoneCount[1]));
    } else {
        words.push_back(0xFFF2);
        words.push_back(static_cast<std::uint16_t>(zoneCount[0] << 8 | zoneCount[1]));
    }
    // The decoder reads X zones before Y zones, so they are grouped here whatever their order in
    // the block; within an axis the order is kept.
    for (int ax = 0; ax < 2; ++ax) {
        for (const Zone& z : block.zones) {
            if ((z.axis == 0 ? 0 : 1) != ax)
                continue;
            int from = indexOf(edges[ax], z.from), to = indexOf(edges[ax], z.to);
            auto [mode, itemCount] = writtenMode(z);
            std::uint16_t flags = z.flags & 7;
            // The from index stops at 14 because 15 in the top nibble marks the two-word form.
            if (from <= 14 && to <= 15 && z.field <= 7) {
                words.push_back(
                    static_cast<std::uint16_t>(from << 12 | to << 8 | flags << 5 | mode << 3 | z.field));
            } else if (from <= 255 && to <= 255 && z.field <= 63) {
                words.push_back(static_cast<std::uint16_t>(0xF000 | flags << 9 | mode << 7 | z.field));
                words.push_back(static_cast<std::uint16_t>(from << 8 | to));
            } else {
                // Tells the X axis from the Y axis for this failure, whose return code is the same
                // for both.
                failedAxis_ = ax;
                return kFailZoneRange;
            }
            // Also catches the deliberately too large count that writtenMode returns for a list
            // without an ending item.
            if (itemCount > z.items.size())
                return kFailItemKind;
            for (std::size_t i = 0; i < itemCount; ++i)
                if (int rc = encodeFunctionItem(z.items[i], words); rc != kEncodeOk)
                    return rc;
        }
    }
    return put(words);
}

} // namespace karsel::outline
