// The global defaults record and its upper-case map.
#include "menutool/GlblDefault.h"

#include "common/INS.h"

namespace karsel::menutool {

UpperCaseMap GlblDefault::plainUpperCaseMap()
{
    UpperCaseMap map{};
    // An 8-bit counter would wrap before reaching 256 and never end the loop.
    for (int c = 0; c < 256; ++c)
        map[c] = common::InsUpper(static_cast<Byte>(c));
    return map;
}

GlblDefault::GlblDefault(std::span<const Byte> record) : record_(record.begin(), record.end())
{
    // Entries past the record's end keep the plain map: 200 bytes replace only entries 0 to 13.
    for (std::size_t c = 0; c < 256 && kUpperCaseMapOffset + c < record_.size(); ++c)
        upper_[c] = record_[kUpperCaseMapOffset + c];
}

} // namespace karsel::menutool
