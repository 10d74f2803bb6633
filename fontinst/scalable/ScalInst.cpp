// The scalable-font installer's flow and screens.
#include "fontinst/scalable/ScalInst.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fontinst/scalable/ScalInstSteps.h"
#include "fontinst/scalable/ScalInstText.h"
#include "fontinst/scalable/TypefacePackage.h"
#include "fontinst/shared/DosText.h"
#include "platform/Break.h"
#include "platform/Console.h"
#include "platform/Dos.h"
#include "platform/Process.h"

namespace karsel::scalable {
namespace {

using fontinst::upperCase;

// The screen and keyboard of the installer.
class Screen {
public:
    void line(std::string_view text = {})
    {
        console::write(text);
        console::write("\n");
    }
    void clear() { console::clearScreen(); }
    void lines(const std::vector<std::string>& ls)
    {
        for (const std::string& l : ls) line(l);
    }
    void quitLine()
    {
        line();
        line(indent(kQuitText, 15));
        line();
    }
    // A line typed by the user, without its line end; nothing at the end of the input.
    // On a terminal the keys are echoed (with backspace), as a line read by DOS shows them.
    [[nodiscard]] std::optional<std::string> readLine()
    {
        // Input from a file is not echoed and needs no backspace handling, so the two kinds are
        // kept apart below.
        const bool terminal = console::inputIsTerminal();
        std::string s;
        for (;;) {
            const auto key = console::readKey();
            // Text typed before the end of the input still counts as a line; the end itself is
            // reported by the next call.
            if (!key) {
                if (s.empty()) return std::nullopt;
                return s;
            }
            // The Enter key sends a carriage return on a terminal, so it ends the line there; in a
            // file only the line feed does.
            if (*key == '\n' || (*key == '\r' && terminal)) {
                if (terminal) console::write("\n");
                return s;
            }
            if (*key == '\r') continue;  // CR LF from a file: the LF ends the line
            if (terminal && (*key == 0x08 || *key == 0x7F)) {
                // On an empty line nothing is erased, so the prompt in front stays. Otherwise the
                // cursor steps back, a blank covers the character, and the cursor steps back
                // again.
                if (!s.empty()) s.pop_back(), console::write("\b \b");
                continue;
            }
            if (terminal) console::writeByte(*key);
            s.push_back(static_cast<char>(*key));
        }
    }
};

// Global because the stop functions and the Ctrl-C handler write to it without having an Installer
// at hand.
Screen screen;

// Every stop ends here: the unfinished-installation lines, exit status 1.
[[noreturn]] void stopInstallation()
{
    (void)dos::setCriticalHandler({});
    screen.lines(statusLines(kNotCompleted));
    // Ends the process on the spot, so a step deep in the flow can stop without passing a status
    // back through its callers.
    process::terminate(1);
}

[[noreturn]] void stopWithRunError(int runError)
{
    screen.line("Install fatal error " + std::to_string(runError) + " - " + std::string(runErrorMessage(runError)));
    stopInstallation();
}

void onCtrlC(ctrlbreak::Key)
{
    // Clears whatever screen or half-typed answer the key interrupted, so the closing lines stand
    // alone.
    screen.clear();
    stopInstallation();
}

// Runs one installation, with prompts or, in batch mode, from a single argument. The install steps
// speak to the user through the StepUi side of this class. Most trouble ends the program where it
// is found, so run needs to test only the results of the steps object.
class Installer : public StepUi {
public:
    explicit Installer(bool batch) : batch_(batch) {}

    int run(std::span<const std::string> args);

