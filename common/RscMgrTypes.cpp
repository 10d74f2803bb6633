// The resource manager's shared state and descriptor field access.
#include "common/RscMgrTypes.h"

#include "base/Bytes.h"
#include "common/DynObjUtils.h"

namespace karsel::common {

// Keeps the resource manager's slots in one function-local static and reaches descriptor fields as
// little-endian values at byte offsets. The accessors dereference the handle on each call and keep
// no pointer, so a later move of the object cannot leave them stale.
RscSlots& RscState()
{
    static RscSlots state;
    return state;
}

std::uint16_t RscField16(ObjHandle file, std::size_t offset)
{
    const std::uint8_t* d = DynObjHeader(file);
    return d == nullptr ? 0 : loadLE16(d + offset);
}

std::uint32_t RscField32(ObjHandle file, std::size_t offset)
{
    const std::uint8_t* d = DynObjHeader(file);
    return d == nullptr ? 0 : loadLE32(d + offset);
}

// When DynObjHeader gives null the write is dropped and the caller is not told.
void SetRscField16(ObjHandle file, std::size_t offset, std::uint16_t value)
{
    if (std::uint8_t* d = DynObjHeader(file)) storeLE16(d + offset, value);
}

void SetRscField32(ObjHandle file, std::size_t offset, std::uint32_t value)
{
    if (std::uint8_t* d = DynObjHeader(file)) storeLE32(d + offset, value);
}

}  // namespace karsel::common
