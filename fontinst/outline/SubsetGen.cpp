// The job-file runner and one job: font loading, character set, output naming, the subset font
// and its saving, the console lines, and the installer's callback.
#include "fontinst/outline/SubsetGen.h"

#include "fontinst/outline/CsdText.h"
#include "fontinst/outline/SubsetFont.h"
#include "fontinst/shared/DosText.h"

#include <cctype>
#include <cstring>

namespace karsel::outline {
namespace {

// Collects the settings under each "[job" line of a job file and turns them into one subset font
// per job. A job runs only when the next job line or the end of the file closes it, so its
// settings may come in any order. Running it loads the source font, picks the characters, settles
// the output name, stages the output, and lets the host register the written font before it is
// committed. A failed job is reported and the next one still runs; the stop flag, shared between
// the two runners, is what ends the run early.
constexpr std::size_t kJobLineChars = 131;
constexpr std::size_t kLayoutChars = 69;
constexpr std::string_view kJobStart = "[job";

std::string_view skipLead(std::string_view s)
{
    // The cast keeps bytes above 127 from comparing as negative where char is signed; without it
    // they would be skipped like blanks. Control characters count as blanks here.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    return s;
}

bool isMagic(std::string_view line)
{
    if (line.size() < 3)
        return false;
    // Only the start of the line is compared and case counts: "$SO extra" passes, "$so" does not.
    for (std::string_view m : {"$SO", "$SCO", "$SFO"})
        if (line.substr(0, m.size()) == m)
            return true;
    return false;
}

// The first word after "=" when the line is KEY [blanks] = VALUE.
std::optional<std::string> keyValue(std::string_view line, std::string_view key)
{
    // The caller has already matched the key at the start of the line, so substr stays in range.
    // With key "ids", "ids = 1" gives "1", while "idsx = 1" gives nothing.
    std::string_view rest = skipLead(line.substr(key.size()));
    if (rest.empty() || rest.front() != '=')
        return std::nullopt;
    rest = skipLead(rest.substr(1));
    std::size_t end = 0;
    // The value ends at the first blank, so a path with a space is cut there. Nothing after "="
    // gives an empty string, not a missing value.
    while (end < rest.size() && static_cast<unsigned char>(rest[end]) > ' ')
        ++end;
    return std::string(rest.substr(0, end));
}

void setOption(Job& job, std::uint16_t bits, const std::string& value)
{
    // Any nonzero number turns the bits on, so "5" works like "1".
    if (fontinst::leadingNumber(value).value != 0)
        job.options |= bits;
    else
        job.options = static_cast<std::uint16_t>(job.options & ~bits);
}

// Keys match as case-sensitive prefixes. The first key that fits decides the line, even if no "="
// follows it, and a line that fits none is ignored.
void readOption(Job& job, std::string_view line, ErrorLog& log)
{
    static const std::pair<std::string_view, std::uint16_t> flags[] = {
        {"rules", flag::kPlaid},         {"ids", flag::kIds},
        {"extents", option::kExtents},   {"hierarchy", flag::kHierarchy},
        {"kerning_pairs", flag::kPairs}, {"track_kerning", option::kTracks}};
    for (std::string_view key : {"font", "outfile", "csd", "resolution"}) {
        if (line.substr(0, key.size()) != key)
            continue;
        auto v = keyValue(line, key);
        if (!v)
            return;
        if (key == "font")
            job.font = *v;
        else if (key == "outfile")
            job.outfile = *v;
        else if (key == "csd")
            job.csd = *v;
        else {
            long r = fontinst::leadingNumber(*v).value;
            // Both limits are accepted. A value outside them leaves the job's resolution as it
            // was: after 400 a fresh job still holds 0, and the font's own resolution is used.
            if (r < kMinResolution || r > kMaxResolution)
                log.report(kWarning, 102, false, "Ignoring resolution = %d: Illegal value",
                           {static_cast<long long>(r)});
            else
                job.resolution = static_cast<int>(r);
        }
        return;
    }
    for (const auto& [key, bits] : flags) {
        if (line.substr(0, key.size()) != key)
            continue;
        if (auto v = keyValue(line, key))
            setOption(job, bits, *v);
        return;
    }
}

std::string onOff(bool on)
{
    return on ? "on" : "off";
}

void showJob(GeneratorHost& host, const Job& job, std::string_view csdName, std::string_view layout,
             int resolution)
{
    std::string s = "\njob";
    s += job.number >= kNoDigitJobBase ? std::string(" ??") : std::to_string(job.number);
    s += "\n  input font:     " + job.font + "\n";
    s += "  csd name:       " + std::string(csdName) + "\n";
    s += "  layout name:    " + std::string(layout) + "\n";
    s += "  resolution:     " + std::to_string(resolution) + "\n";
    // Shows what the job asked for, not what the source font can give: rules may read "on" for a
    // font that has none.
    auto opt = [&](const char* name, std::uint16_t bit) {
        s += std::string(name) + onOff((job.options & bit) != 0) + "\n";
    };
    opt("  rules           ", flag::kPlaid);
    opt("  ids             ", flag::kIds);
    opt("  extents         ", flag::kXExtents);
    opt("  hierarchy       ", flag::kHierarchy);
    opt("  kerning pairs   ", flag::kPairs);
    opt("  track kerning   ", flag::kTracks);
    s += "\n";
    host.console(s);
}

// Returns 0 for anything but an ASCII letter or digit, which madeUpName takes as "add nothing".
char codeLetter(char c)
{
    if (c >= '0' && c <= '9')
        return c;
    if (c >= 'a' && c <= 'z')
        return c;
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return 0;
}

// The characters of the job: from its set file, or the first 1023 of the font.
std::optional<CharacterSet> jobCharacters(const Job& job, const OutlineFont& font, GeneratorHost& host,
                                          ErrorLog& log)
{
    if (job.csd.empty()) {
        CharacterSet set;
        for (std::size_t i = 0; i < font.directory.size() && i < kMaxSetCharacters; ++i)
            set.ids.push_back(font.directory[i].id);
        set.label = font.text(hdr::kLayoutName, kLayoutChars);
        return set;
    }
    std::optional<CharacterSet> set;
    // A set file that cannot be opened gives warning 110 and then error 106; one that opens but is
    // rejected by readCharacterSet gets error 106 as well.
    if (auto data = host.readFile(job.csd))
        set = readCharacterSet(*data, job.csd, log);
    else
        log.report(kWarning, 110, false, "Cannot open file \"%s\"", {job.csd});
    if (!set)
        log.report(kError, 106, false, "Failure loading csd file \"%s\"", {job.csd});
    return set;
}

} // namespace

// Typeface DEMO with code character 'R' and rules gives "tlmDEMOr.sfo"; BIG with no code character
// and no rules gives "tlmBIG.sco". The part before the dot is at most 3 + 4 + 1 = 8 characters,
// the length of a DOS name.
std::string madeUpName(const OutlineFont& font, char codeCharacter, bool plaid)
{
    std::string name(kMadeUpPrefix);
    name += font.text(hdr::kTypeface, 4);
    if (char c = codeLetter(codeCharacter))
        name += c;
    name += plaid ? ".sfo" : ".sco";
    return name;
}

bool runJob(const Job& job, std::string_view subsetDir, GeneratorHost& host, ErrorLog& log, bool& stop)
{
    if (job.font.empty()) {
        log.report(kError, 103, false, "Font pathname is missing. Job aborted.");
        return false;
    }
    FontFile* file = host.openFont(job.font);
    // A null file has two meanings, so the host is asked first: if it has ended the program, no
    // load failure is reported.
    if (file == nullptr && host.stopped()) {
        stop = true;
        return false;
    }
    if (file == nullptr) {
        log.report(kError, 105, false, "Failure loading compressed font \"%s\"", {job.font});
        return false;
    }
    MemoryTable memory(log, [&](std::string_view s) { host.console(s); });
    memory.releaseAll();
    auto font = loadFont(*file, log, memory);
    // Closed before the result is checked, so a failed load does not leave the file open. From
    // here on only the loaded font is used.
    host.closeFont();
    if (!font) {
        log.report(kError, 105, false, "Failure loading compressed font \"%s\"", {job.font});
        return false;
    }
    if ((font->flags() & flag::kIds) == 0) {
        log.report(kError, 137, false, "Source font does not contain character IDs.");
        return false;
    }
    int resolution = job.resolution != 0 ? job.resolution : font->u16(hdr::kResolution);
    auto set = jobCharacters(job, *font, host, log);
    if (!set)
        return false;

    // Affects only the extension of a made-up name; the request below gets the job's options
    // unchanged.
    bool plaid = (job.options & flag::kPlaid) != 0 && (font->flags() & flag::kPlaid) != 0;
    std::string name = job.outfile.empty() ? madeUpName(*font, set->codeCharacter, plaid) : job.outfile;
    // Built before the name is checked, because the report of a refused name shows the whole path.
    std::string path = std::string(subsetDir) + name;
    // The output stays inside the subset font folder: a plain file name only.
    if (!fontinst::isPlainFileName(name)) {
        log.report(kError, 108, false, "Cannot open file \"%s\" for writing.", {path});
        return false;
    }
    if (host.exists(path))
        log.report(kWarning, 107, false, "Overwriting file \"%s\"", {path});
    FontFile* out = host.createOutput(path);
    if (out == nullptr) {
        log.report(kError, 108, false, "Cannot open file \"%s\" for writing.", {path});
        return false;
    }
    showJob(host, job, job.csd, set->label, resolution);

    SubsetRequest request{set->ids, job.options, resolution, host.dateText(), host.creationTime()};
    auto subset = makeSubsetFont(*font, request, log, memory, [&](std::string_view s) { host.console(s); });
    if (!subset) {
        host.closeOutput();
        return false;
    }
    // Must come before saveFont so that the label is in the saved file.
    subset->setText(hdr::kLayoutName, 70, set->label);
    if (!saveFont(*out, *subset, log)) {
        host.closeOutput();
        log.report(kError, 109, false, "Failure writing compressed font \"%s\"", {path});
        return false;
    }
    // The carriage return and 77 blanks cover the progress output on the current line before the
    // path is printed below it.
    host.console("\r" + std::string(77, ' ') + "\n'" + path + "'\n");
    // The font takes the old one's place only after the host has registered it: a font that
    // cannot be registered is thrown away and the old one stays.
    if (!host.fontMade(path, job.font))
        stop = true;
    // Called after a refused font too: a host that threw the output away has nothing to place, and
    // only a failure to place gives error 109.
    const bool placed = host.commitOutput();
    host.closeOutput();
    if (!placed) {
        log.report(kError, 109, false, "Failure writing compressed font \"%s\"", {path});
        return false;
    }
    return true;
}

int runJobFile(std::string_view jobPath, std::string_view subsetDir, GeneratorHost& host, ErrorLog& log)
{
    // Reports made before the first job line carry this context instead of a job number.
    log.setContext(-1, kGeneratorName);
    auto data = host.readFile(jobPath);
    if (!data)
        return log.report(kFatalJobFile, 100, false, "Cannot open job file \"%s\"", {std::string(jobPath)});
    fontinst::DosTextReader reader(*data);
    auto first = reader.next(kJobLineChars);
    if (!first || !isMagic(skipLead(*first)))
        return log.report(kFatal, 101, false, "\"%s\" not a job file", {std::string(jobPath)});
    host.console("\nMaking Subset Fonts for OEM Typeloom\n\n");

    std::optional<Job> job;
    long jobs = 0;
    bool stop = false;
    // The result of runJob is dropped because its failures are already reported and must not end
    // the run; only stop does that.
    auto finish = [&]() {
        if (job)
            (void)runJob(*job, subsetDir, host, log, stop);
        job.reset();
    };
    while (!stop) {
        auto raw = reader.next(kJobLineChars);
        if (!raw)
            break;
        std::string_view line = skipLead(*raw);
        if (line.substr(0, kJobStart.size()) == kJobStart) {
            // The previous job runs before setContext below, so its reports still carry its own
            // number.
            finish();
            if (stop)
                break;
            Job next;
            std::string_view digits = line.substr(kJobStart.size());
            std::size_t n = 0;
            while (n < digits.size() && std::isdigit(static_cast<unsigned char>(digits[n])))
                ++n;
            // The count includes numbered jobs: a third job line without digits becomes 1000000 +
            // 2.
            next.number = n > 0 ? fontinst::leadingNumber(digits.substr(0, n)).value : kNoDigitJobBase + jobs;
            ++jobs;
            log.setContext(next.number, "");
            job = next;
            continue;
        }
        if (job)
            readOption(*job, line, log);
    }
    // The last job has no job line after it to set it off.
    if (!stop)
        finish();
    return stop ? 1 : 0;
}

} // namespace karsel::outline