    // StepUi
    void say(std::string_view text) override { screen.line(text); }
    std::optional<std::string> ask(std::string_view question) override
    {
        // Gives the same answer as the end of the input, so a step sees batch mode as a question
        // left unanswered.
        if (batch_) return std::nullopt;
        console::write(question);
        return screen.readLine();
    }

private:
    [[nodiscard]] std::string readOrStop()
    {
        auto l = screen.readLine();
        if (!l) stopInstallation();  // no more input: as if the user quit
        return *l;
    }
    void continuePrompt()
    {
        screen.line();
        screen.line(indent(kContinueText, 20));
        (void)readOrStop();
    }
    // Asks for a disk with `request`, the continue text and the quit line, and waits for Enter.
    void diskPrompt(const std::string& request)
    {
        screen.line(request);
        screen.line();
        screen.line(indent(kContinueText, 20));
        screen.quitLine();
        (void)readOrStop();
    }
    // Reads lines until one begins with one of the letters; repeats `again` after others.
    char readChoice(std::string_view letters, std::string_view again)
    {
        // Only the first character counts, in either case: "yes" gives 'Y'. The result is one of
        // the given letters, so callers need no branch for other answers.
        for (;;) {
            const std::string l = readOrStop();
            // An empty line must be ruled out first, since indexing the first character relies on
            // there being one.
            if (!l.empty() && letters.find(upperCase(l.substr(0, 1))[0]) != std::string_view::npos)
                return upperCase(l.substr(0, 1))[0];
            screen.line(again);
        }
    }
    void showStatus(int status)
    {
        screen.clear();
        screen.lines(statusLines(status));
    }
    [[noreturn]] void stopWithStatus(int status)
    {
        showStatus(status);
        stopInstallation();
    }

    void parseBatch(std::string_view arg);
    void introduction();
    void openPackage();
    [[nodiscard]] bool askForDisk(int disk, bool again);
    void chooseCharSet();
    void chooseTypefaces();
    void showLocation();
    void copyDisks();
    void copyOneDisk(int disk, bool& confirmed);
    void overwriteCheck();
    void finish();

