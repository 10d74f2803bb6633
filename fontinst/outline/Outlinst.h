// The outline-font installer flow: diskette after diskette, register each typeface in
// OUTLINST.DAT (asking for its menu name once), write and run the job file, and add every
// subset font to the host's font catalogue.
#pragma once

#include "fontinst/outline/DosHost.h"
#include "fontinst/outline/OutlineStem.h"
#include "fontinst/shared/InstallerList.h"
#include "fontinst/shared/TypefaceDesc.h"
#include "platform/KeySequence.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karsel::outline {

inline constexpr std::string_view kJobFileName = "001xyz";
inline constexpr std::string_view kListFileName = "OUTLINST.DAT";
inline constexpr std::string_view kCatalogueName = "fonts.fnx";
// The name a failure to make the new catalogue is reported under (the new catalogue is staged).
inline constexpr std::string_view kTempCatalogueName = "tmp.fnx";

// The three words of the command line: the arguments joined with blanks, split at blanks or
// commas (empty words are skipped).
struct CommandLine {
    std::string gcodir, symbolSet, sfodir;
    bool usage = false; // "?" was given
};
[[nodiscard]] CommandLine parseCommandLine(const std::vector<std::string>& args);

// What "?" shows after the banner.
inline constexpr std::string_view kUsageText = "Usage : OUTLINST gcodir,symbolsetname,sfodir\n"
                                               "        symbolset = ASCII or ROMAN8\n";

class Installer : public DosGeneratorHost {
  public:
    Installer(ErrorLog& log) : log_(log) {}
    // Runs the whole installation; returns the exit status (1, or 2 when the job file cannot
    // be opened).
    [[nodiscard]] int run(const std::vector<std::string>& args);

    FontFile* openFont(std::string_view path) override;
    bool fontMade(std::string_view outputPath, std::string_view fontPath) override;
    bool stopped() const override { return ended_; }

  private:
    enum class Registered { yes, leftOut, ended };

    bool setUp(const CommandLine& cmd);
    bool checkDiskette();
    bool findCatalogue();
    bool loadList();
    bool oneDiskette(int& status);
    Registered registerTypeface(const std::string& gcoName, fontinst::ListLine& line);
    std::optional<std::string> askMenuName(const fontinst::OutlineTypeface& desc,
                                           const std::vector<fontinst::ListLine>& lines);
    bool insertRecord(const fontinst::CatalogueRecord& record);
    std::optional<std::string> searchTree(const std::string& dir, int depth, int& budget);

    void say(std::string_view line);
    [[nodiscard]] std::optional<keys::Key> nextKey();
    bool waitKey(); // false for Esc or the end of the input
    [[nodiscard]] std::optional<std::string> readLine();
    bool end();                   // ends the program: always false
    Registered stopRegistering(); // ends the program from a registration
    FontFile* stopOpening();      // ends the program from the font dialogue
    [[nodiscard]] bool floppyPath(std::string_view path) const;

    ErrorLog& log_;
    std::string gcodir_, csdFile_, ext_, sfodir_;
    bool floppy_ = false;
    UsedStems stems_;
    std::optional<fontinst::OutlineNumbers> numbers_;
    bool ended_ = false;
    bool critical_ = false;
    std::optional<std::uint8_t> pushback_; // a key read past a lone CR
};

} // namespace karsel::outline
