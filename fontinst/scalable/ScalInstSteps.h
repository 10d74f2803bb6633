// The installer's steps after the choices: the pre-checks against the installation location,
// registering new typefaces in SCALINST.DAT, subsetting with header completion, and the
// catalogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fontinst/scalable/TypefacePackage.h"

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
    [[nodiscard]] int registerOne(TypefaceEntry& e);
    [[nodiscard]] int subsetOne(const TypefaceEntry& e);
    [[nodiscard]] std::string charSetFile() const { return pkg_.locationName(international_ ? "SKFROMA8.FNX" : "SKFASCII.FNX"); }
    void removeCopies(const TypefaceEntry& e);

    TypefacePackage& pkg_;
    StepUi& ui_;
    bool international_ = false;
};

}  // namespace karsel::scalable
