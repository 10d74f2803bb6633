// The subset run: the plan marks the characters, components, constraints and pairs that stay
// and gives them their new numbers; the write then emits the subset font from the plan.
#include "fontinst/scalable/SkfSubset.h"

#include "fontinst/scalable/SkfFont.h"
#include "fontinst/scalable/SkfWorkChain.h"

#include <algorithm>

namespace karsel::scalable {

// Builds a subset font from the characters a set asks for and the components they are made of.
// subsetFont() drives one SubsetRun: plan() fills the tables in Plan, write() emits a whole font
// from them and may run twice, and release() hands the tables back. Character records are walked
// once with MarkVisitor to find what they need, and again with EmitVisitor to copy them with new
// numbers. The source's key scrambles the output too, because the header bytes that give the key
// are copied unchanged.
std::array<Byte, 10> dateField(const FontDate& date)
{
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month or day out of range falls back to Jan or 00, which keeps the field at its fixed
    // width and the month index inside the table.
    const int month = date.month >= 1 && date.month <= 12 ? date.month - 1 : 0;
    const int day = date.day >= 0 && date.day <= 99 ? date.day : 0;
    // The second remainder brings negative years into 0 to 99: -1 becomes 99, and 1992 becomes 92.
    const int year = ((date.year % 100) + 100) % 100;
    std::array<Byte, 10> f{};
    f[0] = static_cast<Byte>('0' + day / 10);
    f[1] = static_cast<Byte>('0' + day % 10);
    f[2] = ' ';
    for (int i = 0; i < 3; ++i)
        f[3 + i] = static_cast<Byte>(kMonths[month][i]);
    f[6] = ' ';
    f[7] = static_cast<Byte>('0' + year / 10);
    f[8] = static_cast<Byte>('0' + year % 10);
    f[9] = 0;
    return f;
}

namespace {

// Means "no entry" in the signed tables. It has to differ from 0, which is a valid index and a
// valid constraint number.
constexpr std::int32_t kNone = -1;
// Identifiers are 16-bit, so a table of this size can be indexed by any identifier read from a
// font.
constexpr std::size_t kIdentifiers = 65536;

// Flags of a source character in the plan.
constexpr Byte kWalked = 1;  // its needs have been marked
constexpr Byte kPending = 2; // it is in the pending component list

// One source constraint entry, where it lies and what its parent is.
struct ConstraintSlot {
    std::uint32_t at = 0;
    std::uint8_t length = 0;
    std::uint8_t flags = 0;
    // 0 when the entry has no parent. The marking and the writing both test this field to decide
    // whether `parent` counts.
    std::uint8_t parentLength = 0;
    std::uint16_t parent = 0;
};

// A pair whose two characters are both in the subset, with its indices already translated. The
// adjustment stays in the source and is reached by offset, so sorting moves only these small
// records.
struct KeptPair {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint32_t sourceOrder = 0;
    std::uint32_t adjustAt = 0;
};

// Everything the plan holds; all of it lives in the run's work chain.
struct Plan {
    std::size_t sourceChars = 0;
    std::span<std::uint32_t> sourceOffset;   // sourceChars + 1 entries
    std::span<std::uint16_t> sourceId;       // 0 for an absent character
    std::span<std::int32_t> sourceIndexOfId; // lowest source index with the identifier
    std::span<Byte> sourceState;
    // Source indices in the order they were first needed. One place for each source character is
    // enough, since kPending lets each in once.
    std::span<std::uint32_t> pending;
    std::size_t pendingCount = 0;
    std::span<std::int32_t> subsetId; // per subset index; 0 below the first code, -1 unmapped
    std::size_t subsetCount = 0;
    std::span<std::int32_t> subsetIndexOfId; // lowest subset index with the identifier
    std::uint16_t groupCount[2] = {};
    std::span<ConstraintSlot> slots[2];
    std::span<Byte> marked[2]; // per constraint number, 0 and 1 included
    // The new number for each old one, or kNone for a constraint that is dropped.
    std::span<std::int32_t> renumber[2];
};

class SubsetRun;

// Marks what one character needs: its components go to the pending list, the constraints of
// its zones are marked with their parent chains.
class MarkVisitor final : public CharacterVisitor {
  public:
    explicit MarkVisitor(SubsetRun& run) : run_(run) {}
    void component(const Component& c) override;
    void zone(const Zone& z) override;
    // The visitor calls return nothing, so the first failure is held here and later calls do
    // nothing. The caller must read it after the walk.
    int result = kSubsetOk;

