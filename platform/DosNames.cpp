// The drive table, current drive and directories, and the one mapping step from DOS names to
// host paths (drive, separators, ".", "..", case-insensitive components).
#include "platform/DosState.h"
#include "platform/Fault.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <initializer_list>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>

namespace karsel::dos {
namespace detail {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string hostCwd()
{
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// Splits a host path into its components, dropping "." and resolving ".." lexically.
std::vector<std::string> hostComponents(std::string_view path)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view c = path.substr(i, j - i);
        if (c == "..") {
            if (!out.empty()) out.pop_back();
        } else if (!c.empty() && c != ".") {
            out.emplace_back(c);
        }
        i = j + 1;
    }
    return out;
}

std::string joinHost(const std::vector<std::string>& parts)
{
    if (parts.empty()) return "/";
    std::string s;
    for (const auto& p : parts) s += "/" + p;
    return s;
}

// An absolute, lexically clean form of a host path.
std::string absoluteHost(std::string_view path)
{
    std::string full = (!path.empty() && path[0] == '/') ? std::string(path) : hostCwd() + "/" + std::string(path);
    return joinHost(hostComponents(full));
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The rest of path below folder as components, or nothing when folder does not hold it.
std::optional<std::vector<std::string>> below(const std::string& folder, const std::string& path)
{
    if (folder.empty()) return std::nullopt;
    auto f = hostComponents(folder);
    auto p = hostComponents(path);
    if (p.size() < f.size() || !std::equal(f.begin(), f.end(), p.begin())) return std::nullopt;
    return std::vector<std::string>(p.begin() + static_cast<std::ptrdiff_t>(f.size()), p.end());
}

std::string joinDosParts(const std::vector<std::string>& parts, std::size_t from = 0)
{
    std::string s;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) s += '\\';
        s += parts[i];
    }
    return s;
}

Version parseVersion(const char* text)
{
    Version v;
    if (!text) return v;
    std::string_view t(text);
    auto dot = t.find('.');
    std::string_view maj = t.substr(0, dot);
    std::string_view min = dot == std::string_view::npos ? std::string_view() : t.substr(dot + 1);
    auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 2 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(maj) || !(min.empty() || digits(min))) return v;
    v.major = static_cast<std::uint8_t>(std::atoi(std::string(maj).c_str()));
    int m = min.empty() ? 0 : std::atoi(std::string(min).c_str());
    if (min.size() == 1) m *= 10;  // "3.3" is 3.30
    v.minor = static_cast<std::uint8_t>(m);
    return v;
}

void load(Settings& s)
{
    s = Settings{};
    for (int i = 0; i < 26; ++i) {
        char letter = static_cast<char>('A' + i);
        std::string var = std::string("KARSEL_DRIVE_") + letter;
        const char* value = std::getenv(var.c_str());
        Drive& d = s.drives[static_cast<std::size_t>(i)];
        if (value && *value) {
            d.mapped = true;
            d.folder = absoluteHost(value);
        } else if (letter == 'C') {
            d.mapped = true;
            d.folder = "/";
        }
        if (d.mapped) {
            char buf[PATH_MAX];
            d.real = realpath(d.folder.c_str(), buf) ? std::string(buf) : d.folder;
        }
    }
    // The current drive is the mapped folder that holds the working directory (longest match).
    std::string cwd = hostCwd();
    std::size_t best = 0;
    bool found = false;
    for (int i = 0; i < 26; ++i) {
        Drive& d = s.drives[static_cast<std::size_t>(i)];
        if (!d.mapped) continue;
        auto rest = below(d.real, cwd);
        if (!rest) continue;
        std::size_t depth = hostComponents(d.real).size();
        if (!found || depth > best) {
            found = true;
            best = depth;
            s.current = static_cast<char>('A' + i);
        }
    }
    if (found) {
        Drive& d = s.drives[static_cast<std::size_t>(s.current - 'A')];
        d.cwd = upper(joinDosParts(*below(d.real, cwd)));
    }
    s.dosVersion = parseVersion(std::getenv("KARSEL_DOSVER"));
    const char* noShare = std::getenv("KARSEL_NOSHARE");
    s.share = s.dosVersion.major >= 3 && !(noShare && std::string_view(noShare) == "1");
}

struct Loaded {
    bool done = false;
    Settings settings;
};
Loaded& loaded()
{
    static Loaded l;
    return l;
}

CriticalHandler& criticalHandler()
{
    static CriticalHandler h;
    return h;
}

