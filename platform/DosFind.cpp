// Find first / find next over host folders: DOS wildcards, names in upper case, sorted by name.
#include "platform/DosState.h"
#include "platform/Staged.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

namespace karsel::dos {
using namespace detail;
namespace {

char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One part (name or extension): '*' takes the rest, '?' one character or none at the end.
bool matchPart(std::string_view pattern, std::string_view text)
{
    std::size_t i = 0;
    for (char pc : pattern) {
        if (pc == '*') return true;
        if (pc == '?') {
            if (i < text.size()) ++i;
            continue;
        }
        if (i >= text.size() || upperChar(pc) != upperChar(text[i])) return false;
        ++i;
    }
    return i == text.size();
}

// The pattern splits at its first '.', a name at its last ("." and ".." have no extension).
std::pair<std::string_view, std::string_view> splitPattern(std::string_view s)
{
    auto dot = s.find('.');
    if (dot == std::string_view::npos) return {s, {}};
    return {s.substr(0, dot), s.substr(dot + 1)};
}
std::pair<std::string_view, std::string_view> splitName(std::string_view s)
{
    if (s == "." || s == "..") return {s, {}};
    auto dot = s.rfind('.');
    if (dot == std::string_view::npos) return {s, {}};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

void packTime(time_t t, FoundEntry& e)
{
    struct tm tm;
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {
        e.date = (1 << 5) | 1;
        e.time = 0;
        return;
    }
    e.date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    e.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

} // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    auto [pb, pe] = splitPattern(pattern);
    auto [nb, ne] = splitName(name);
    return matchPart(pb, nb) && matchPart(pe, ne);
}

Result<FoundEntry> findFirst(std::string_view pattern, std::uint8_t attributes, FindState& state)
{
    state = FindState{};
    flushAllWrites();  // sizes and times as the program's own writes made them
    auto p = parse(pattern, true);
    if (!p.ok()) return {{}, p.error == err::fileNotFound ? err::noMoreFiles : p.error};
    if (p.value.parts.empty()) return {{}, err::noMoreFiles};
    std::string wanted = p.value.parts.back();
    ParsedName folder = p.value;
    folder.parts.pop_back();
    auto h = resolve(folder, false);
    if (!h.ok()) return {{}, h.error};
    if (!h.value.isDirectory) return {{}, err::pathNotFound};
    // A volume label search finds nothing: host folders have none.
    if (attributes == attr::volume) return {{}, err::noMoreFiles};
    DIR* dir = opendir(h.value.path.c_str());
    if (!dir) return {{}, err::pathNotFound};
    bool atRoot = folder.parts.empty();
    while (dirent* d = readdir(dir)) {
        std::string_view n(d->d_name);
        bool dots = n == "." || n == "..";
        // A staged output is never listed: it is not (yet, or any longer) one of the files.
        if ((dots && atRoot) || isStagedName(n) || !matchesWildcard(wanted, n)) continue;
        struct stat st;
        std::string path = childPath(h.value.path, n);
        if (stat(path.c_str(), &st) != 0) continue;
        bool isDir = S_ISDIR(st.st_mode);
        if ((isDir && !(attributes & attr::directory)) || (!isDir && !S_ISREG(st.st_mode))) continue;
        FoundEntry e;
        e.name = upper(n);
        e.attributes = isDir ? attr::directory : static_cast<std::uint8_t>(attr::archive | ((st.st_mode & S_IWUSR) ? 0 : attr::readOnly));
        e.size = isDir ? 0 : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
        packTime(st.st_mtime, e);
        state.matches.push_back(std::move(e));
    }
    closedir(dir);
    std::stable_sort(state.matches.begin(), state.matches.end(),
                     [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    return findNext(state);
}

Result<FoundEntry> findNext(FindState& state)
{
    if (state.next >= state.matches.size()) return {{}, err::noMoreFiles};
    return {state.matches[state.next++], err::none};
}

} // namespace karsel::dos
