// Ending the program from anywhere (DOS function 4Ch): pending console output is written first,
// and a standard output that could not be written makes the status a failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace karsel::process {

[[noreturn]] void terminate(int status);

// The value of an environment variable of the program; nothing when it is not set.
[[nodiscard]] std::optional<std::string> environmentValue(std::string_view name);

} // namespace karsel::process