    bool batch_;
    std::string drive_ = "A";
    bool international_ = false;
    TypefacePackage pkg_;
    // Takes pkg_ when it is built, so pkg_ must stay declared before it.
    InstallSteps steps_{pkg_, *this};
};

// "A:,intl,C:\FONTS\" gives source "A:", set INTL and location "C:\FONTS". Each field has its own
// run error: 14 for the source, 15 for the set, 16 for the location.
void Installer::parseBatch(std::string_view arg)
{
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t comma = arg.find(',', pos);
        fields.emplace_back(arg.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    // Fills missing fields with empty strings, which the checks below then catch, and drops fields
    // after the third.
    fields.resize(3);
    if (fields[0].empty()) stopWithRunError(14);
    const std::string set = upperCase(fields[1]);
    if (set != "INTL" && set != "ASCII") stopWithRunError(15);
    std::string location = fields[2];
    // Removes one trailing backslash. A location of "\" alone becomes empty and stops with error
    // 16.
    if (!location.empty() && location.back() == '\\') location.pop_back();
    if (location.empty()) stopWithRunError(16);
    // A location without a drive gets the current one: "\FONTS" on drive C becomes "C:\FONTS".
    if (location.size() < 2 || location[1] != ':') location = std::string(1, dos::currentDrive()) + ":" + location;
    international_ = set == "INTL";
    pkg_.setSource(fields[0], false);
    pkg_.setLocation(location);
}

void Installer::introduction()
{
    // Installed before the text below tells the user about Ctrl-C. Batch mode skips this method
    // and so does not install the handler.
    if (!ctrlbreak::install(ctrlbreak::Key::ctrlC, onCtrlC)) stopWithStatus(kNoSigint);
    screen.clear();
    screen.line(indent("Glyphora Scalable Font Installer V1.0", 15));
    screen.line();
    screen.line(indent("SCALINST", 29));
    screen.line();
    screen.line("The SCALINST program installs Glyphora Scalable Font typefaces for use in " +
                std::string(kHostProductName));
    screen.line("The program only prompts you for the floppy disks required to complete");
    screen.line("this installation. Do not worry if a typeface disk is not requested.");
    screen.line("If you need to exit this program before it is completed, press the");
    screen.line("<Ctrl-C> keys (while holding down the <Ctrl> key, press <C>).");
    continuePrompt();
}

bool Installer::askForDisk(int disk, bool again)
{
    // In batch mode nobody can change the disk, so false tells the caller that none is coming.
    if (batch_) return false;
    diskPrompt(again ? notThisDiskLine(disk) : placeDiskLine(disk, drive_));
    return true;
}

void Installer::openPackage()
{
    for (;;) {
        if (!batch_) {
            screen.clear();
            screen.line("Place Disk #1 of your Glyphora Scalable Font typeface package in drive " + drive_ + ":");
            screen.line("and press <ENTER>. To use a different drive (drive B: for instance), place");
            screen.line("Disk #1 in that drive and type the drive letter. Then press <ENTER>.");
            screen.quitLine();
            const std::string typed = readOrStop();
            // Enter alone keeps the drive from the last round, at first A. Only the text before a
            // colon is used, so "b:" gives "B".
            if (!typed.empty()) drive_ = upperCase(typed.substr(0, typed.find(':')));
            pkg_.setSource(drive_, true);
        }
        // The package calls back when it wants another disk; the flag picks between the first
        // request and the "not this disk" wording.
        const int s = pkg_.open([this](int disk, bool again) { return askForDisk(disk, again); });
        if (s == kOk) return;
        screen.clear();
        if (s == kWrongDisk) screen.line(notThisDiskLine(1));
        screen.lines(statusLines(s));
        // Batch mode has no one to correct the trouble, and a source that cannot be opened ends
        // the program in both modes. After other statuses the loop starts again, and the user may
        // name another drive.
        if (batch_ || s == kCannotOpenSource) stopInstallation();
        continuePrompt();
    }
}

void Installer::chooseCharSet()
{
    // parseBatch has already set the character set.
    if (batch_) return;
    screen.clear();
    for (const char* l :
         {"  You can choose from two character sets:",
          "   - ASCII: This limited ASCII character set provides most of the first",
          "      128 ASCII characters, but no extended characters. It is therefore",
          "      most suited for the English language.",
          "   - INTERNATIONAL: This superset of the ASCII limited set adds most",
          "      extended characters (accented characters, etc.) needed by many",
          "      European languages.",
          "  Please note that all typefaces in your Karsel Pro's directory must",
          "  use the same character set, and that the FILES statement in your",
          "  CONFIG.SYS file must be set to at least 20.",
          ""})
        screen.line(l);
    const std::string pressAI = indent("Press A for ASCII or I for INTERNATIONAL. Then press <ENTER>.", 15);
    screen.line(pressAI);
    screen.quitLine();
    international_ = readChoice("AI", pressAI) == 'I';
}

void Installer::chooseTypefaces()
{
    screen.clear();
    auto& entries = pkg_.entries();
    const std::string pressYN = indent(kPressYN, 15);
    bool all = batch_;
    if (!batch_) {
        screen.line("This Glyphora Scalable Font typeface package contains:");
        screen.line();
        for (const TypefaceEntry& e : entries) {
            std::string face = e.faceName;
            // Pads the name to 45 characters; taking the larger size keeps a longer name from
            // being cut.
            face.resize(std::max<std::size_t>(face.size(), 45), ' ');
            screen.line("FACE: " + face + "   ");
            screen.line("IMAGE: " + e.image);
            screen.line("USE FOR: " + e.useFor);
            screen.line("COMPATIBLE FACE: " + e.compatible);
            screen.line();
        }
        screen.line("(Compatible faces sold separately)");
        screen.line("You can select any or all of the typeface(s), or you can quit.");
        screen.quitLine();
        screen.line("Do you want to install all of the typefaces?");
        screen.line(pressYN);
        all = readChoice("YN", pressYN) == 'Y';
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool take = all;
        if (!all) {
            screen.clear();
            screen.line(indent("Do you want to install \"" + entries[i].faceName + "\"?", 15));
            screen.line(pressYN);
            screen.quitLine();
            take = readChoice("YN", pressYN) == 'Y';
        }
        // The result of select is not used here: what counts is whether any entry has a nonzero
        // status afterwards, which is checked below.
        if (take) (void)pkg_.select(i);
    }
    const bool any = std::any_of(entries.begin(), entries.end(), [](const TypefaceEntry& e) { return e.status; });
    if (!any) stopWithStatus(kNothingSelected);
}

void Installer::showLocation()
{
    // In batch mode the location came with the argument; otherwise the typefaces go to the current
    // folder of the current drive.
    if (!batch_) {
        const auto dir = dos::currentDirectory();
        // Drive C and folder FONTS give "C:\FONTS". If the folder cannot be read, the location
        // falls back to the root of the drive.
        pkg_.setLocation(std::string(1, dos::currentDrive()) + ":\\" + (dir.ok() ? dir.value : ""));
    }
    screen.clear();
    screen.line();
    screen.line("You selected:");
    for (const TypefaceEntry& e : pkg_.entries())
        if (e.status) screen.line(e.faceName);
    screen.line();
    screen.line("These typefaces will be installed.");
    screen.line("The location for installation is " + pkg_.location());
    screen.line();
}

// Returns only if copying may go ahead; a user who answers N, or a write-protected file, ends the
// program here.
void Installer::overwriteCheck()
{
    // The location is listed once (files of every attribute and folders): a look-up of each
    // typeface's files there, most of which do not exist yet, would search the folder each time.
    std::unordered_map<std::string, std::uint8_t> present;
    dos::FindState found;
    // Hidden and system files and folders are returned only when asked for, yet each would occupy
    // a name. Read-only files come back without a bit of their own.
    const std::uint8_t all = dos::attr::hidden | dos::attr::system | dos::attr::directory;
    for (auto f = dos::findFirst(pkg_.locationName("*.*"), all, found); f.ok(); f = dos::findNext(found))
        present.emplace(f.value.name, f.value.attributes);
    auto attributesOf = [&](const std::string& name) -> std::optional<std::uint8_t> {
        // The folder listing holds names in upper case, so the name is raised to match before the
        // look-up.
        const auto at = present.find(fontinst::upperCase(name));
        if (at == present.end()) return std::nullopt;
        return at->second;
    };
    std::vector<std::string> existing;
    for (const TypefaceEntry& e : pkg_.entries())
        if (e.status && !e.subsetName.empty() && attributesOf(e.subsetName))
            existing.push_back(pkg_.locationName(e.subsetName));
    // Batch mode overwrites existing files without a question, but the write-protection check
    // below still applies to it.
    if (!existing.empty() && !batch_) {
        showStatus(kAlreadyInstalled);
        screen.lines(existing);
        screen.line("If you want to overwrite these typeface files, press Y.  Press N if you");
        screen.line("don't want to overwrite the existing files.");
        const std::string pressYN = indent(kPressYN, 15);
        screen.line(pressYN);
        screen.quitLine();
        // The choice can only be Y or N, so going past this block means Y.
        if (readChoice("YN", pressYN) == 'N') {
            screen.clear();
            stopInstallation();
        }
    }
    bool listed = false;
    for (const TypefaceEntry& e : pkg_.entries()) {
        if (!e.status) continue;
        // Both files of a typeface are checked here, while the overwrite question above looks only
        // at the subset file.
        for (const std::string& name : {e.tdfName, e.subsetName}) {
            if (name.empty()) continue;
            const auto a = attributesOf(name);
            if (!a || !(*a & dos::attr::readOnly)) continue;
            // The screen is cleared only before the first protected file, so earlier output stays
            // when there is none. All such files are listed before the stop, so the user can deal
            // with them in one go.
            if (!listed) screen.clear();
            listed = true;
            screen.line(pkg_.locationName(name));
        }
    }
    if (listed) {
        screen.lines(statusLines(kWriteProtected));
        stopInstallation();
    }
}

void Installer::copyOneDisk(int disk, bool& confirmed)
{
    // Repeats the same disk until the copy succeeds. After a prompt the loop simply tries again
    // with whatever disk is now in the drive.
    for (;;) {
        const int s = pkg_.copyDisk(disk, confirmed);
        if (s == kOk) return;
        if (s == kNotPackageDisk || s == kOldPackage) {
            if (batch_) stopWithStatus(s);
            showStatus(s);
            continuePrompt();
        } else if (s == kNotDiskOne || s == kWrongDisk) {
            // Both statuses mean that another disk of the package is wanted, and they share one
            // message.
            screen.clear();
            screen.line(notThisDiskLine(disk));
            screen.lines(statusLines(kWrongDisk));
            if (batch_) stopInstallation();
            continuePrompt();
        } else if (s == kAlreadyInstalled) {
            overwriteCheck();
            // Tells the next copyDisk call that overwriting has been settled. Without it the same
            // status could come back and the question with it.
            confirmed = true;
        } else {
            // Any other status cannot be cured by changing disks, so it ends the installation.
            stopWithStatus(s);
        }
    }
}

void Installer::copyDisks()
{
    // Lives across all disks, so an overwrite confirmed on one disk holds for the later ones.
    bool confirmed = false;
    for (int disk = 1; disk <= pkg_.highestDisk(); ++disk) {
        // Disks that the selection does not need are passed over without a prompt.
        if (!pkg_.diskNeeded(disk)) continue;
        // Disk 1 was already asked for in openPackage, so prompting starts with disk 2.
        if (disk > 1 && !batch_) {
            diskPrompt(placeDiskLine(disk, drive_));
            screen.clear();
        }
        screen.line("Working On Disk #" + std::to_string(disk) + " ...");
        copyOneDisk(disk, confirmed);
    }
}

void Installer::finish()
{
    bool anyFailed = false;
    for (const TypefaceEntry& e : pkg_.entries()) {
        // An entry still pending at this point did not get registered. It gets a warning with its
        // own error number, and the installation still counts as completed.
        if (e.status != kPending) continue;
        anyFailed = true;
        screen.line(e.skfName + ", " + e.tdfName + ", " + e.subsetName + " " + "are not available for KRSL");
        screen.line("Warning " + std::to_string(e.typefaceError) + " - " +
                    std::string(typefaceErrorMessage(e.typefaceError)));
    }
    // Keeps the warnings on the screen; it is cleared only when there were none.
    if (!anyFailed) screen.clear();
    screen.line();
    screen.line(kCompleted);
    if (!batch_) screen.line("Please remove the disk from drive " + drive_ + ".");
}

int Installer::run(std::span<const std::string> args)
{
    // Drops the three characters "-b=", which runScalInst has already found at the start of the
    // first argument, so batch mode implies that an argument exists.
    if (batch_) parseBatch(std::string_view(args[0]).substr(3));
    else introduction();
    // While the disks are in use, a critical error is answered here instead of by the DOS prompt
    // breaking into the screens. The earlier handler is put back once the disks are copied.
    const dos::CriticalHandler previous =
        dos::setCriticalHandler([](const dos::CriticalError&) { return dos::CriticalAnswer::ignore; });
    openPackage();
    chooseCharSet();
    chooseTypefaces();
    showLocation();
    // Needs the selection and the location, so it comes after both, and before copying, so that a
    // problem found here stops the run before copyDisks starts.
    if (const int runError = steps_.preCheck(international_)) stopWithRunError(runError);
    copyDisks();
    (void)dos::setCriticalHandler(previous);
    // The three closing steps run in this order, and the first that returns a nonzero run error
    // ends the program, so the later ones are not started.
    if (const int runError = steps_.registerPending()) stopWithRunError(runError);
    if (const int runError = steps_.subsetSelected()) stopWithRunError(runError);
    if (const int runError = steps_.addToCatalogue()) stopWithRunError(runError);
    finish();
    return 0;
}

}  // namespace

int runScalInst(std::span<const std::string> args)
{
    // Only the first argument is looked at; without "-b=" at its start the installer runs with
    // prompts. A normal return gives 0, since the stops end the process with status 1.
    const bool batch = !args.empty() && args[0].starts_with("-b=");
    Installer installer(batch);
    return installer.run(args);
}

}  // namespace karsel::scalable
