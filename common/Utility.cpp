// The utility module's own command tail.
#include "common/Utility.h"

namespace karsel::common {

CommandTail& UtilityTail()
{
    static CommandTail tail;
    return tail;
}

}  // namespace karsel::common