// ---- Folder listings ----------------------------------------------------------------------
// A name that is not there in its exact case is looked for among the folder's names ignoring
// case. Each folder's names are read once and used again while the folder shows the same
// identity and change time; the layer's own makes, renames and removals put their change into
// the names they touch, so a folder that grows with every file made in it is not read again.

// What a folder showed: which folder it is (a folder replaced under the same name, or a link
// repointed, is another inode) and when its entries last changed.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    bool operator==(const Stamp& o) const
    {
        return device == o.device && inode == o.inode && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

Stamp stampOf(const struct stat& st) { return Stamp{st.st_dev, st.st_ino, st.st_mtim}; }

// The stamp of a folder (links followed), or nothing when it is not a folder that is there.
std::optional<Stamp> folderStamp(const std::string& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return stampOf(st);
}

bool earlier(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

struct Listing {
    Stamp stamp;  // the folder as it was when the names were last right
    // The names may serve a later look-up while the folder shows the stamp. Not so for names
    // read in the clock tick of the folder's last change: a change later in that tick leaves
    // the change time as it was, and would go unseen.
    bool reusable = false;
    // The stamp is the one the folder showed right after this layer's own change, so the next
    // reading of the names knows that nobody changed the folder since.
    bool afterOwnChange = false;
    // The host names by their upper-case form, each list in byte order.
    std::unordered_map<std::string, std::vector<std::string>> names;

    void add(std::string name)
    {
        auto& same = names[upper(name)];
        auto at = std::lower_bound(same.begin(), same.end(), name);
        if (at == same.end() || *at != name) same.insert(at, std::move(name));
    }
    void drop(const std::string& name)
    {
        auto it = names.find(upper(name));
        if (it == names.end()) return;
        std::erase(it->second, name);
        if (it->second.empty()) names.erase(it);
    }
};

std::unordered_map<std::string, Listing>& listings()
{
    static std::unordered_map<std::string, Listing> cache;
    return cache;
}

// Calls `take` with each name of an open folder but "." and "..", then closes it.
template <typename Take>
void takeNames(DIR* dir, Take take)
{
    while (dirent* e = readdir(dir)) {
        std::string_view n(e->d_name);
        if (n != "." && n != "..") take(n);
    }
    closedir(dir);
}

// Reads the names of a folder; false when it cannot be read. The stamp is taken before the
// names, so a change made while they are read shows as another stamp next time.
bool readListing(const std::string& folder, Listing& out)
{
    struct timespec before {};
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    struct stat st;
    if (fstat(dirfd(dir), &st) != 0) {
        closedir(dir);
        return false;
    }
    const bool ownStampStill = out.afterOwnChange && out.stamp == stampOf(st);
    out = Listing{};
    out.stamp = stampOf(st);
    takeNames(dir, [&out](std::string_view n) { out.add(std::string(n)); });
    out.reusable = earlier(out.stamp.changed, before) || ownStampStill;
    out.afterOwnChange = ownStampStill;
    return true;
}

// How often each folder was searched ignoring case in this run. Building a folder's kept names
// costs more than one plain scan, and most runs search a folder once (the parent folders of the
// working folder, say), so the names are kept only from a folder's second search on.
std::unordered_map<std::string, unsigned>& searches()
{
    static std::unordered_map<std::string, unsigned> count;
    return count;
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upperChar(x) == upperChar(y); });
}

// One scan of a folder without keeping its names: the names other than `component` that match
// it ignoring case, in byte order. Nothing when the folder cannot be read.
std::optional<std::vector<std::string>> scanFor(const std::string& folder, const std::string& component)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> found;
    takeNames(dir, [&](std::string_view n) {
        if (n != component && sameIgnoringCase(n, component)) found.emplace_back(n);
    });
    std::sort(found.begin(), found.end());
    return found;
}

// The names of a folder as it is now: the kept ones while the folder is unchanged, else read
// again. Nothing when the folder is not there (folderGone).
const Listing* currentListing(const std::string& folder, bool& folderGone)
{
    const auto stamp = folderStamp(folder);
    folderGone = !stamp;
    if (!stamp) {
        listings().erase(folder);
        return nullptr;
    }
    Listing& l = listings()[folder];
    if (l.reusable && l.stamp == *stamp) return &l;
    if (readListing(folder, l)) return &l;
    listings().erase(folder);
    folderGone = true;
    return nullptr;
}

