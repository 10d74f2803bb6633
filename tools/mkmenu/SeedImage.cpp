// Layout of a seed menu file from its description.
#include "tools/mkmenu/SeedImage.h"

#include <algorithm>
#include <map>

#include "common/INS.h"
#include "common/RscFormat.h"
#include "menutool/GlblDefault.h"
#include "menutool/TextBlock.h"

namespace karsel::mkmenu {
namespace {

using namespace karsel::menutool;

// Turns a parsed menu description into the bytes of a seed file and the header that locates its
// parts. buildSeed makes the defaults record first, because its upper-case map drives the sentence
// hashes and the character table. Sentences come next, since picks refer to them by key; then a
// TreeBuilder lays out the base and the further trees in separate buffers. Last, the container is
// built twice, once to learn its size and once with the finished offsets, and the sections follow
// it. A failure leaves a message in `error` and ends the layout.
constexpr std::size_t kCharTableDescriptor = 101;
constexpr std::size_t kCharTableTables = 1280;

// A string section: a byte 0, then each string as a length byte and its compressed bytes.
class Section {
  public:
    // Adds the text and gives its id; 0 for the empty text, which is not stored.
    std::uint16_t add(const std::string& text)
    {
        if (text.empty())
            return 0;
        // The id is the offset of the length byte. The section starts with one 0 byte, so the
        // first stored string gets id 1 and id 0 stays free to mean "no text".
        const std::size_t id = bytes_.size();
        const Bytes stored = compressText(text, kMaxStoredString);
        bytes_.push_back(static_cast<Byte>(stored.size()));
        bytes_.insert(bytes_.end(), stored.begin(), stored.end());
        // An id past 16 bits would be cut by the cast below. The flag remembers this, so callers
        // need to ask fits() just once, after the last add.
        if (id > 0xFFFF)
            overflow_ = true;
        return static_cast<std::uint16_t>(id);
    }
    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    [[nodiscard]] bool fits() const { return !overflow_ && bytes_.size() <= 0xFFFF; }

