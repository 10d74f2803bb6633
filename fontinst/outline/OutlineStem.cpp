// File stems of the outline installer.
#include "fontinst/outline/OutlineStem.h"

#include <algorithm>
#include <cctype>

namespace karsel::outline {
namespace {

std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool freeAndSafe(const std::string& c, const UsedStems& used)
{
    return isStemSafe(c) && !used.contains(c);
}

} // namespace

void UsedStems::add(std::string_view stem)
{
    // Once the list is full, further stems are dropped without a sign and contains() does not know
    // them.
    if (stems_.size() >= kMaxUsedStems)
        return;
    std::string s(stem.substr(0, 4));
    while (s.size() < 4)
        s += '0';
    std::string key = upper(s);
    // The order ignores case but the stem is stored as given, because chooseOutlineStem() builds
    // its halfway candidate from the listed spelling.
    auto at = std::lower_bound(stems_.begin(), stems_.end(), key,
                               [](const std::string& a, const std::string& k) { return upper(a) < k; });
    stems_.insert(at, s);
}

bool UsedStems::contains(std::string_view stem) const
{
    // The argument is not padded as in add(), so "AB" does not match a stored "AB00".
    std::string key = upper(stem);
    return std::any_of(stems_.begin(), stems_.end(), [&](const std::string& s) { return upper(s) == key; });
}

bool isStemSafe(std::string_view stem)
{
    constexpr std::string_view kMarks = "!#$%&()-@^_`{}~";
    if (stem.empty())
        return false;
    for (char c : stem) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 128)
            return false;
        if (!std::isalnum(u) && kMarks.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<std::string> chooseOutlineStem(std::string_view menuName, const UsedStems& used)
{
    std::string name(menuName);
    while (name.size() < 4)
        name += '0';
    std::replace(name.begin(), name.end(), ' ', '_');
    if (name.size() > 8)
        name.resize(8);
    const std::size_t n = name.size();

    // The last index moves fastest: Delta gives Delt, Dela, Deta, Dlta, elta. Eight characters
    // give at most 70 candidates.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k)
                for (std::size_t l = k + 1; l < n; ++l) {
                    std::string c = {name[i], name[j], name[k], name[l]};
                    if (freeAndSafe(c, used))
                        return c;
                }

    // Neighbours are compared as they are sorted, without regard to case; the candidate is the
    // stem as listed with one character raised.
    const auto& stems = used.sorted();
    for (std::size_t s = 0; s + 1 < stems.size(); ++s) {
        std::string lo = upper(stems[s]), hi = upper(stems[s + 1]);
        for (std::size_t p = 0; p < 4; ++p) {
            int a = static_cast<unsigned char>(lo[p]), b = static_cast<unsigned char>(hi[p]);
            // Without a letter in between, the next position is tried. A negative difference is
            // skipped as well.
            if (b - a < 2)
                continue;
            std::string c = stems[s];
            // Dutc and Orio differ by 79 - 68 = 11, half is 5, and D becomes I: Iutc.
            c[p] = static_cast<char>(static_cast<unsigned char>(c[p]) + (b - a) / 2);
            if (freeAndSafe(c, used))
                return c;
            // Only the first position with room is tried for a pair of neighbours.
            break;
        }
    }

    std::string c = "0000";
    // A used-up position stays at 9 while the next one counts: 0000 to 9000, then 9000 to 9900,
    // and so on, 37 different stems in all.
    for (std::size_t p = 0; p < 4; ++p)
        for (char d = '0'; d <= '9'; ++d) {
            c[p] = d;
            if (!used.contains(c))
                return c;
        }
    return std::nullopt;
}

} // namespace karsel::outline