// The first of `names` (other than `component`) that is there in `folder`, its entry in
// entryStat. One that is there but cannot be looked at (a folder that may be listed, not
// searched) is taken too, so that the service's own host call tells why. Nothing when all are gone.
std::optional<std::string> firstPresent(const std::string& folder, const std::vector<std::string>& names,
                                        const std::string& component, std::optional<struct stat>& entryStat)
{
    struct stat st;
    for (const std::string& name : names) {
        if (name == component) continue;
        if (lstat(childPath(folder, name).c_str(), &st) == 0) {
            entryStat = st;
            return name;
        }
        if (errno != ENOENT) return name;
    }
    return std::nullopt;
}

// The host entry of a component in a folder: the exact name when it exists, else the first
// (in byte order) that matches ignoring case. folderGone: the folder itself could not be read.
// entryStat: the entry found, as lstat shows it.
std::optional<std::string> matchEntry(const std::string& folder, const std::string& component, bool& folderGone,
                                      std::optional<struct stat>& entryStat)
{
    struct stat st;
    folderGone = false;
    entryStat.reset();
    if (lstat(childPath(folder, component).c_str(), &st) == 0) {
        entryStat = st;
        return component;
    }
    // A first search scans the folder once without keeping its names.
    if (!listings().contains(folder) && searches()[folder]++ == 0) {
        auto found = scanFor(folder, component);
        folderGone = !found;
        return found ? firstPresent(folder, *found, component, entryStat) : std::nullopt;
    }
    // A name the kept names give that is gone after all means they are not right: read again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Listing* l = currentListing(folder, folderGone);
        if (!l) return std::nullopt;
        auto it = l->names.find(upper(component));
        if (it == l->names.end()) return std::nullopt;
        if (auto name = firstPresent(folder, it->second, component, entryStat)) return name;
        listings()[folder].reusable = false;
    }
    return std::nullopt;
}

// The folders resolved in this run: (host folder, DOS component) to the host folder it names.
// Only folders on the way are kept, never the last component of a name. A create, rename or
// removal through this layer forgets what lies in and below its folder; a folder that went away
// behind the layer's back shows when its entries cannot be read, and the name is resolved again.
struct FolderKey {
    std::string parent;
    std::string component;
    bool operator==(const FolderKey&) const = default;
};
struct FolderKeyHash {
    std::size_t operator()(const FolderKey& k) const
    {
        return std::hash<std::string>{}(k.parent) * 31 + std::hash<std::string>{}(k.component);
    }
};
std::unordered_map<FolderKey, std::string, FolderKeyHash>& folderCache()
{
    static std::unordered_map<FolderKey, std::string, FolderKeyHash> cache;
    return cache;
}

// True when path is folder or lies below it.
bool within(std::string_view path, std::string_view folder)
{
    if (folder == "/") return true;
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool badCharacter(std::string_view part, bool wildcardsAllowed)
{
    for (char c : part) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == ':' || c == '<' || c == '>' || c == '|' || c == '"') return true;
        if ((c == '*' || c == '?') && !wildcardsAllowed) return true;
    }
    return false;
}

} // namespace

// The working folder's DOS name is upper case, its host name need not be: each of its folders
// is put in the folder cache under the host name the program started in, so that names relative
// to it are not looked for among the names of its parents (a parent such as /tmp may hold
// thousands). A folder whose upper-case name is there as well is left to the usual look-up,
// which takes the exact name first.
void knowWorkingFolder(const Settings& s)
{
    const Drive& d = s.drives[static_cast<std::size_t>(s.current - 'A')];
    auto rest = below(d.real, hostCwd());
    if (!rest) return;
    std::string path = d.folder;
    for (const std::string& part : *rest) {
        const std::string key = upper(part);
        struct stat st;
        std::string next = childPath(path, part);
        if (key != part && lstat(childPath(path, key).c_str(), &st) != 0) folderCache()[FolderKey{path, key}] = next;
        path = std::move(next);
    }
}

Settings& settings()
{
    Loaded& l = loaded();
    if (!l.done) {
        load(l.settings);
        l.done = true;
        knowWorkingFolder(l.settings);
    }
    return l.settings;
}

Drive& drive(char letter) { return settings().drives[static_cast<std::size_t>(upperChar(letter) - 'A')]; }

bool driveExists(char letter)
{
    if (!isLetter(letter)) return false;
    char u = upperChar(letter);
    return u == 'A' || u == 'B' || drive(u).mapped;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = upperChar(c);
    return out;
}