  private:
    Bytes bytes_ = Bytes{0};
    bool overflow_ = false;
};

// Later steps overwrite earlier ones: zeros, the plain map, the description's `upper` pairs, then
// its single bytes, which can therefore also change map entries. Both copies are bounded by the
// record size, so a short record holds a cut map or none.
Bytes makeDefaults(const MenuDescription& d)
{
    Bytes record(d.defaultsSize, 0);
    UpperCaseMap map = GlblDefault::plainUpperCaseMap();
    for (const auto& [from, to] : d.upper)
        map[from] = to;
    for (std::size_t c = 0; c < 256 && kUpperCaseMapOffset + c < record.size(); ++c)
        record[kUpperCaseMapOffset + c] = map[c];
    for (const auto& [at, value] : d.defaultsBytes)
        if (at < record.size())
            record[at] = value;
    return record;
}

Bytes makeCharTable(const std::string& name, const UpperCaseMap& upper)
{
    Bytes b(kCharTableDescriptor, 0);
    // The fixed text takes 16 bytes; with the parser's limit of 8 characters for a name, at most
    // 24 of the 101 bytes are used and the rest stay 0.
    const std::string descriptor = "Character set \"" + name + "\"";
    std::copy(descriptor.begin(), descriptor.end(), b.begin());
    std::string folded = name;
    for (char& c : folded)
        c = static_cast<char>(GlblDefault::plainUpperCaseMap()[static_cast<Byte>(c)]);
    // The name is folded with the plain map, not with `upper`, so the description's own pairs have
    // no say in whether this is the ASCII set, which has a descriptor and no tables.
    if (folded == "ASCII")
        return b;
    b.resize(kCharTableDescriptor + kCharTableTables, 0);
    // The tables lie end to end: 256 + 512 + 256 + 256 = 1280 bytes, the 512 being 256 two-byte
    // sort keys. These pointers are taken after the resize, which may move the buffer.
    Byte* secondary = b.data() + kCharTableDescriptor;
    Byte* sortKeys = secondary + 256;
    Byte* upperMap = sortKeys + 512;
    Byte* lowerMap = upperMap + 256;
    for (int c = 0; c < 256; ++c) {
        secondary[c] = 0;
        // The sort key is the upper-case code, so 'a' and 'A' get equal keys.
        storeLE16(sortKeys + 2 * c, upper[c]);
        // A 0 in the case maps marks a code without a partner. With 0x84 -> 0x8E, upperMap[0x84]
        // is 0x8E and lowerMap[0x8E] is 0x84; when several codes share one upper-case form, the
        // lowest of them is kept.
        if (upper[c] != c) {
            upperMap[c] = upper[c];
            if (lowerMap[upper[c]] == 0)
                lowerMap[upper[c]] = static_cast<Byte>(c);
        }
    }
    return b;
}

struct SentenceLayout {
    std::vector<SentenceEntry> table; // sorted by key
    std::map<std::string, std::uint16_t> keyOf;
    Section names;
};

// Gives each sentence its key, either the explicit one or a hash combined with a collision number,
// and stores its name. `out.keyOf` is what buildPick later uses to resolve sentence names, so this
// must run before the trees are built.
bool layOutSentences(const MenuDescription& d, const UpperCaseMap& upper, SentenceLayout& out,
                     std::string& error)
{
    std::map<std::uint16_t, unsigned> sameHash;
    for (const SentenceDesc& s : d.sentences) {
        SentenceEntry e;
        if (s.key) {
            e.key = *s.key;
        } else {
            // Hash a copy, so that the spelling in the description is what gets stored and looked
            // up.
            std::string folded = s.name;
            const std::uint16_t hash = nameHash(folded, upper);
            // Names of one hash are numbered 0 to 7 in the order given, so reordering sentences in
            // a description can change their keys. Sentences with an explicit key use up no
            // number.
            const unsigned n = sameHash[hash]++;
            if (n > 7) {
                error = "line " + std::to_string(s.line) + ": more than 8 sentence names share one hash";
                return false;
            }
            e.key = sentenceKey(hash, n);
        }
        e.reserved2 = s.reserved2;
        e.nameId = out.names.add(s.name);
        e.templateMenu = s.templateMenu;
        e.reserved8 = s.reserved8;
        out.table.push_back(e);
        // Lookup is by exact spelling, and emplace keeps the first key if a name occurs twice.
        out.keyOf.emplace(s.name, e.key);
    }
    // The map holds keys, not table positions, so sorting does not disturb it. Entries with equal
    // keys, possible with explicit ones, keep the description's order.
    std::stable_sort(out.table.begin(), out.table.end(),
                     [](const SentenceEntry& a, const SentenceEntry& b) { return a.key < b.key; });
    return true;
}

// The sections of one tree entry before their offsets are known.
struct TreeLayout {
    Section names;
    Section descriptions;
    Bytes menuDirectory;
    Bytes pickArea;
    std::uint16_t menuCount = 0;
};

// Lays out one tree into a fresh TreeLayout. `firstGlobal` is the global number of the tree's menu
// 0: 0 for the base, and the number of base menus for a further tree. The builder keeps references
// to the tree and the sentences, so both must outlive it.
class TreeBuilder {
  public:
    TreeBuilder(const TreeDesc& tree, std::uint16_t firstGlobal, const SentenceLayout& sentences)
        : tree_(tree), firstGlobal_(firstGlobal), sentences_(sentences)
    {
    }

    bool build(TreeLayout& out, std::string& error)
    {
        if (tree_.menus.size() > 0xFFFF)
            return fail(0, "too many menus", error);
        // Finished records are kept so that a later menu can share the picks of an earlier one.
        std::vector<MenuRec> records;
        for (const MenuDesc& m : tree_.menus) {
            MenuRec rec;
            if (!buildMenu(m, records, out, rec, error))
                return false;
            records.push_back(rec);
            const Bytes b = encodeMenuRec(rec);
            out.menuDirectory.insert(out.menuDirectory.end(), b.begin(), b.end());
        }
        out.menuCount = static_cast<std::uint16_t>(tree_.menus.size());
        // buildMenu checks the area before it adds picks; this catches the growth from the last
        // menu, before the size goes into a 16-bit header field.
        if (out.pickArea.size() > 0xFFFF)
            return fail(0, "pick area beyond 65535 bytes", error);
        if (!out.names.fits() || !out.descriptions.fits())
            return fail(0, "string group beyond 65535 bytes", error);
        return true;
    }

  private:
    static bool fail(int line, const std::string& message, std::string& error)
    {
        error = line ? "line " + std::to_string(line) + ": " + message : message;
        return false;
    }

