// NewMUKS check and build modes: the MenuSpec text read against the seed and, in build mode,
// the new menu file written from it.
#pragma once

#include <string_view>

namespace karsel::menutool {

enum class SpecModeResult { done, seedNotOpened };

// Runs check mode (newName empty) or build mode with names already normalised. A seed that
// cannot be opened is reported as "Cannot open:" when its name is not empty (an empty name is
// the caller's usage case). The spec file is read whole; the first syntax error is reported
// with the last lines read. In build mode every failure to write the new menu file is reported
// as "Cannot create:" with its name, and the partly written file is removed.
SpecModeResult runSpecMode(std::string_view seedName, std::string_view specName, std::string_view newName);

}  // namespace karsel::menutool
