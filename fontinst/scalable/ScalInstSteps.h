// The installer's steps after the choices: the pre-checks against the installation location,
// registering new typefaces in SCALINST.DAT, subsetting with header completion, and the
// catalogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fontinst/scalable/TypefacePackage.h"
#include "fontinst/shared/CatalogueFile.h"
#include "fontinst/shared/CharSetFile.h"
#include "fontinst/shared/FileStem.h"
#include "fontinst/shared/InstallerList.h"

namespace karsel::scalable {

// What the steps show and ask.
class StepUi {
public:
    virtual ~StepUi() = default;
    virtual void say(std::string_view line) = 0;
    // A question with a typed answer; nothing when no answer can come (batch mode).
    virtual std::optional<std::string> ask(std::string_view question) = 0;
};

class InstallSteps {
public:
    InstallSteps(TypefacePackage& pkg, StepUi& ui) : pkg_(pkg), ui_(ui) {}

    // Each returns 0 or the run error that stops the installation; a typeface that fails gets
    // status kPending and its typeface error.
    [[nodiscard]] int preCheck(bool international);
    [[nodiscard]] int registerPending();
    [[nodiscard]] int subsetSelected();
    [[nodiscard]] int addToCatalogue();

private:
    void fail(TypefaceEntry& e, int typefaceError);
    // SCALINST.DAT while typefaces are registered: its bytes with the new lines, its lines, and
    // the stems in use.
    struct Registration {
        Bytes text;
        std::vector<fontinst::ListLine> lines;
        fontinst::ScalableStems stems;
        int nextNumber = 0;  // the number the next new typeface gets
    };
    [[nodiscard]] int registerOne(TypefaceEntry& e, Registration& list);
    [[nodiscard]] int subsetOne(const TypefaceEntry& e);
    [[nodiscard]] std::string charSetFile() const { return pkg_.locationName(international_ ? "SKFROMA8.FNX" : "SKFASCII.FNX"); }
    void removeCopies(const TypefaceEntry& e);

    TypefacePackage& pkg_;
    StepUi& ui_;
    bool international_ = false;
    std::optional<fontinst::CharSetResult> charSet_;  // read at the first subset
    fontinst::FileBuffer sourceFont_;  // the source font being subset, one typeface after another
};

}  // namespace karsel::scalable