    bool buildMenu(const MenuDesc& m, const std::vector<MenuRec>& earlier, TreeLayout& out, MenuRec& rec,
                   std::string& error)
    {
        rec.templateByte = m.templateByte;
        if (m.shares) {
            // `earlier` holds just the menus before this one, so a menu cannot share itself or a
            // later menu.
            if (*m.shares >= earlier.size() || !m.picks.empty())
                return fail(m.line, "a menu shares the picks of an earlier menu and has none of its own",
                            error);
            const MenuRec& shared = earlier[*m.shares];
            // Sharing copies the offset and adds nothing to the pick area. Count and width can
            // still be overridden, for instance to show fewer of the shared picks.
            rec.pickOffset = shared.pickOffset;
            rec.pickCount = m.count.value_or(shared.pickCount);
            rec.width = m.width.value_or(shared.width);
            return true;
        }
        if (out.pickArea.size() > 0xFFFF)
            return fail(m.line, "pick area beyond 65535 bytes", error);
        rec.pickOffset = static_cast<std::uint16_t>(out.pickArea.size());
        // The cast cannot hide a huge count: at 28 bytes a pick, 2341 picks already pass 65535
        // bytes and make the build fail.
        rec.pickCount = m.count.value_or(static_cast<std::uint16_t>(m.picks.size()));
        std::size_t longest = 0;
        for (const PickDesc& p : m.picks) {
            PickRec r;
            if (!buildPick(p, out, r, error))
                return false;
            longest = std::max(longest, p.name.size());
            const Bytes b = encodePickRec(r);
            out.pickArea.insert(out.pickArea.end(), b.begin(), b.end());
        }
        // One more than the longest name: "Save" gives 5, a menu without picks gives 1, and 255 is
        // the cap of the one-byte field.
        rec.width = m.width.value_or(static_cast<std::uint8_t>(std::min<std::size_t>(longest + 1, 255)));
        return true;
    }

    // Fills one record from the description. Raw values are applied after the derived ones they
    // replace, so a description can also produce records that the derivation would not.
    bool buildPick(const PickDesc& p, TreeLayout& out, PickRec& r, std::string& error)
    {
        r.nameId = out.names.add(p.name);
        r.descriptionId = p.description ? out.descriptions.add(*p.description) : 0;
        r.hotKeyPos = p.hotPos.value_or(1);
        r.hotKeyChar = p.hotChar.value_or(p.name.empty() ? 0 : common::InsUpper(static_cast<Byte>(p.name[0])));
        r.queryValue = p.query;
        r.templateWord = p.templateWord;
        r.commandData = p.data;
        r.submenu = kNone;
        if (p.submenu) {
            if (*p.submenu >= tree_.menus.size())
                return fail(p.line, "sub names a menu that the tree lacks", error);
            // Descriptions number menus within their tree, the file numbers them globally: with 3
            // base menus, `sub 1` in a further tree becomes 4.
            r.submenu = static_cast<std::uint16_t>(firstGlobal_ + *p.submenu);
        }
        // A link is taken as a global number as it stands, without a range check.
        if (p.link)
            r.submenu = *p.link;
        r.sentenceKey = kNone;
        if (p.sentence) {
            const auto it = sentences_.keyOf.find(*p.sentence);
            if (it == sentences_.keyOf.end())
                return fail(p.line, "unknown sentence " + *p.sentence, error);
            r.sentenceKey = it->second;
        }
        // An explicit key wins, yet a sentence named beside it must still exist.
        if (p.key)
            r.sentenceKey = *p.key;
        r.flags = exitFlag(p.action);
        if (p.description)
            r.flags |= kFlagHasDescription;
        if (p.statusOnly)
            r.flags |= kFlagStatusOnly;
        // Tested on the final value, so that a link sets the flag as well as a sub does.
        if (r.submenu != kNone)
            r.flags |= kFlagSubmenu;
        // Explicit flags replace the derived ones as a whole; nothing is merged.
        if (p.flags)
            r.flags = *p.flags;
        return true;
    }

