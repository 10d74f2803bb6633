// The generator and the error log on the platform layer: error.log in the current directory,
// fonts and character-set files as DOS files, the console, and today's date.
#pragma once

#include "fontinst/outline/DosFileIo.h"
#include "fontinst/outline/ErrorLog.h"
#include "fontinst/outline/SubsetGen.h"
#include "platform/Staged.h"

#include <memory>
#include <optional>

namespace karsel::outline {

inline constexpr std::string_view kLogName = "error.log";

// error.log in the current directory, standard error when it cannot be opened. A fatal
// report only records its status: the callers return it up to main.
class DosLogPort : public LogPort {
  public:
    bool openLog(bool& existed) override;
    void writeLog(std::string_view text) override;
    void closeLog() override;
    void writeStderr(std::string_view text) override;
    void showLog() override;
    std::string sessionDate() override;
    void exitProgram(int status) override { exitStatus = status; }

    int exitStatus = 0;

  private:
    std::optional<dos::Handle> handle_;
};

// Files through the DOS layer. The installer overrides openFont (disk prompts) and fontMade
// (registration); the plain host just opens and accepts.
class DosGeneratorHost : public GeneratorHost {
  public:
    ~DosGeneratorHost() override;
    std::optional<Bytes> readFile(std::string_view path) override;
    FontFile* openFont(std::string_view path) override;
    void closeFont() override;
    bool exists(std::string_view path) override;
    FontFile* createOutput(std::string_view path) override;
    bool commitOutput() override;
    void closeOutput() override;
    void console(std::string_view text) override;
    std::string dateText() override;
    std::uint32_t creationTime() override;
    bool fontMade(std::string_view, std::string_view) override { return true; }

  protected:
    // Opens a font by name; the DOS error when it fails.
    dos::Error tryOpenFont(std::string_view path);
    // The font that tryOpenFont opened.
    [[nodiscard]] FontFile* openedFont() { return fontFile_.get(); }
    // Throws the subset font being made away (from fontMade): the old file of its name stays.
    void discardOutput();

  private:
    std::optional<dos::Handle> font_, output_;
    std::string fontName_;  // the name font_ was opened under
    dos::StagedOutput staged_;
    bool discarded_ = false;
    std::unique_ptr<DosFontFile> fontFile_, outputFile_;
};

// Date and time texts of the platform clock.
[[nodiscard]] std::string sessionDateText(const dos::Date& d,
                                          const dos::Time& t); // "Wed Jun 21 10:22:08 1989"
[[nodiscard]] std::string headerDateText(const dos::Date& d);  // "21 Jun 89"
// Seconds since 1 January 1980 divided by 0.262144, modulo 2^32.
[[nodiscard]] std::uint32_t headerCreationTime(const dos::Date& d, const dos::Time& t);

} // namespace karsel::outline