  private:
    SubsetRun& run_;
};

// Copies one character record with its component indices and zone constraint numbers
// replaced by their subset numbers.
class EmitVisitor final : public CharacterVisitor {
  public:
    EmitVisitor(SubsetRun& run, std::span<const Byte> record, FontWriter& out)
        : run_(run), record_(record), out_(out)
    {
    }
    void component(const Component& c) override;
    void zone(const Zone& z) override;
    // Copies what follows the last replaced field. A record without components or zones is copied
    // whole by this call.
    void finish() { copyTo(record_.size()); }
    int result = kSubsetOk;

  private:
    // Copies the source bytes from the last handled position up to `end`. The fields must arrive
    // in rising order, as an `end` below copied_ would make the unsigned length wrap round.
    void copyTo(std::size_t end)
    {
        out_.bytes(record_.subspan(copied_, end - copied_));
        copied_ = end;
    }
    SubsetRun& run_;
    std::span<const Byte> record_;
    FontWriter& out_;
    // The position in the source record up to which bytes have been copied or replaced. It is not
    // the output length, which differs once a number changes width.
    std::size_t copied_ = 0;
};

class SubsetRun {
  public:
    SubsetRun(std::span<const Byte> source, const fontinst::CharSet& charSet, const SubsetOptions& options,
              const FontDate& date, std::size_t memoryLimit)
        : src_(source), set_(charSet), options_(options), date_(date), chain_(memoryLimit)
    {
    }

    [[nodiscard]] int plan();
    [[nodiscard]] int write(bool wideDirectory, Bytes& font);
    [[nodiscard]] int release();

    // For the visitors.
    [[nodiscard]] int addComponent(std::uint16_t relativeIndex);
    [[nodiscard]] int markConstraint(int group, std::uint16_t number);
    [[nodiscard]] std::int32_t componentSubsetIndex(std::uint16_t relativeIndex) const;
    [[nodiscard]] std::int32_t newConstraintNumber(int group, std::uint16_t number) const;

  private:
    [[nodiscard]] int checkCharSet() const;
    [[nodiscard]] int readSourceDirectory();
    [[nodiscard]] int buildSubsetDirectory();
    [[nodiscard]] int readConstraints();
    [[nodiscard]] int markCharacter(std::uint32_t sourceIndex);
    [[nodiscard]] int markAll();
    [[nodiscard]] int appendComponents();
    void renumberConstraints();
    [[nodiscard]] std::span<const Byte> sourceRecord(std::uint32_t k) const
    {
        return src_.subspan(plan_.sourceOffset[k], plan_.sourceOffset[k + 1] - plan_.sourceOffset[k]);
    }

    void writeHeaderBlock(ByteWriter& out) const;
    [[nodiscard]] int writeConstraints(FontWriter& out) const;
    [[nodiscard]] int writePairs(ByteWriter& out, FontWriter& fw, std::uint16_t& written);
    [[nodiscard]] int writeCharacters(FontWriter& out, std::span<std::int32_t> recordAt);
    [[nodiscard]] int completeLayout(ByteWriter& out, bool wide, std::span<const std::int32_t> recordAt,
                                     std::uint16_t pairsWritten) const;
    [[nodiscard]] std::size_t privateAt(std::size_t field) const { return layout_.headerSize + field; }

    // An empty block counts as failure only when something was asked for. A group without
    // constraints therefore does not look like a lack of memory.
    template <typename T> [[nodiscard]] bool take(std::span<T>& block, std::size_t count, T initial = T{})
    {
        block = chain_.take<T>(count, initial);
        return count == 0 || !block.empty();
    }