    const TreeDesc& tree_;
    std::uint16_t firstGlobal_;
    const SentenceLayout& sentences_;
};

void append(Bytes& out, const Bytes& b)
{
    out.insert(out.end(), b.begin(), b.end());
}

} // namespace

std::optional<SeedImage> buildSeed(const MenuDescription& d, std::string& error)
{
    SeedImage image;
    image.defaults = makeDefaults(d);
    // The map is read back from the finished record, so single-byte changes to it count in hashing
    // too.
    const GlblDefault defaults(image.defaults);

    SentenceLayout sentences;
    if (!layOutSentences(d, defaults.upperCaseMap(), sentences, error))
        return std::nullopt;
    if (!sentences.names.fits() || sentences.table.size() > 0xFFFF) {
        error = "sentence names beyond 65535 bytes";
        return std::nullopt;
    }
    Section extra;
    for (const std::string& s : d.extraStrings)
        extra.add(s);
    if (!extra.fits()) {
        error = "extra strings beyond 65535 bytes";
        return std::nullopt;
    }

    // The base takes index 0, so the indexes here match those of the header's tree entries. The
    // tree count stored below leaves the base out.
    std::vector<const TreeDesc*> trees{&d.base};
    for (const TreeDesc& t : d.trees)
        trees.push_back(&t);
    const std::uint16_t n0 = static_cast<std::uint16_t>(d.base.menus.size());
    std::vector<TreeLayout> layouts(trees.size());
    // The base is built first and fails with more than 65535 menus, so a cut n0 is never used.
    for (std::size_t k = 0; k < trees.size(); ++k)
        if (!TreeBuilder(*trees[k], k == 0 ? 0 : n0, sentences).build(layouts[k], error))
            return std::nullopt;

    // The container: the header record first (zeros until the offsets are known), the global
    // defaults, the character table, then the description's further resources.
    const Bytes charTable = makeCharTable(d.charTable, defaults.upperCaseMap());
    auto container = [&](const Bytes& headerRecord) {
        common::RscFileBuilder rsc(d.kind);
        if (d.withHeader)
            rsc.add(kHeaderId, kMenuRecordType, headerRecord);
        if (d.withDefaults)
            rsc.addValue(kGlobalDefaultsId, image.defaults);
        rsc.add(kCharTableId, kCharTableType, charTable);
        for (const ResourceDesc& r : d.resources)
            rsc.add(r.id, r.type, r.data);
        return rsc.finish();
    };

    // The menu sections follow the container's directory, in the order the header lists them.
    Bytes sections;
    // Offsets count from the start of the file, so the container's size must be known before the
    // header can be filled. The zero record has the size of the real one, which keeps this size
    // right for the second build.
    const std::size_t base = container(Bytes(MenuFileHeader::kSize, 0)).size();
    auto place = [&](const Bytes& b) {
        const std::size_t at = base + sections.size();
        append(sections, b);
        return static_cast<std::uint32_t>(at);
    };
    MenuFileHeader& h = image.header;
    // Sections land in the order of these calls. In a container with 4 resources of 296, 444, 101
    // and 3 bytes, the directory starts at 8 + 844 = 852 and takes 48 bytes, so the sentence names
    // begin at 900.
    h.sentenceNamesOffset = place(sentences.names.bytes());
    h.sentenceNamesSize = static_cast<std::uint16_t>(sentences.names.bytes().size());
    h.extraStringsOffset = place(extra.bytes());
    h.extraStringsSize = static_cast<std::uint16_t>(extra.bytes().size());
    h.sentenceCount = static_cast<std::uint16_t>(sentences.table.size());
    Bytes table;
    for (const SentenceEntry& e : sentences.table)
        append(table, encodeSentenceEntry(e));
    h.sentenceTableOffset = place(table);
    h.treeCount = static_cast<std::uint16_t>(d.trees.size());
    for (std::size_t k = 0; k < trees.size(); ++k) {
        TreeEntry& t = h.trees[k];
        t.treeId = trees[k]->id;
        t.namesOffset = place(layouts[k].names.bytes());
        t.namesSize = static_cast<std::uint16_t>(layouts[k].names.bytes().size());
        t.descriptionsOffset = place(layouts[k].descriptions.bytes());
        t.descriptionsSize = static_cast<std::uint16_t>(layouts[k].descriptions.bytes().size());
        t.menuDirOffset = place(layouts[k].menuDirectory);
        t.menuCount = layouts[k].menuCount;
        t.pickAreaOffset = place(layouts[k].pickArea);
        t.pickAreaSize = static_cast<std::uint16_t>(layouts[k].pickArea.size());
    }
    // Build again with the real offsets; resources and their order must equal those of the
    // measuring run, or the offsets would point elsewhere.
    image.file = container(encodeHeader(h));
    append(image.file, sections);
    return image;
}

} // namespace karsel::mkmenu