bool atLeast(int major, int minor)
{
    const Version& v = settings().dosVersion;
    return v.major > major || (v.major == major && v.minor >= minor);
}

Error fromErrno(int e)
{
    switch (e) {
    case 0: return err::none;
    case ENOENT: return err::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return err::pathNotFound;
    case EMFILE:
    case ENFILE: return err::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
    case EBUSY:
    case EEXIST: return err::accessDenied;
    case EBADF: return err::invalidHandle;
    case EXDEV: return err::notSameDevice;
    case EAGAIN: return err::lockViolation;
    case EIO: return err::generalFailure;
    default: return err::generalFailure;
    }
}

Result<ParsedName> parse(std::string_view name, bool wildcardsInLast)
{
    if (name.empty()) return {{}, err::fileNotFound};
    ParsedName out;
    out.drive = settings().current;
    if (name.size() >= 2 && name[1] == ':') {
        if (!isLetter(name[0])) return {{}, err::invalidDrive};
        out.drive = upperChar(name[0]);
        name.remove_prefix(2);
    }
    if (!driveExists(out.drive)) return {{}, err::invalidDrive};
    if (name.empty() || !isSeparator(name[0])) {
        const std::string& cwd = drive(out.drive).cwd;
        std::size_t i = 0;
        while (i < cwd.size()) {
            std::size_t j = cwd.find('\\', i);
            if (j == std::string::npos) j = cwd.size();
            if (j > i) out.parts.push_back(cwd.substr(i, j - i));
            i = j + 1;
        }
    }
    std::vector<std::string_view> given;
    std::size_t i = 0;
    while (i <= name.size()) {
        std::size_t j = i;
        while (j < name.size() && !isSeparator(name[j])) ++j;
        if (j > i) given.push_back(name.substr(i, j - i));
        i = j + 1;
    }
    for (std::size_t k = 0; k < given.size(); ++k) {
        std::string_view part = given[k];
        bool last = k + 1 == given.size();
        if (part == ".") continue;
        if (part == "..") {
            if (out.parts.empty()) return {{}, err::pathNotFound};
            out.parts.pop_back();
            continue;
        }
        if (badCharacter(part, last && wildcardsInLast)) return {{}, last ? err::fileNotFound : err::pathNotFound};
        out.parts.emplace_back(part);
    }
    return {std::move(out), err::none};
}

Error driveReady(char letter, bool writing)
{
    letter = upperChar(letter);
    if (letter != 'A' && letter != 'B') return err::none;
    for (;;) {
        const Drive& d = drive(letter);
        if (d.mapped && isDirectory(d.folder)) return err::none;
        CriticalHandler& h = criticalHandler();
        CriticalAnswer answer = h ? h(CriticalError{letter, writing, 2}) : CriticalAnswer::fail;
        if (answer != CriticalAnswer::retry) return err::notReady;
    }
}

namespace {

// One resolution; `cached` says whether the folder cache may be used. `stale` is set when a
// folder the cache gave could not be read.
Result<HostName> resolveParts(const ParsedName& name, bool cached, bool& stale)
{
    const Drive& d = drive(name.drive);
    bool fromCache = false;
    std::optional<struct stat> entryStat;
    bool missing = false;
    HostName out;
    out.path = d.folder;
    // The drive's folder is looked at only when no folder below it comes from the cache.
    const bool firstCached =
        cached && name.parts.size() > 1 && folderCache().contains(FolderKey{d.folder, name.parts[0]});
    if (!d.mapped || (!firstCached && !isDirectory(d.folder))) return {{}, err::pathNotFound};
    for (std::size_t i = 0; i < name.parts.size(); ++i) {
        bool last = i + 1 == name.parts.size();
        if (!last && cached) {
            auto hit = folderCache().find(FolderKey{out.path, name.parts[i]});
            if (hit != folderCache().end()) {
                out.path = hit->second;
                fromCache = true;
                continue;
            }
        }
        bool folderGone = false;
        auto entry = matchEntry(out.path, name.parts[i], folderGone, entryStat);
        missing = last && !entry;
        if (folderGone && fromCache) {
            stale = true;
            return {{}, err::pathNotFound};
        }
        std::string next = childPath(out.path, entry ? *entry : name.parts[i]);
        if (!last && (!entry || !isDirectory(next))) return {{}, err::pathNotFound};
        if (!last) folderCache()[FolderKey{out.path, name.parts[i]}] = next;
        out.path = std::move(next);
    }
    // What the entry found showed holds unless it is a link, which is followed; a last
    // component that matched nothing is not there.
    struct stat st;
    const bool known = !name.parts.empty() && entryStat && !S_ISLNK(entryStat->st_mode);
    if (known) st = *entryStat;
    out.exists = known || (!missing && stat(out.path.c_str(), &st) == 0);
    out.isDirectory = out.exists && S_ISDIR(st.st_mode);
    out.present = name.parts.empty() ? out.exists : entryStat.has_value();
    if (!name.parts.empty() && entryStat) out.entryMode = entryStat->st_mode;
    return {std::move(out), err::none};
}

} // namespace