    // The source bytes and the set are borrowed, so both must outlive the run.
    std::span<const Byte> src_;
    const fontinst::CharSet& set_;
    SubsetOptions options_;
    FontDate date_;
    WorkChain chain_;
    FontLayout layout_;
    DirectoryView dir_;
    Plan plan_;
    std::int32_t lastCode_ = 0;
};

void MarkVisitor::component(const Component& c)
{
    if (result == kSubsetOk)
        result = run_.addComponent(c.index);
}

void MarkVisitor::zone(const Zone& z)
{
    if (result == kSubsetOk)
        result = run_.markConstraint(z.group, z.number);
}

// Swaps in the component's subset index. Only the wide-index bit of the format byte and the index
// itself change; the bytes between them are copied as they are. The record may therefore grow or
// shrink by a byte.
void EmitVisitor::component(const Component& c)
{
    if (result != kSubsetOk)
        return;
    const std::int32_t index = run_.componentSubsetIndex(c.index);
    // The plan gave every component a place, so a failed lookup here is an internal error and not
    // a fault of the source.
    if (index < 0 || index > 0xFFFF) {
        result = kSubsetInternal;
        return;
    }
    copyTo(c.formatAt);
    // 255 is written as one byte with the bit clear, 256 as a scrambled word with it set.
    const bool wide = index >= 256;
    out_.byte(static_cast<Byte>((c.format & ~kCompWideIndex) | (wide ? kCompWideIndex : 0)));
    copied_ = c.formatAt + 1;
    copyTo(c.indexAt);
    if (wide)
        out_.word(static_cast<std::uint16_t>(index));
    else
        out_.byte(static_cast<Byte>(index));
    copied_ = c.indexAt + c.indexLength;
}

// Swaps in the new constraint number and leaves the zone's value alone. The code may become
// shorter: 300 takes two bytes, but renumbered to 40 it takes one.
void EmitVisitor::zone(const Zone& z)
{
    if (result != kSubsetOk)
        return;
    const std::int32_t number = run_.newConstraintNumber(z.group, z.number);
    if (number < 0) {
        result = kSubsetInternal;
        return;
    }
    copyTo(z.codeAt);
    out_.index(static_cast<std::uint16_t>(number));
    copied_ = z.codeAt + z.codeLength;
}

int SubsetRun::checkCharSet() const
{
    if (set_.ids.empty())
        return kSubsetCharSetBad;
    // The last code must fit 16 bits: a first code of 65535 passes with one identifier and fails
    // with two.
    if (set_.firstCode + set_.ids.size() - 1 > 0xFFFF)
        return kSubsetCharSetBad;
    return kSubsetOk;
}

// The source directory table: every entry up to the one that equals the font size, with the
// identifier at the start of each record (0 for an absent character).
int SubsetRun::readSourceDirectory()
{
    if (readLayout(src_, layout_) || readDirectory(src_, layout_, dir_))
        return kSubsetSourceBad;
    std::size_t n = 0;
    // Characters absent at the end of the font have the font size as their offset, so the first
    // such entry closes the last real record. Later entries are left out of sourceChars.
    while (n < dir_.entries && directoryEntry(src_, layout_.key, dir_, n) != layout_.fontSize)
        ++n;
    if (n == dir_.entries)
        return kSubsetSourceBad;
    plan_.sourceChars = n;
    if (!take(plan_.sourceOffset, n + 1) || !take(plan_.sourceId, n) ||
        !take(plan_.sourceIndexOfId, kIdentifiers, kNone) || !take(plan_.sourceState, n) || !take(plan_.pending, n))
        return kSubsetNoMemory;
    // Offsets may not fall, start before the character data or pass the end of the font.
    // sourceRecord() subtracts neighbouring offsets unchecked and relies on this.
    std::uint32_t previous = layout_.charStart;
    for (std::size_t k = 0; k <= n; ++k) {
        const std::uint32_t at = directoryEntry(src_, layout_.key, dir_, k);
        if (at < previous || at > layout_.fontSize)
            return kSubsetSourceBad;
        plan_.sourceOffset[k] = previous = at;
    }
    // Two equal offsets mean an absent character, whose identifier keeps its initial 0.
    for (std::size_t k = 0; k < n; ++k) {
        if (plan_.sourceOffset[k] == plan_.sourceOffset[k + 1])
            continue;
        if (plan_.sourceOffset[k + 1] - plan_.sourceOffset[k] < 2)
            return kSubsetSourceBad;
        const std::uint16_t id = loadWord(src_.data() + plan_.sourceOffset[k], layout_.key);
        plan_.sourceId[k] = id;
        // The first record with an identifier wins. Identifier 0 is never entered, so looking it
        // up gives kNone.
        if (id != 0 && plan_.sourceIndexOfId[id] == kNone)
            plan_.sourceIndexOfId[id] = static_cast<std::int32_t>(k);
    }
    return kSubsetOk;
}

// The subset directory table: codes 0 to the last code of the set, then room for every
// component that may be appended.
int SubsetRun::buildSubsetDirectory()
{
    lastCode_ = set_.firstCode + static_cast<std::int32_t>(set_.ids.size()) - 1;
    // Codes 32 to 126 with 200 source characters need 127 + 200 = 327 entries. Each source
    // character is appended at most once, so appendComponents() needs no bounds check.
    const std::size_t capacity = static_cast<std::size_t>(lastCode_) + 1 + plan_.sourceChars;
    if (!take(plan_.subsetId, capacity) || !take(plan_.subsetIndexOfId, kIdentifiers, kNone))
        return kSubsetNoMemory;
    for (std::size_t i = 0; i < set_.ids.size(); ++i) {
        const std::int32_t id = set_.ids[i] < 0 ? kNone : set_.ids[i];
        const std::size_t index = static_cast<std::size_t>(set_.firstCode) + i;
        plan_.subsetId[index] = id;
        // An identifier too large for the table is not entered, but it stays in subsetId, where
        // markAll() reports it as missing. A repeated identifier maps to its lowest code.
        if (id > 0 && id < static_cast<std::int32_t>(kIdentifiers) && plan_.subsetIndexOfId[id] == kNone)
            plan_.subsetIndexOfId[id] = static_cast<std::int32_t>(index);
    }
    // The count includes the codes below the first one, so that subsetId is indexed by code
    // directly. Loops over real characters start at the first code.
    plan_.subsetCount = static_cast<std::size_t>(lastCode_) + 1;
    return kSubsetOk;
}

// Files each constraint under its group and number, with constraint 2 in slot 0. It keeps only the
// offset and length of the entry, whose bytes writeConstraints() fetches from the source. The
// slots must have been sized from the same table's counts.
class SlotCollector final : public ConstraintVisitor {
  public:
    explicit SlotCollector(std::span<ConstraintSlot> (&slots)[2]) : slots_(slots) {}
    void entry(const ConstraintEntry& e) override
    {
        ConstraintSlot& s = slots_[e.group][e.number - 2];
        s.at = static_cast<std::uint32_t>(e.at);
        s.length = static_cast<std::uint8_t>(e.length);
        s.flags = e.flags;
        s.parentLength = static_cast<std::uint8_t>(e.hasParent ? e.parentLength : 0);
        s.parent = e.parent;
    }

