// Arbitrary bytes as a DOS name, a wildcard pattern with a name to match, and a fault-rule
// text: parsing must never crash, and a full name never climbs out of its drive's root.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Dos.h"
#include "platform/Fault.h"

using namespace karsel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::string_view parts[4];
    for (auto& p : parts) {
        std::size_t cut = all.find('\0');
        p = all.substr(0, cut);
        all = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    }
    auto full = dos::fullName(parts[0]);
    if (full.ok()) {
        const std::string& f = full.value;
        if (f.size() < 3 || f[1] != ':' || f[2] != '\\') std::abort();
        if (f.find("\\..\\") != std::string::npos || f.ends_with("\\..") || f.find('/') != std::string::npos)
            std::abort();
    }
    bool matched = dos::matchesWildcard(parts[1], parts[2]);
    // A pattern matches itself when it holds no wildcard and no more than one '.'.
    if (parts[1].find_first_of("*?") == std::string_view::npos && parts[1].find('.') == parts[1].rfind('.') &&
        !parts[1].empty() && parts[1] == parts[2] && parts[1] != "." && !matched)
        std::abort();
    (void)fault::parse(parts[3]);
    return 0;
}
