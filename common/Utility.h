// A second, independent copy of the command-line operations (its own tail, blank until
// captured), and a clamp.
#pragma once

#include "common/CmdLine.h"

namespace karsel::common {

[[nodiscard]] CommandTail& UtilityTail();

// x := low when x < low, high when x > high.
template <class T> void Clamp(T& x, T low, T high)
{
    if (x < low) x = low;
    else if (x > high) x = high;
}

}  // namespace karsel::common
