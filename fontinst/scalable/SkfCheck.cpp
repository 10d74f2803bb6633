// Consistency check of a whole scalable font.
#include "fontinst/scalable/SkfCheck.h"

#include <vector>

namespace karsel::scalable {

namespace {

// Runs a font through one chain of checks and stops at the first fault, handing back its text and
// byte position. checkFont fills one CheckedFont as it goes: the layout first, then the list of
// record offsets, the constraint counts and the compound depths. The order matters, because later
// steps index the font with values that earlier ones have put in range. The records come last,
// since walking them needs the offsets to bound a record, the counts to judge its zones and the
// depths to follow its components.
struct CheckedFont {
    std::span<const Byte> font;
    FontLayout layout;
    DirectoryView dir;
    ConstraintCounts counts;
    std::vector<std::uint32_t> offsets; // totalChars + 1
    std::vector<signed char> depth;     // compound depth per character, -1 not known yet
};

// Needs k below totalChars, as it reads offsets[k + 1]. An empty record and one with identifier 0
// both count as absent.
bool present(const CheckedFont& f, std::size_t k)
{
    // A record too short for its identifier is refused on its own; here it is not present.
    return f.offsets[k + 1] - f.offsets[k] >= 2 && loadWord(f.font.data() + f.offsets[k], f.layout.key) != 0;
}

FontError checkHeader(CheckedFont& f)
{
    const std::span<const Byte> font = f.font;
    if (FontError e = readLayout(font, f.layout))
        return e;
    if (font[4] != '\r' || font[5] != '\n' || font[6] != 0 || font[7] != 0)
        return {"format identifier lacks CR LF and two zero bytes", 4};
    if (f.layout.fontSize != font.size())
        return {"font size differs from the data length", kFontSizeAt};
    if (f.layout.minFontBuffer != f.layout.charStart)
        return {"minimum font buffer differs from the character data start", kMinFontBufferAt};
    if (f.layout.unitsPerEm == 0)
        return {"units per em is zero", kUnitsPerEmAt};
    // A header without this field takes the units per em instead, so their zero test comes first
    // and names the right place.
    if (f.layout.metricResolution == 0)
        return {"metric resolution is zero", kMetricResolutionAt};
    return {};
}

FontError checkDirectory(CheckedFont& f)
{
    if (FontError e = readDirectory(f.font, f.layout, f.dir))
        return e;
    if (f.dir.entries != std::size_t{f.layout.totalChars} + 1)
        return {"directory length does not match the number of characters", f.layout.directoryStart};
    // Starting from charStart keeps the first record out of the blocks before it. Equal neighbours
    // are allowed and mean a hole.
    std::uint32_t previous = f.layout.charStart;
    for (std::size_t k = 0; k < f.dir.entries; ++k) {
        const std::uint32_t at = directoryEntry(f.font, f.layout.key, f.dir, k);
        if (at < previous)
            return {"directory offsets out of order", f.dir.firstEntryAt + k * f.dir.entrySize};
        f.offsets.push_back(previous = at);
    }
    // With the order proven, this equality puts every record inside the font, so the later
    // subtractions and subspans stay in range.
    if (f.offsets.back() != f.layout.fontSize)
        return {"closing directory entry differs from the font size",
                f.dir.firstEntryAt + f.layout.totalChars * f.dir.entrySize};
    return {};
}

class RecordChecker final : public CharacterVisitor {
  public:
    RecordChecker(const CheckedFont& f, std::size_t recordAt) : f_(f), recordAt_(recordAt) {}
    void component(const Component& c) override
    {
        // A callback cannot stop the walk, so once a fault is set the later calls do nothing and
        // the first one stands.
        if (error || c.index < f_.layout.totalChars) {
            if (!error && present(f_, c.index))
                components.push_back(c.index);
            else if (!error)
                error = {"component refers to an absent character", recordAt_ + c.indexAt};
            return;
        }
        error = {"component index beyond the directory", recordAt_ + c.indexAt};
    }
    void zone(const Zone& z) override
    {
        // Constraint entries are numbered from 2, so the highest is count + 1: with one
        // constraint, 2 passes and 3 is refused.
        const std::uint16_t count = z.group == 0 ? f_.counts.x : f_.counts.y;
        if (!error && z.number > count + 1u)
            error = {"zone refers to a missing constraint", recordAt_ + z.codeAt};
    }
    FontError error;
    std::vector<std::uint16_t> components;

  private:
    const CheckedFont& f_;
    std::size_t recordAt_;
};

// Walks character k and, for a compound, its components to the allowed depth.
FontError checkCharacter(CheckedFont& f, std::size_t k, int level)
{
    // Members of a cycle keep depth -1 while they are being walked, so the recursion goes round
    // until level 9 and ends here.
    if (level > kMaxCompoundDepth)
        return {"compound characters nested too deep or in a cycle", f.offsets[k]};
    if (f.depth[k] >= 0)
        return {};
    const std::span<const Byte> record = f.font.subspan(f.offsets[k], f.offsets[k + 1] - f.offsets[k]);
    RecordChecker check(f, f.offsets[k]);
    if (FontError e = walkCharacter(record, f.layout.key, f.offsets[k], check))
        return e;
    if (check.error)
        return check.error;
    signed char deepest = 0;
    for (const std::uint16_t c : check.components) {
        if (FontError e = checkCharacter(f, c, level + 1))
            return e;
        deepest = std::max<signed char>(deepest, static_cast<signed char>(f.depth[c] + 1));
    }
    f.depth[k] = deepest;
    return {};
}

// walkConstraints itself tests the flags, the parents and the table's end, so the check needs
// nothing from the entries.
class NoConstraintVisit final : public ConstraintVisitor {
  public:
    void entry(const ConstraintEntry&) override {}
};

FontError checkPairs(const CheckedFont& f)
{
    PairBlock block;
    if (FontError e = readPairBlock(f.font, f.layout, block))
        return e;
    const std::uint32_t first = f.layout.firstChar;
    for (std::size_t i = 0; i < block.count; ++i) {
        const KernPair p = pairAt(f.font, f.layout.key, block, i);
        // Pair codes start at firstChar: with firstChar 10 and two characters, 11 passes and 12 is
        // refused. A pair may name a hole.
        if (p.first < first || p.second < first || p.first - first >= f.layout.totalChars ||
            p.second - first >= f.layout.totalChars)
            return {"kerning pair refers to a character outside the directory",
                    block.pairsAt + i * block.pairSize};
    }
    return {};
}

} // namespace

FontError checkFont(std::span<const Byte> font)
{
    CheckedFont f;
    f.font = font;
    if (FontError e = checkHeader(f))
        return e;
    if (FontError e = checkDirectory(f))
        return e;
    if (FontError e = readConstraintCounts(font, f.layout, f.counts))
        return e;
    NoConstraintVisit none;
    if (FontError e = walkConstraints(font, f.layout, none))
        return e;
    if (FontError e = checkPairs(f))
        return e;
    f.depth.assign(f.layout.totalChars, -1);
    for (std::size_t k = 0; k < f.layout.totalChars; ++k) {
        // A hole has no record to walk; only its offsets were checked.
        if (f.offsets[k] == f.offsets[k + 1])
            continue;
        if (f.offsets[k + 1] - f.offsets[k] < 2)
            return {"character record too short", f.offsets[k]};
        if (FontError e = checkCharacter(f, k, 0))
            return e;
    }
    return {};
}

} // namespace karsel::scalable
