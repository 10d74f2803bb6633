// Ending the program from anywhere (DOS function 4Ch): pending console output is written first.
#pragma once

namespace karsel::process {

[[noreturn]] void terminate(int status);

} // namespace karsel::process
