// The global defaults record of a menu file (value resource 16001): kept whole as bytes, and
// written back unchanged into every new menu file; bytes 186 to 441 are its upper-case map.
#pragma once

#include <cstddef>
#include <span>

#include "base/Bytes.h"
#include "menutool/MenuUITypes.h"

namespace karsel::menutool {

inline constexpr std::size_t kUpperCaseMapOffset = 186;
inline constexpr std::size_t kMinDefaultsSize = kUpperCaseMapOffset + 256;

class GlblDefault {
  public:
    GlblDefault() = default;
    // Keeps a copy of the record's bytes (the value without its length word).
    explicit GlblDefault(std::span<const Byte> record);

    [[nodiscard]] const Bytes& bytes() const { return record_; }
    // The upper-case map. A record too short to hold it gives the plain map for the missing
    // entries (letters a to z upper-cased, everything else unchanged).
    [[nodiscard]] const UpperCaseMap& upperCaseMap() const { return upper_; }

  private:
    Bytes record_;
    UpperCaseMap upper_ = plainUpperCaseMap();

  public:
    [[nodiscard]] static UpperCaseMap plainUpperCaseMap();
};

} // namespace karsel::menutool