Result<HostName> resolve(const ParsedName& name, bool writing)
{
    if (Error e = driveReady(name.drive, writing)) return {{}, e};
    bool stale = false;
    auto r = resolveParts(name, true, stale);
    if (!stale) return r;
    folderCache().clear();
    return resolveParts(name, false, stale);
}

namespace {
std::string folderPart(std::string_view hostPath)
{
    return std::string(hostPath.substr(0, std::max<std::size_t>(1, hostPath.rfind('/'))));
}
} // namespace

void beforeChange(std::string_view hostPath)
{
    const std::string folder = folderPart(hostPath);
    std::erase_if(folderCache(), [&folder](const auto& entry) { return within(entry.first.parent, folder); });
    // The names of a folder that goes away or is renamed, and of those below it, are not used again.
    std::erase_if(listings(), [hostPath](const auto& entry) { return within(entry.first, hostPath); });
    auto it = listings().find(folder);
    if (it == listings().end() || !it->second.reusable) return;
    // The change can be put into the kept names only while they are still right.
    if (folderStamp(folder) != it->second.stamp) it->second.reusable = false;
}

void afterChange(std::string_view hostPath, bool present)
{
    const std::string folder = folderPart(hostPath);
    auto it = listings().find(folder);
    if (it == listings().end()) return;
    const auto stamp = folderStamp(folder);
    if (!stamp) {
        listings().erase(it);
        return;
    }
    Listing& l = it->second;
    const std::string name(hostPath.substr(hostPath.rfind('/') + 1));
    if (present) l.add(name);
    else l.drop(name);
    l.stamp = *stamp;
    l.afterOwnChange = true;
}

void afterRename(std::string_view from, std::string_view to)
{
    if (folderPart(from) != folderPart(to)) {
        afterChange(from, false);
        afterChange(to, true);
        return;
    }
    // One folder: both names change in its kept names, under one look at its new change time.
    auto it = listings().find(folderPart(to));
    if (it == listings().end()) return;
    it->second.drop(std::string(from.substr(from.rfind('/') + 1)));
    afterChange(to, true);
}

std::string joinDos(const ParsedName& name)
{
    return std::string(1, name.drive) + ":\\" + joinDosParts(name.parts);
}

std::string newFilePath(const HostName& host)
{
    if (host.exists || host.present) return host.path;
    const std::size_t slash = host.path.rfind('/');
    return host.path.substr(0, slash + 1) + upper(std::string_view(host.path).substr(slash + 1));
}

Result<HostName> lookUp(std::string_view dosName, bool writing)
{
    auto p = parse(dosName);
    if (!p.ok()) return {{}, p.error};
    return resolve(p.value, writing);
}

} // namespace detail

using namespace detail;

void reloadSettings()
{
    loaded().done = false;
    folderCache().clear();
    listings().clear();
    searches().clear();
}

Version version() { return settings().dosVersion; }
bool shareInstalled() { return settings().share; }

std::optional<std::string> driveFolder(char letter)
{
    if (!isLetter(letter) || !drive(letter).mapped) return std::nullopt;
    return drive(letter).folder;
}

char currentDrive() { return settings().current; }

Error selectDrive(char letter)
{
    if (!driveExists(letter)) return err::invalidDrive;
    settings().current = upperChar(letter);
    return err::none;
}

Result<std::string> currentDirectory(char letter)
{
    if (letter == 0) letter = settings().current;
    if (!driveExists(letter)) return {{}, err::invalidDrive};
    return {drive(letter).cwd, err::none};
}

Result<std::string> hostPath(std::string_view dosName)
{
    auto h = lookUp(dosName, false);
    if (!h.ok()) return {{}, h.error};
    return {std::move(h.value.path), err::none};
}

Result<std::string> fullName(std::string_view dosName)
{
    auto p = parse(dosName);
    if (!p.ok()) return {{}, p.error};
    return {joinDos(p.value), err::none};
}

