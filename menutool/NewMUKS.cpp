// The NewMUKS main module: the name normalisation, the three argument words and the mode they
// select, the usage text, and the run that hands over to write mode or check and build mode.
#include "menutool/NewMUKS.h"

#include "common/Files.h"
#include "common/Host.h"
#include "common/Terminal.h"
#include "menutool/BuildMode.h"
#include "menutool/WriteMode.h"

namespace karsel::menutool {

using common::String;

void NormaliseName(String& name, std::string_view defaultExtension)
{
    String remembered(10);
    bool removed = false;
    for (;;) {
        const std::size_t before = name.length();
        String extension(10);
        common::SplitExtension(name, extension);
        if (name.length() == before) break;
        if (!removed) remembered = extension;
        removed = true;
    }
    if (name.empty() || name == "?") return;
    if (!defaultExtension.empty()) {
        common::Append(name, defaultExtension);
    } else if (removed) {
        common::AppendChar(name, '.');
        common::Append(name, remembered);
    }
}

NewMuksArgs TakeArguments(const common::CommandTail& tail)
{
    NewMuksArgs a;
    tail.Argument(1, a.seed);
    tail.Argument(2, a.spec);
    tail.Argument(3, a.newMenu);
    NormaliseName(a.seed, ".MU");
    NormaliseName(a.spec, "");
    NormaliseName(a.newMenu, ".MU");
    if (a.newMenu == "?") {
        a.newMenu.clear();
    } else if (a.newMenu.empty() && !a.spec.empty()) {
        a.savedSpec = a.spec;
        a.spec.clear();
    }
    if (a.spec.empty()) a.mode = NewMuksMode::write;
    else a.mode = a.newMenu.empty() ? NewMuksMode::check : NewMuksMode::build;
    return a;
}

std::string UsageText()
{
    static constexpr std::string_view kLines[] = {
        "NewMUKS SeedMenu.MU  MenuSpecFile  [NewMenu.MU]/[?]",
        "Examples:",
        "  newmuks karsel.mu  muspec.txt",
        "   (create a MenuSpec file for any Karsel menu tree)",
        "",
        "  newmuks karsel.mu  muspec.txt  custom.mu",
        "   (create a new menu from muspec.txt, use karsel.mu defaults)",
        "",
        "  newmuks karsel.mu  muspec.txt ?",
        "   (check the syntax of the muspec.txt file)",
    };
    std::string text;
    for (std::string_view line : kLines) {
        // Text lines end in one blank; the empty lines are a bare line end.
        if (!line.empty()) (text += line) += ' ';
        text += "\r\n";
    }
    return text;
}

void WriteUsage() { common::WriteString(UsageText()); }

namespace {

// A name longer than its field, or cut by the end of the command tail, would name another file
// (or a file in another folder): it is refused with the message its file would get and a line
// that says which limit it passed, and nothing is done.
bool RefuseCutName(std::string_view fullTail)
{
    const std::optional<common::RefusedWord> refused = common::RefusedArgument(fullTail, 3, kNameCapacity);
    if (!refused) return false;
    if (refused->position != 0) {
        const bool writeMode = common::TailWord(fullTail, 3).empty();
        const bool opened = refused->position == 1 || (refused->position == 2 && !writeMode);
        writeFileMessage(opened ? kCannotOpen : kCannotCreate, refused->word);
    }
    common::WriteString(refused->reason);
    common::WriteLineEnd();
    return true;
}

}  // namespace

void RunNewMuks()
{
    common::CmdLine().Capture();
    if (RefuseCutName(common::host::fullCommandTail())) return;
    const NewMuksArgs a = TakeArguments(common::CmdLine());
    if (a.mode == NewMuksMode::write) {
        if (runWriteMode(a.seed.view(), a.savedSpec.view()) == WriteModeResult::seedNotOpened && a.seed.empty())
            WriteUsage();
        return;
    }
    if (runSpecMode(a.seed.view(), a.spec.view(), a.newMenu.view()) == SpecModeResult::seedNotOpened &&
        a.seed.empty())
        WriteUsage();
}

}  // namespace karsel::menutool
