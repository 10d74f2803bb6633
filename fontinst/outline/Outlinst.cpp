// The outline-font installer flow on the platform layer.
#include "fontinst/outline/Outlinst.h"

#include "fontinst/shared/CatalogueFile.h"
#include "fontinst/shared/DosText.h"
#include "fontinst/shared/FontCatalogue.h"
#include "fontinst/shared/TypefaceDesc.h"
#include "platform/Break.h"
#include "platform/Console.h"
#include "platform/Process.h"
#include "platform/Staged.h"

#include <cctype>

namespace karsel::outline {
namespace {

constexpr std::uint8_t kEsc = 27;
constexpr int kSearchDepth = 16;
constexpr int kSearchBudget = 4000; // directories looked at in one catalogue search
constexpr std::string_view kPressKey = "Press any key to continue or ESC to abort installation)";

std::string lower(std::string_view s)
{
    std::string l(s);
    for (char& c : l)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

// The name with its last three characters replaced.
std::string withEnding(std::string_view name, std::string_view ending)
{
    // The dot is kept, so the new ending comes without one: FONT.TDF with "GCO" gives FONT.GCO. A
    // name under three characters becomes the ending alone.
    std::string s(name.substr(0, name.size() >= 3 ? name.size() - 3 : 0));
    return s + std::string(ending);
}

// The last name component of a DOS path.
std::string_view baseName(std::string_view path)
{
    std::size_t at = path.find_last_of("\\/:");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

Bytes textBytes(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

std::string dosErrorText(dos::Error e)
{
    switch (e) {
    case dos::err::fileNotFound:
        return "No such file or directory";
    case dos::err::pathNotFound:
        return "Path not found";
    case dos::err::tooManyOpenFiles:
        return "Too many open files";
    case dos::err::accessDenied:
        return "Permission denied";
    case dos::err::invalidDrive:
        return "Invalid drive";
    case dos::err::notReady:
        return "Drive not ready";
    default:
        return "Error " + std::to_string(e);
    }
}

// Ctrl-C stops the program as its other stops do: the job file goes, the exit status is 1.
void onCtrlC(ctrlbreak::Key)
{
    (void)dos::remove(kJobFileName);
    console::flush();
    process::terminate(1);
}

} // namespace

// Up to three arguments are joined and split again at blanks and commas, so "a:,roman8" as one
// argument gives the same two words as two arguments. Empty words vanish, so a doubled comma does
// not skip a place: the next word moves up.
CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    std::string joined;
    for (std::size_t i = 0; i < args.size() && i < 3; ++i)
        joined += (i ? " " : "") + args[i];
    std::vector<std::string> words;
    std::string word;
    // The blank added at the end closes the last word, which would otherwise never be stored.
    for (char c : joined + " ") {
        if (c == ' ' || c == ',') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    CommandLine cmd;
    // A question mark counts in any place, and it also stays among the words that fill the three
    // fields.
    for (const std::string& w : words)
        if (w == "?")
            cmd.usage = true;
    if (words.size() > 0)
        cmd.gcodir = words[0];
    if (words.size() > 1)
        cmd.symbolSet = words[1];
    if (words.size() > 2)
        cmd.sfodir = words[2];
    return cmd;
}

void Installer::say(std::string_view line)
{
    console::write(std::string(line) + "\n");
}

// Marks the run as over and gives false, so a step can stop with "return end();". The two
// functions below do the same for callers with other result types. The flag matters because a stop
// deep inside a job run has to be seen again in oneDiskette() and run().
bool Installer::end()
{
    ended_ = true;
    return false;
}

Installer::Registered Installer::stopRegistering()
{
    ended_ = true;
    return Registered::ended;
}

FontFile* Installer::stopOpening()
{
    ended_ = true;
    return nullptr;
}

std::optional<keys::Key> Installer::nextKey()
{
    // A key that readLine() took too many comes first. It was read as a plain byte, so it is never
    // a sequence.
    if (pushback_) {
        keys::Key key{*pushback_, false};
        pushback_.reset();
        return key;
    }
    // An arrow or function key is one key: it answers "any key", and its ESC is no Esc.
    return console::readKeyPress();
}

// True means go on. Both a plain Esc and the end of input give false, so callers treat them alike.
bool Installer::waitKey()
{
    auto key = nextKey();
    return key && (key->sequence || key->code != kEsc);
}

std::optional<std::string> Installer::readLine()
{
    // Keys are not echoed by the console; a typed line is, so the user sees the name.
    const bool echo = console::inputIsTerminal();
    std::string line;
    for (;;) {
        auto pressed = nextKey();
        // End of input closes a line that has been started; with nothing typed there is no line at
        // all, which askMenuName() passes on as a stop.
        if (!pressed)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (pressed->sequence)
            continue; // an arrow or function key is no part of a typed name
        const std::uint8_t key = pressed->code;
        if (key == '\n' || key == '\r') {
            // A CR LF pair is one line end; a key after a lone CR is kept for the next read.
            if (key == '\r' && console::keyWaiting()) {
                // Read only when a key is already waiting. After a lone CR from the keyboard this
                // read would otherwise hold the program until the next key.
                auto next = console::readKey();
                if (next && *next != '\n')
                    pushback_ = next;
            }
            if (echo)
                console::write("\n");
            return line;
        }
        // Rubbing out works only at a terminal. In redirected input the bytes 8 and 127 become
        // part of the line like others.
        if (echo && (key == 8 || key == 127)) {
            if (!line.empty()) {
                line.pop_back();
                console::write("\b \b");
                console::flush();
            }
            continue;
        }
        line += static_cast<char>(key);
        if (echo) {
            console::writeByte(key);
            console::flush();
        }
    }
}

bool Installer::floppyPath(std::string_view path) const
{
    return path.size() >= 2 && path[1] == ':' &&
           (std::toupper(static_cast<unsigned char>(path[0])) == 'A' ||
            std::toupper(static_cast<unsigned char>(path[0])) == 'B');
}

// Waits until the source drive answers. Only a critical error counts as not ready: the handler set
// in run() notes it in critical_ and lets the call fail. The search result itself is ignored, so a
// readable but empty diskette passes here and is dealt with in oneDiskette().
bool Installer::checkDiskette()
{
    for (;;) {
        // The handler only ever sets the flag, so it has to be cleared before each attempt or the
        // loop would go on asking after the drive is ready.
        critical_ = false;
        dos::FindState state;
        (void)dos::findFirst(gcodir_ + "*.*", 0, state);
        if (!critical_)
            return true;
        say("Insert Glyphora Typeloom Typeface diskette into drive A");
        say("Press any key to continue or ESC to abort");
        if (!waitKey())
            return end();
    }
}

// Searches depth first and returns the directory, with its closing backslash, that holds the
// catalogue. The budget is passed by reference, so all branches of one search draw on the same
// 4000 directories, while the depth is counted for each branch.
std::optional<std::string> Installer::searchTree(const std::string& dir, int depth, int& budget)
{
    if (--budget < 0 || depth > kSearchDepth)
        return std::nullopt;
    if (dos::getAttributes(dir + std::string(kCatalogueName)).ok())
        return dir;
    dos::FindState state;
    // The names are collected first, so no directory search is left half done while deeper ones
    // run.
    std::vector<std::string> subdirs;
    for (auto e = dos::findFirst(dir + "*.*", dos::attr::directory, state); e.ok(); e = dos::findNext(state))
        if ((e.value.attributes & dos::attr::directory) != 0 && e.value.name != "." && e.value.name != "..")
            subdirs.push_back(e.value.name);
    for (const std::string& sub : subdirs)
        if (auto found = searchTree(dir + sub + "\\", depth + 1, budget))
            return found;
    return std::nullopt;
}

// Looks below the current directory first, then through drives A, C, D and E from their roots. The
// result is left in sfodir_, which stays as it was when nothing is found; setUp() tests for that.
bool Installer::findCatalogue()
{
    int budget = kSearchBudget;
    auto cur = dos::currentDirectory();
    // In the root the current directory is empty and only "C:\" is built; otherwise the path gets
    // a closing backslash, as searchTree() expects.
    std::string here = std::string(1, dos::currentDrive()) + ":\\" +
                       (cur.ok() && !cur.value.empty() ? cur.value + "\\" : "");
    auto found = searchTree(here, 0, budget);
    for (char drive : {'A', 'C', 'D', 'E'}) {
        if (found)
            break;
        // Each drive gets a full budget, so a large tree searched earlier does not shorten the
        // search of the next one.
        budget = kSearchBudget;
        critical_ = false;
        found = searchTree(std::string(1, drive) + ":\\", 0, budget);
    }
    critical_ = false;
    if (found)
        sfodir_ = *found;
    return true;
}

// Reads the list once to fill the used stems and to start the numbering. It has to succeed before
// registerTypeface() runs, which takes its numbers from numbers_.
bool Installer::loadList()
{
    auto data = fontinst::readWholeFile(sfodir_ + std::string(kListFileName));
    if (data.error != dos::err::none) {
        say("Cannot open OUTLINST.DAT file");
        return end();
    }
    auto lines = fontinst::readListFile(data.bytes);
    for (const fontinst::ListLine& l : lines)
        stems_.add(l.stem);
    numbers_.emplace(lines);
    return true;
}

// Settles all paths and names before any job is made. The steps build on each other: the source
// drive must answer, then the symbol set file must exist, and the catalogue directory must be
// known before loadList() can read from it.
bool Installer::setUp(const CommandLine& cmd)
{
    gcodir_ = cmd.gcodir.empty() ? "a:" : cmd.gcodir;
    // Later code simply appends file names, so each directory has to end in a backslash: "a:"
    // becomes "a:\".
    if (gcodir_.back() != '\\')
        gcodir_ += '\\';
    floppy_ = floppyPath(gcodir_);
    std::string set = lower(cmd.symbolSet);
    csdFile_ = "ss" + (set.empty() ? std::string("ascii") : set) + ".fnx";
    // No set and ascii give sfo, roman8 gives sfr. For another set the ending is empty, and
    // oneDiskette() then writes the output name without a dot.
    ext_ = set.empty() || set == "ascii" ? "sfo" : set == "roman8" ? "sfr" : "";

    if (!checkDiskette())
        return false;
    if (!dos::getAttributes(csdFile_).ok()) {
        say("Symbolsetfile \"" + csdFile_ + "\" does not exist");
        return end();
    }
    if (!cmd.sfodir.empty()) {
        sfodir_ = cmd.sfodir;
        if (sfodir_.back() != '\\')
            sfodir_ += '\\';
    } else {
        (void)findCatalogue();
    }
    dos::FindState state;
    auto probe = dos::findFirst(sfodir_ + "*.*", dos::attr::directory, state);
    // "No more files" means that the directory is there but has no match, so it is accepted. An
    // empty sfodir_ is what a search without result leaves.
    if (sfodir_.empty() || (!probe.ok() && probe.error != dos::err::noMoreFiles)) {
        say("Directory \"" + sfodir_ + "\" for *.sfo files does not exist");
        return end();
    }
    if (!dos::getAttributes(sfodir_ + std::string(kCatalogueName)).ok()) {
        say("Cannot find Fonts.fnx in " + sfodir_ + " directory");
        return end();
    }
    return loadList();
}

// Asks until the name is neither empty nor used in the list, case ignored, and fits a list line.
// Nothing is returned only when the input ends.
std::optional<std::string> Installer::askMenuName(const fontinst::OutlineTypeface& desc,
                                                  const std::vector<fontinst::ListLine>& lines)
{
    for (;;) {
        say("FontName : " + desc.fontName);
        say("Please type font name (as you want it to appear on Karsel menu)");
        auto typed = readLine();
        if (!typed)
            return std::nullopt;
        if (typed->empty())
            continue;
        const fontinst::ListLine* used = nullptr;
        for (const auto& l : lines)
            if (fontinst::equalsIgnoreCase(l.menuName, *typed))
                used = &l;
        if (used != nullptr) {
            say(*typed + " is already used for " + used->fontName);
            continue;
        }
        // A name that cannot stand in a list line (a "|" in it) is asked again.
        fontinst::ListLine probe{"X", 'R', 'M', 'N', "X", *typed, 0, "X"};
        if (!fontinst::formatListLine(probe))
            continue;
        return typed;
    }
}

// Finds the list line of a font or makes one. A new line is not handed back directly: it is
// appended, then the loop reads the list again and returns what the file now holds. oneDiskette()
// calls this before the jobs run and fontMade() again after a font is made, when the line is
// normally found at once. If the list cannot be opened the font is left out; other failures end
// the run.
Installer::Registered Installer::registerTypeface(const std::string& gcoName, fontinst::ListLine& line)
{
    const std::string listPath = sfodir_ + std::string(kListFileName);
    const std::string key = fontinst::upperCase(gcoName);
    for (;;) {
        auto data = fontinst::readWholeFile(listPath);
        if (data.error != dos::err::none) {
            say("Cannot open OUTLINST.DAT file");
            return Registered::leftOut;
        }
        auto lines = fontinst::readListFile(data.bytes);
        if (auto found = fontinst::findListLine(lines, key)) {
            line = *found;
            return Registered::yes;
        }
        std::string tdf = gcodir_ + withEnding(gcoName, "TDF");
        // On a diskette the user may have the wrong disk in, so the question is repeated until the
        // file shows up or Esc is pressed. On another drive a missing file ends the run at once.
        while (!dos::getAttributes(tdf).ok()) {
            if (!floppy_) {
                say(tdf + " file is not found, installation aborted");
                return stopRegistering();
            }
            say(std::string("Put disk 1 of 2 into drive ") +
                static_cast<char>(std::toupper(static_cast<unsigned char>(gcodir_[0]))));
            say(kPressKey);
            if (!waitKey())
                return stopRegistering();
        }
        auto text = fontinst::readWholeFile(tdf);
        // A file that cannot be read is parsed as empty text and so takes the same path as a
        // damaged one.
        auto desc = fontinst::readOutlineTypeface(
            text.error == dos::err::none ? std::span<const Byte>(text.bytes) : std::span<const Byte>());
        if (!desc.missingKey.empty()) {
            say(desc.missingKey + " not found");
            return stopRegistering();
        }
        auto menuName = askMenuName(desc, lines);
        if (!menuName)
            return stopRegistering();
        auto stem = chooseOutlineStem(*menuName, stems_);
        if (!stem) {
            say("Cannot generate unique file name for SFO");
            say("Installation aborted");
            return stopRegistering();
        }
        fontinst::ListLine fresh{key,
                                 fontinst::slantLetter(desc.italic),
                                 fontinst::weightLetter(desc.weight),
                                 fontinst::serifLetter(desc.serif),
                                 desc.fontName,
                                 *menuName,
                                 numbers_->next(),
                                 *stem};
        // Noted at once, so that the next typeface in this run cannot be given the same stem.
        stems_.add(*stem);
        auto text2 = fontinst::formatListLine(fresh);
        if (!text2)
            return stopRegistering();
        if (!fontinst::appendListFile(listPath, *text2, fontinst::ListTrailer::ctrlZ)) {
            say("Cannot open OUTLINST.DAT file");
            return Registered::leftOut;
        }
    }
}

// Handles one diskette from finding its typefaces to running their jobs. True means that the user
// asked for another one and it can be read; any other outcome is false and ends the loop in run().
// The job run's result is left in status, which keeps its old value when the function stops
// earlier.
bool Installer::oneDiskette(int& status)
{
    // The (empty) job file is made before anything else is done, staged like every output, so
    // a link planted under its name is replaced, never written through. It is a work file: read
    // back by this run and removed, so it is not written through to the disk.
    if (const dos::Error e = dos::writeStaged(kJobFileName, {}, dos::StagedOutput::Sync::none)) {
        say("Cannot open workfile");
        say(" Dos error code " + dosErrorText(e));
        return end();
    }

    std::vector<std::string> tdfs;
    // With a diskette drive there is a second try after the disk is changed; if that finds nothing
    // either, the run ends.
    for (int attempt = 0; tdfs.empty(); ++attempt) {
        dos::FindState state;
        for (auto e = dos::findFirst(gcodir_ + "*.tdf", 0, state); e.ok(); e = dos::findNext(state))
            tdfs.push_back(e.value.name);
        if (!tdfs.empty())
            break;
        say("No *.tdf files in " +
            (gcodir_.empty() ? std::string("current directory") : gcodir_ + " directory"));
        if (!floppy_) {
            say(gcodir_ + "*.tdf file is not found, installation aborted");
            (void)dos::remove(kJobFileName);
            return end();
        }
        if (attempt > 0) {
            say("Installation aborted");
            (void)dos::remove(kJobFileName);
            return end();
        }
        say(std::string("Put disk 1 of 2 into drive ") +
            static_cast<char>(std::toupper(static_cast<unsigned char>(gcodir_[0]))));
        say(kPressKey);
        if (!waitKey()) {
            (void)dos::remove(kJobFileName);
            return end();
        }
    }

    std::string text = "$SO\r\n";
    int number = 0;
    // All typefaces are registered before the first job runs, so the questions about names come
    // together at the start.
    for (const std::string& tdf : tdfs) {
        std::string gco = withEnding(tdf, "GCO");
        fontinst::ListLine line;
        Registered r = registerTypeface(gco, line);
        if (r == Registered::ended) {
            (void)dos::remove(kJobFileName);
            return false;
        }
        // A font that was left out gets no job. The number goes up only for jobs really written,
        // so there are no gaps.
        if (r != Registered::yes)
            continue;
        text += "[job" + std::to_string(++number) + "]\r\n";
        text += "font = " + gcodir_ + gco + "\r\n";
        text += "csd = " + csdFile_ + "\r\n";
        // With stem Delt and the ascii set the line reads "outfile = Delt.sfo".
        if (!line.stem.empty())
            text += "outfile = " + line.stem + (ext_.empty() ? "" : "." + ext_) + "\r\n";
    }
    if (dos::writeStaged(kJobFileName, textBytes(text), dos::StagedOutput::Sync::none) != dos::err::none) {
        say("Cannot open workfile");
        return end();
    }
    status = runJobFile(kJobFileName, sfodir_, *this, log_);
    (void)dos::remove(kJobFileName);
    // The status alone is not enough: a stop in openFont() or fontMade() is marked in ended_.
    if (status != 0 || ended_)
        return false;

    if (!floppy_)
        return false;
    say("More Glyphora diskettes ? (Y,N)");
    auto answer = nextKey();
    // Only Y or y goes on; any other key, an arrow key or the end of input means no.
    if (!answer || answer->sequence || (answer->code != 'Y' && answer->code != 'y'))
        return false;
    say(std::string("Change diskette in drive ") +
        static_cast<char>(std::toupper(static_cast<unsigned char>(gcodir_[0]))));
    say(kPressKey);
    if (!waitKey())
        return false;
    return checkDiskette();
}

// Tries to open a font, with at most two retries, and those only on a diskette: one after a drive
// error and one after asking for disk 2. Anything further ends the run and gives a null pointer.
FontFile* Installer::openFont(std::string_view path)
{
    // Judged from the path given, not from floppy_, because this path need not lie in the source
    // directory.
    bool floppy = floppyPath(path);
    bool gaveBreak = false, askedDisk = false;
    for (;;) {
        critical_ = false;
        if (tryOpenFont(path) == dos::err::none)
            return openedFont();
        // The drive did not answer, which is not the same as a missing file: the disk question is
        // kept for the case where the drive can be read.
        if (critical_ && floppy) {
            if (gaveBreak) {
                say("Ok, I've finished, Bye");
                return stopOpening();
            }
            gaveBreak = true;
            say("Gimme a break, close the door and press any key");
            // Esc goes on here like any other key; only the end of input stops.
            if (!nextKey())
                return stopOpening();
            continue;
        }
        if (floppy && !askedDisk) {
            askedDisk = true;
            say(std::string("Put disk 2 of 2 into drive ") +
                static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
            say(kPressKey);
            if (!waitKey())
                return stopOpening();
            continue;
        }
        say(std::string(path) + " file is not found, installation aborted");
        return stopOpening();
    }
}

bool Installer::insertRecord(const fontinst::CatalogueRecord& record)
{
    const std::string cat = sfodir_ + std::string(kCatalogueName);
    const std::string tmp = sfodir_ + std::string(kTempCatalogueName);
    auto status = fontinst::updateCatalogue(cat, record, fontinst::InsertRule::outline);
    if (status == fontinst::CatalogueStatus::ok)
        return true;
    // The temporary file is named only when it was the one that could not be created; other
    // failures name the catalogue.
    say("Can't open " + (status == fontinst::CatalogueStatus::cannotCreateTemp ? tmp : cat));
    return end();
}

// Enters a finished font in the catalogue. The stem comes from the output file's real name, up to
// the first dot and in capitals: "Delt.sfo" gives DELT. The other details come from the font's
// list line.
bool Installer::fontMade(std::string_view outputPath, std::string_view fontPath)
{
    std::string file(baseName(outputPath));
    std::string stem = fontinst::upperCase(file.substr(0, file.find('.')));
    fontinst::ListLine line;
    if (registerTypeface(std::string(baseName(fontPath)), line) != Registered::yes) {
        // Without its list line the font cannot be entered in the catalogue, so its output is
        // dropped too.
        discardOutput();
        return end();
    }
    return insertRecord(fontinst::outlineRecord(line, stem));
}

int Installer::run(const std::vector<std::string>& args)
{
    // Set before the first disk access. Answering "fail" makes the failed call return an error to
    // its caller, and the flag lets checkDiskette() and openFont() tell a drive that is not ready
    // from a missing file.
    dos::setCriticalHandler([this](const dos::CriticalError&) {
        critical_ = true;
        return dos::CriticalAnswer::fail;
    });
    // A Ctrl-C that cannot be caught still ends the program; it then leaves the job file.
    (void)ctrlbreak::install(ctrlbreak::Key::ctrlC, onCtrlC);
    (void)dos::remove(kLogName);
    log_.setContext(-1, kGeneratorName);
    say("Glyphora Typeloom Typeface Installer V1.0");
    say("Copyright (c) Glyphora Inc. All rights reserved.");

    CommandLine cmd = parseCommandLine(args);
    if (cmd.usage) {
        console::write(kUsageText);
        return 1;
    }
    if (!setUp(cmd)) {
        (void)dos::remove(kJobFileName);
        return 1;
    }
    int status = 0;
    // The body is empty because oneDiskette() does the work and its result decides whether there
    // is another round.
    while (oneDiskette(status)) {
    }
    // Only status 2 is passed on. Each other way out returns 1, a completed run included, so 1
    // does not mark a failure to the caller.
    if (status == 2)
        return 2;
    // The summary is written only when the jobs ended with 0 and nothing stopped the run.
    if (status == 0 && !ended_)
        log_.summary();
    return 1;
}

} // namespace karsel::outline