std::optional<std::string> dosNameOf(std::string_view path)
{
    std::string abs = absoluteHost(path);
    std::optional<std::vector<std::string>> bestRest;
    std::size_t bestDepth = 0;
    char bestLetter = 0;
    for (int i = 0; i < 26; ++i) {
        const Drive& d = settings().drives[static_cast<std::size_t>(i)];
        if (!d.mapped) continue;
        for (const std::string* folder : {&d.folder, &d.real}) {
            auto rest = below(*folder, abs);
            std::size_t depth = hostComponents(*folder).size();
            if (rest && (!bestRest || depth > bestDepth)) {
                bestRest = rest;
                bestDepth = depth;
                bestLetter = static_cast<char>('A' + i);
            }
        }
    }
    if (!bestRest) return std::nullopt;
    return std::string(1, bestLetter) + ":\\" + upper(joinDosParts(*bestRest));
}

Error changeDirectory(std::string_view name)
{
    auto p = parse(name);
    if (!p.ok()) return p.error == err::fileNotFound ? err::pathNotFound : p.error;
    auto h = resolve(p.value, false);
    if (!h.ok()) return h.error;
    if (!h.value.isDirectory) return err::pathNotFound;
    drive(p.value.drive).cwd = upper(joinDosParts(p.value.parts));
    return err::none;
}

Error makeDirectory(std::string_view name)
{
    auto p = parse(name);
    if (!p.ok()) return p.error == err::fileNotFound ? err::pathNotFound : p.error;
    if (p.value.parts.empty()) return err::accessDenied;
    auto h = resolve(p.value, true);
    if (!h.ok()) return h.error;
    if (h.value.exists) return err::accessDenied;
    const std::string made = newFilePath(h.value);
    beforeChange(made);
    if (mkdir(made.c_str(), 0777) != 0) return fromErrno(errno);
    afterChange(made, true);
    return err::none;
}

Error removeDirectory(std::string_view name)
{
    auto p = parse(name);
    if (!p.ok()) return p.error == err::fileNotFound ? err::pathNotFound : p.error;
    auto h = resolve(p.value, true);
    if (!h.ok()) return h.error;
    if (!h.value.isDirectory) return err::pathNotFound;
    // The current directory of its drive, or a folder above it, cannot go.
    std::string target = upper(joinDosParts(p.value.parts));
    const std::string& cwd = drive(p.value.drive).cwd;
    if (p.value.parts.empty() || cwd == target || cwd.starts_with(target + "\\")) return err::removeCurrentDir;
    beforeChange(h.value.path);
    if (rmdir(h.value.path.c_str()) != 0) return fromErrno(errno);
    afterChange(h.value.path, false);
    return err::none;
}

Result<DiskSpace> diskSpace(char letter)
{
    if (letter == 0) letter = settings().current;
    if (!driveExists(letter)) return {{}, err::invalidDrive};
    if (Error e = driveReady(letter, false)) return {{}, e};
    struct statvfs vfs;
    if (statvfs(drive(letter).folder.c_str(), &vfs) != 0) return {{}, err::invalidDrive};
    std::uint64_t total = std::uint64_t{vfs.f_blocks} * vfs.f_frsize;
    std::uint64_t avail = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
    if (auto forced = fault::freeBytes()) avail = *forced;
    DiskSpace s;
    s.bytesPerSector = 512;
    s.sectorsPerCluster = 1;
    // Small clusters when the fault hook sets the free space, so that small amounts show.
    while (!fault::freeBytes() && s.sectorsPerCluster < 64 && total / (512u * s.sectorsPerCluster) > 65535) s.sectorsPerCluster *= 2;
    std::uint64_t cluster = 512u * s.sectorsPerCluster;
    s.totalClusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, total / cluster));
    s.freeClusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, avail / cluster));
    return {s, err::none};
}

Result<bool> isRemovable(char letter)
{
    if (!driveExists(letter)) return {false, err::invalidDrive};
    char u = upperChar(letter);
    return {u == 'A' || u == 'B', err::none};
}

Result<bool> isRemote(char letter)
{
    if (!driveExists(letter)) return {false, err::invalidDrive};
    return {false, err::none};
}

CriticalHandler setCriticalHandler(CriticalHandler handler)
{
    CriticalHandler old = std::move(criticalHandler());
    criticalHandler() = std::move(handler);
    return old;
}

} // namespace karsel::dos