  private:
    std::span<ConstraintSlot> (&slots_)[2];
};

int SubsetRun::readConstraints()
{
    ConstraintCounts counts;
    if (readConstraintCounts(src_, layout_, counts))
        return kSubsetSourceBad;
    plan_.groupCount[0] = counts.x;
    plan_.groupCount[1] = counts.y;
    for (int g = 0; g < 2; ++g) {
        const std::size_t count = plan_.groupCount[g];
        // The slots start at constraint 2, while the marks and new numbers are indexed by the
        // number itself and so need two more places.
        if (!take(plan_.slots[g], count) || !take(plan_.marked[g], count + 2) ||
            !take(plan_.renumber[g], count + 2))
            return kSubsetNoMemory;
        // Numbers 0 and 1 have no table entry. Marking them now ends every parent chain that
        // reaches them, before number - 2 could go below zero.
        plan_.marked[g][0] = plan_.marked[g][1] = 1;
    }
    SlotCollector collect(plan_.slots);
    if (walkConstraints(src_, layout_, collect))
        return kSubsetSourceBad;
    return kSubsetOk;
}

// Queues a component, given by its source index, for marking and appending. An absent character is
// an error, while a repeated request does nothing, which keeps the pending list within its room.
int SubsetRun::addComponent(std::uint16_t relativeIndex)
{
    if (relativeIndex >= plan_.sourceChars || plan_.sourceId[relativeIndex] == 0)
        return kSubsetSourceBad;
    Byte& state = plan_.sourceState[relativeIndex];
    if (state & kPending)
        return kSubsetOk;
    state |= kPending;
    plan_.pending[plan_.pendingCount++] = relativeIndex;
    return kSubsetOk;
}

// Marks a constraint and its parent chain up to the first entry already marked. Every step
// marks a new entry, so a chain (even a cyclic one) ends within the group's size.
int SubsetRun::markConstraint(int group, std::uint16_t number)
{
    const std::size_t count = plan_.groupCount[group];
    // A group of 5 constraints has the numbers 2 to 6, so count + 1 is the highest valid one.
    if (number > count + 1)
        return kSubsetSourceBad;
    std::size_t steps = 0;
    while (!plan_.marked[group][number]) {
        plan_.marked[group][number] = 1;
        const ConstraintSlot& s = plan_.slots[group][number - 2];
        if (s.parentLength == 0 || ++steps > count)
            break;
        // walkConstraints() has already refused parents outside the group, so this number is used
        // as an index without a further check.
        number = s.parent;
    }
    return kSubsetOk;
}

// Marks the needs of one source character, once, even if it is both in the set and a component.
// Its components are only queued, so deep nesting, or a character that names itself, causes no
// recursion.
int SubsetRun::markCharacter(std::uint32_t k)
{
    Byte& state = plan_.sourceState[k];
    if (state & kWalked)
        return kSubsetOk;
    state |= kWalked;
    MarkVisitor mark(*this);
    if (walkCharacter(sourceRecord(k), layout_.key, plan_.sourceOffset[k], mark))
        return kSubsetSourceBad;
    // The walk can succeed although a visitor call failed, so the visitor's own result decides.
    return mark.result;
}

// Starts from the set's characters and follows their components until nothing new turns up. Codes
// with 0 or no identifier stay empty, but an identifier the source lacks fails the whole run.
int SubsetRun::markAll()
{
    for (std::size_t i = static_cast<std::size_t>(set_.firstCode); i < plan_.subsetCount; ++i) {
        const std::int32_t id = plan_.subsetId[i];
        if (id <= 0)
            continue;
        if (id >= static_cast<std::int32_t>(kIdentifiers) || plan_.sourceIndexOfId[id] == kNone)
            return kSubsetCharMissing;
        if (int r = markCharacter(static_cast<std::uint32_t>(plan_.sourceIndexOfId[id])); r != kSubsetOk)
            return r;
    }
    // The list grows while it is walked; every source character enters it at most once.
    for (std::size_t p = 0; p < plan_.pendingCount; ++p)
        if (int r = markCharacter(plan_.pending[p]); r != kSubsetOk)
            return r;
    return kSubsetOk;
}

// Places the components that the set does not map itself after its last code: for codes 32 to 126
// the first one gets index 127. They have no code in the set and are there only for the characters
// built from them.
int SubsetRun::appendComponents()
{
    for (std::size_t p = 0; p < plan_.pendingCount; ++p) {
        const std::uint16_t id = plan_.sourceId[plan_.pending[p]];
        if (plan_.subsetIndexOfId[id] != kNone)
            continue;
        plan_.subsetIndexOfId[id] = static_cast<std::int32_t>(plan_.subsetCount);
        plan_.subsetId[plan_.subsetCount++] = id;
    }
    // The number of characters goes into a 16-bit header field.
    if (plan_.subsetCount - static_cast<std::size_t>(set_.firstCode) > 0xFFFF)
        return kSubsetInternal;
    return kSubsetOk;
}

// Closes the gaps left by dropped constraints and keeps their order. With only 3 and 5 marked, 3
// becomes 2 and 5 becomes 3. A new number is thus never above the old one, which the parent check
// in writeConstraints() relies on.
void SubsetRun::renumberConstraints()
{
    for (int g = 0; g < 2; ++g) {
        std::int32_t next = 2;
        plan_.renumber[g][0] = 0;
        plan_.renumber[g][1] = 1;
        for (std::size_t i = 2; i < plan_.marked[g].size(); ++i)
            plan_.renumber[g][i] = plan_.marked[g][i] ? next++ : kNone;
    }
}

// The order of the steps matters. The subset tables are sized from the source's character count,
// and marking needs both directories and the constraint slots. Appending and renumbering can only
// start once all marks and pending entries are there.
int SubsetRun::plan()
{
    if (options_.sourcePlatform != 1 || options_.subsetPlatform != 1)
        return kSubsetBadPlatform;
    if (int r = checkCharSet(); r != kSubsetOk)
        return r;
    if (int r = readSourceDirectory(); r != kSubsetOk)
        return r;
    if (int r = buildSubsetDirectory(); r != kSubsetOk)
        return r;
    if (int r = readConstraints(); r != kSubsetOk)
        return r;
    if (int r = markAll(); r != kSubsetOk)
        return r;
    if (int r = appendComponents(); r != kSubsetOk)
        return r;
    renumberConstraints();
    return kSubsetOk;
}

// Goes from source index to identifier to subset index, then makes the result relative to the
// first code: index 130 with first code 32 gives 98. An absent character has identifier 0, which
// has no entry, and so gives kNone.
std::int32_t SubsetRun::componentSubsetIndex(std::uint16_t relativeIndex) const
{
    if (relativeIndex >= plan_.sourceChars)
        return kNone;
    const std::int32_t index = plan_.subsetIndexOfId[plan_.sourceId[relativeIndex]];
    return index == kNone ? kNone : index - set_.firstCode;
}

std::int32_t SubsetRun::newConstraintNumber(int group, std::uint16_t number) const
{
    return number < plan_.renumber[group].size() ? plan_.renumber[group][number] : kNone;
}

void SubsetRun::writeHeaderBlock(ByteWriter& out) const
{
    // Copies the header and private header whole, then patches fields over them. Sizes and block
    // offsets are still those of the source until write() and completeLayout() replace them. The
    // directory's own offset stays valid, as it starts at the same place.
    out.bytes(src_.first(layout_.directoryStart));
    out.putBytes(kDateAt, dateField(date_));
    // Starting from zeros clears the whole 70-byte field, so nothing of a longer old name is left
    // behind a shorter label.
    Byte name[kLayoutNameLength] = {};
    // Cut to 65 bytes, the label ends at byte 168, which leaves byte 169 zero before the vendor
    // characters.
    const std::size_t labelLength = std::min(set_.label.size(), kLabelLength);
    std::copy_n(set_.label.begin(), labelLength, name);
    name[kVendorIdAt - kLayoutNameAt] = static_cast<Byte>(set_.vendorId[0]);
    name[kVendorIdAt - kLayoutNameAt + 1] = static_cast<Byte>(set_.vendorId[1]);
    name[kCharSetIdAt - kLayoutNameAt] = static_cast<Byte>(set_.charSetId[0]);
    name[kCharSetIdAt - kLayoutNameAt + 1] = static_cast<Byte>(set_.charSetId[1]);
    out.putBytes(kLayoutNameAt, name);
    out.putBE16(kFirstCharAt, static_cast<std::uint16_t>(set_.firstCode));
    // Counts only the set's own codes; appended components appear in the total that
    // completeLayout() writes.
    out.putBE16(kLayoutCountAt, static_cast<std::uint16_t>(set_.ids.size()));
}

int SubsetRun::writeConstraints(FontWriter& out) const
{
    std::uint16_t kept[2] = {};
    // Marks are 0 or 1, so their sum is the number kept. The two counts come before the entries in
    // the block.
    for (int g = 0; g < 2; ++g)
        for (std::size_t i = 2; i < plan_.marked[g].size(); ++i)
            kept[g] = static_cast<std::uint16_t>(kept[g] + plan_.marked[g][i]);
    out.index(kept[0]);
    out.index(kept[1]);
    for (int g = 0; g < 2; ++g) {
        for (std::size_t i = 2; i < plan_.marked[g].size(); ++i) {
            if (!plan_.marked[g][i])
                continue;
            const ConstraintSlot& s = plan_.slots[g][i - 2];
            const std::span<const Byte> entry = src_.subspan(s.at, s.length);
            // Without a parent the entry holds no constraint number, so it is copied as it stands.
            if (s.parentLength == 0) {
                out.bytes(entry);
                continue;
            }
            const std::int32_t parent = plan_.renumber[g][s.parent];
            // Marking a constraint marks its parent too, so a missing parent means the plan is
            // wrong, as does a number that grew.
            if (parent < 0 || parent > s.parent)
                return kSubsetInternal;
            // Flags bit 0 gives the width of the parent and must agree with what follows. A parent
            // that goes from 300 to 40 clears the bit and shortens the entry by a byte.
            const bool wide = parent >= 256;
            out.byte(static_cast<Byte>((s.flags & ~0x01) | (wide ? 0x01 : 0)));
            out.byte(entry[1]);
            if (wide)
                out.word(static_cast<std::uint16_t>(parent));
            else
                out.byte(static_cast<Byte>(parent));
            out.bytes(entry.subspan(2 + s.parentLength));
        }
    }
    return out.ok() ? kSubsetOk : kSubsetInternal;
}

// Writes the pairs whose two characters are both in the subset, with new indices and in sorted
// order. If pairs are dropped or the source has none, no byte is written, not even the format
// byte, and `written` stays 0.
int SubsetRun::writePairs(ByteWriter& out, FontWriter& fw, std::uint16_t& written)
{
    written = 0;
    if (options_.dropPairs)
        return kSubsetOk;
    PairBlock block;
    if (readPairBlock(src_, layout_, block))
        return kSubsetSourceBad;
    if (!block.present)
        return kSubsetOk;
    std::span<KeptPair> kept;
    if (!take(kept, block.count))
        return kSubsetNoMemory;
    std::size_t keptCount = 0;
    bool needsWide = false;
    for (std::size_t i = 0; i < block.count; ++i) {
        const KernPair p = pairAt(src_, layout_.key, block, i);
        std::int32_t index[2];
        const std::uint16_t both[2] = {p.first, p.second};
        for (int j = 0; j < 2; ++j) {
            // Pair indices count from the source's first character: with a first character of 32,
            // index 65 is source character 33. The test stops the subtraction from going negative.
            if (both[j] < layout_.firstChar) return kSubsetSourceBad;
            const std::size_t k = static_cast<std::size_t>(both[j] - layout_.firstChar);
            // Entries after the first one that equals the font size are absent characters.
            if (k >= dir_.entries - 1) return kSubsetSourceBad;
            const std::uint16_t id = k < plan_.sourceChars ? plan_.sourceId[k] : 0;
            // Pairs use the full subset index, while components use one relative to the first
            // code.
            index[j] = id == 0 ? kNone : plan_.subsetIndexOfId[id];
        }
        if (index[0] == kNone || index[1] == kNone)
            continue;
        needsWide = needsWide || index[0] >= 256 || index[1] >= 256;
        // Storing the adjustment as an offset relies on adjustBytes being a view into the source
        // font itself.
        kept[keptCount++] = {static_cast<std::uint16_t>(index[0]), static_cast<std::uint16_t>(index[1]),
                             static_cast<std::uint32_t>(i),
                             static_cast<std::uint32_t>(p.adjustBytes.data() - src_.data())};
    }
    // A later pair goes before an earlier one with the same two indices.
    std::sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(keptCount),
              [](const KeptPair& a, const KeptPair& b) {
                  if (a.first != b.first)
                      return a.first < b.first;
                  if (a.second != b.second)
                      return a.second < b.second;
                  // Source order differs for every kept pair, so no two compare equal and the
                  // result does not depend on std::sort being unstable.
                  return a.sourceOrder > b.sourceOrder;
              });
    // A subset index that does not fit one byte switches the block to 16-bit indices.
    const Byte format = static_cast<Byte>(block.format | (needsWide ? kPairWideIndex : 0));
    // A source block that is already wide stays wide, even if all the new indices would fit one
    // byte.
    const bool wideIndex = (format & kPairWideIndex) != 0;
    const std::size_t adjustLength = (format & kPairWideAdjust) ? 2 : 1;
    out.u8(format);
    // The one-byte form has a 16-bit value after the format byte. It is copied still scrambled,
    // which works because the key is the same.
    if (!(format & kPairWideAdjust))
        out.bytes(src_.subspan(layout_.pairStart + 1, 2));
    for (std::size_t i = 0; i < keptCount; ++i) {
        if (wideIndex)
            fw.word(kept[i].first), fw.word(kept[i].second);
        else
            out.u8(static_cast<Byte>(kept[i].first)), out.u8(static_cast<Byte>(kept[i].second));
        out.bytes(src_.subspan(kept[i].adjustAt, adjustLength));
    }
    written = static_cast<std::uint16_t>(keptCount);
    // Given back here because write() may run a second time and release() fails if any block is
    // still held.
    chain_.give(kept);
    return kSubsetOk;
}

// Emits the records in subset order and notes where each begins, relative to the first code. An
// identifier mapped to two codes has its record written twice.
int SubsetRun::writeCharacters(FontWriter& out, std::span<std::int32_t> recordAt)
{
    const std::size_t first = static_cast<std::size_t>(set_.firstCode);
    for (std::size_t i = first; i < plan_.subsetCount; ++i) {
        const std::int32_t id = plan_.subsetId[i];
        if (id <= 0) {
            recordAt[i - first] = kNone;
            continue;
        }
        recordAt[i - first] = static_cast<std::int32_t>(out.pos());
        // markAll() has refused identifiers the source lacks, so this lookup always finds a
        // character.
        const std::uint32_t k = static_cast<std::uint32_t>(plan_.sourceIndexOfId[id]);
        const std::span<const Byte> record = sourceRecord(k);
        EmitVisitor emit(*this, record, out);
        if (walkCharacter(record, layout_.key, plan_.sourceOffset[k], emit))
            return kSubsetSourceBad;
        if (emit.result != kSubsetOk)
            return emit.result;
        emit.finish();
        // A directory offset has three bytes and cannot hold more than 0xFFFFFF.
        if (out.pos() > 0xFFFFFF)
            return kSubsetInternal;
    }
    return kSubsetOk;
}

// Sizes, counts and the directory with the real offsets; an absent character takes the offset
// of the next present one (the font size when none follows).
int SubsetRun::completeLayout(ByteWriter& out, bool wide, std::span<const std::int32_t> recordAt,
                              std::uint16_t pairsWritten) const
{
    FontWriter fw(out, layout_.key);
    const std::uint32_t fontSize = static_cast<std::uint32_t>(out.size());
    const std::size_t entrySize = wide ? 3 : 2;
    if (!wide && fontSize > 0xFFFF)
        return kSubsetInternal;
    out.putBE32(kFontSizeAt, fontSize);
    fw.putOffset(privateAt(kPrivFontEnd), fontSize);
    out.putBE16(kPairCountAt, pairsWritten);
    out.putBE16(kTotalCharsAt, static_cast<std::uint16_t>(recordAt.size()));
    // Read back from the private header, where write() stored it just before the first record.
    const std::uint32_t charStart = loadOffset(out.data().data() + privateAt(kPrivCharData), layout_.key);
    out.putBE32(kMinFontBufferAt, charStart);
    const std::size_t entriesAt = layout_.directoryStart + 1;
    std::uint32_t next = fontSize;
    auto putEntry = [&](std::size_t k, std::uint32_t v) {
        if (wide)
            fw.putOffset(entriesAt + k * entrySize, v);
        else
            fw.putWord(entriesAt + k * entrySize, static_cast<std::uint16_t>(v));
    };
    putEntry(recordAt.size(), fontSize);
    // Runs backwards so that `next` already holds the following present record. Records at 500,
    // none and 620 in a font of 700 bytes give the entries 500, 620, 620 and the closing 700.
    for (std::size_t k = recordAt.size(); k-- > 0;) {
        if (recordAt[k] != kNone)
            next = static_cast<std::uint32_t>(recordAt[k]);
        putEntry(k, next);
    }
    return out.ok() && fw.ok() ? kSubsetOk : kSubsetInternal;
}

// Emits the blocks in file order and patches each offset when the output reaches that block. The
// directory is only reserved at first, because its entries depend on record positions known at the
// end. The plan is left unchanged, so a second call can use the other entry width.
int SubsetRun::write(bool wide, Bytes& font)
{
    ByteWriter out;
    FontWriter fw(out, layout_.key);
    writeHeaderBlock(out);
    const std::size_t total = plan_.subsetCount - static_cast<std::size_t>(set_.firstCode);
    out.u8(wide ? 1 : 0);
    // One entry more than there are characters, for the closing offset: 100 characters reserve 303
    // bytes wide or 202 narrow.
    out.zeros((wide ? 3 : 2) * (total + 1));
    fw.putOffset(privateAt(kPrivConstraints), static_cast<std::uint32_t>(out.size()));
    if (int r = writeConstraints(fw); r != kSubsetOk)
        return r;
    fw.putOffset(privateAt(kPrivTracks), static_cast<std::uint32_t>(out.size()));
    // Dropping the tracks leaves an empty block, whose offset equals that of the pairs. Otherwise
    // the bytes are copied as they are and the copied header keeps its count.
    if (options_.dropTracks)
        out.putBE16(kTrackCountAt, 0);
    else
        out.bytes(src_.subspan(layout_.trackStart, layout_.pairStart - layout_.trackStart));
    fw.putOffset(privateAt(kPrivPairs), static_cast<std::uint32_t>(out.size()));
    std::uint16_t pairsWritten = 0;
    if (int r = writePairs(out, fw, pairsWritten); r != kSubsetOk)
        return r;
    fw.putOffset(privateAt(kPrivCharData), static_cast<std::uint32_t>(out.size()));
    std::span<std::int32_t> recordAt;
    if (!take(recordAt, total))
        return kSubsetNoMemory;
    if (int r = writeCharacters(fw, recordAt); r != kSubsetOk)
        return r;
    if (int r = completeLayout(out, wide, recordAt, pairsWritten); r != kSubsetOk)
        return r;
    chain_.give(recordAt);
    if (!out.ok() || !fw.ok())
        return kSubsetInternal;
    // The caller's font is replaced only after a complete write.
    font = out.take();
    return kSubsetOk;
}

// Gives every plan table back; a block still held afterwards is a leak in the run itself.
int SubsetRun::release()
{
    chain_.give(plan_.sourceOffset);
    chain_.give(plan_.sourceId);
    chain_.give(plan_.sourceIndexOfId);
    chain_.give(plan_.sourceState);
    chain_.give(plan_.pending);
    chain_.give(plan_.subsetId);
    chain_.give(plan_.subsetIndexOfId);
    for (int g = 0; g < 2; ++g) {
        chain_.give(plan_.slots[g]);
        chain_.give(plan_.marked[g]);
        chain_.give(plan_.renumber[g]);
    }
    // Drops the spans and counts, so that nothing in the run still refers to blocks already given
    // back.
    plan_ = Plan{};
    return chain_.blocksHeld() == 0 ? kSubsetOk : kSubsetInternal;
}

} // namespace

SubsetOutcome subsetFont(std::span<const Byte> source, const fontinst::CharSet& charSet,
                         const SubsetOptions& options, const FontDate& date, std::size_t memoryLimit)
{
    SubsetOutcome outcome;
    SubsetRun run(source, charSet, options, date, memoryLimit);
    Bytes font;
    int r = run.plan();
    // The wide form is tried first because the size is known only after a full write. The narrow
    // one saves a byte for each entry, so a font below 64 KB is sure to fit it. The choice goes by
    // the wide size: 65600 bytes with 100 characters would shrink to 65499, but stays wide.
    if (r == kSubsetOk)
        r = run.write(true, font);
    // A font that ends below 64 KB is written again with the 2-byte directory.
    if (r == kSubsetOk && font.size() < 0x10000)
        r = run.write(false, font);
    // Runs only after success, so an earlier error code is not overwritten. A failed release also
    // withholds the font.
    if (r == kSubsetOk)
        r = run.release();
    outcome.result = r;
    if (r == kSubsetOk)
        outcome.font = std::move(font);
    return outcome;
}

} // namespace karsel::scalable
