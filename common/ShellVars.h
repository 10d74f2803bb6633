// Environment variables as the programs ask for them: by a name that ends in "=".
#pragma once

#include <string_view>

#include "common/String.h"

namespace karsel::common {

// The value of the variable named by name (its trailing "=" dropped), cut to target's
// capacity; empty when it is not set. An empty name gives the path of the running program.
void EnvironmentValue(std::string_view name, String& target);

}  // namespace karsel::common
