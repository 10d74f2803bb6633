// Macro sentence lookups: binary search by key, forward scan over names of equal hash.
#include "menutool/SAMenuUI.h"

namespace karsel::menutool {

// Entry numbers start at 1 and the table must be sorted by ascending key. With 5 entries and the
// key in entry 4, the probes are 3, then 4. An empty table gives nullopt without a read.
std::optional<std::uint16_t> findKey(SeedMenu& seed, std::uint16_t key)
{
    // Wider than the 16-bit entry numbers, so that lo + hi and mid + 1 cannot wrap.
    long lo = 1;
    long hi = seed.sentenceCount();
    while (lo <= hi) {
        const long mid = (lo + hi) / 2;
        const std::optional<SentenceEntry> entry = seed.sentenceEntry(static_cast<std::uint16_t>(mid));
        if (!entry)
            return std::nullopt; // a table that runs past the end of the file
        if (key < entry->key)
            hi = mid - 1;
        else if (key > entry->key)
            lo = mid + 1;
        else
            return static_cast<std::uint16_t>(mid);
    }
    return std::nullopt;
}

std::uint16_t nameToKey(SeedMenu& seed, std::string_view group, std::string_view command)
{
    std::string s;
    s.append(group).append(";").append(command);
    // A longer name is cut to 55 characters before hashing, so it can only match a stored name of
    // exactly 55.
    if (s.size() > kMaxSentenceName)
        s.resize(kMaxSentenceName);
    const UpperCaseMap& upper = seed.defaults().upperCaseMap();
    const std::uint16_t hash = nameHash(s, upper);
    // The scan starts at the entry whose key equals the bare hash; without one the result is
    // kNone.
    const std::optional<std::uint16_t> found = findKey(seed, hash);
    if (!found)
        return kNone;
    for (unsigned i = *found; i <= seed.sentenceCount(); ++i) {
        const std::optional<SentenceEntry> entry = seed.sentenceEntry(static_cast<std::uint16_t>(i));
        // Names of equal hash must stand next to each other, since the first different hash ends
        // the scan.
        if (!entry || (entry->key & kKeyHashMask) != hash)
            return kNone;
        const std::string name = seed.sentenceName(entry->nameId);
        bool same = name.size() == s.size();
        for (std::size_t c = 0; same && c < name.size(); ++c)
            same = upper[static_cast<Byte>(name[c])] == static_cast<Byte>(s[c]);
        // The full key tells names of equal hash apart by its bits outside kKeyHashMask.
        if (same)
            return entry->key;
    }
    return kNone;
}

std::string keyToText(SeedMenu& seed, std::uint16_t key)
{
    // Group and command are given whole: a name cut short could not be found again.
    std::string name;
    if (const std::optional<std::uint16_t> found = findKey(seed, key)) {
        if (const std::optional<SentenceEntry> entry = seed.sentenceEntry(*found))
            name = seed.sentenceName(entry->nameId);
    }
    // Only the first semicolon splits; an unknown key leaves the name empty and gives "{/ ;}".
    const std::size_t split = name.find(';');
    const std::string group = name.substr(0, split);
    const std::string command = split == std::string::npos ? std::string() : name.substr(split + 1);
    return "{/ " + group + ";" + command + "}";
}

std::uint16_t keyToTemplate(SeedMenu& seed, std::uint16_t key)
{
    if (key == 0 || key == kNone)
        return kNone;
    const std::optional<std::uint16_t> found = findKey(seed, key);
    if (!found)
        return kNone;
    const std::optional<SentenceEntry> entry = seed.sentenceEntry(*found);
    return entry ? entry->templateMenu : kNone;
}

} // namespace karsel::menutool
