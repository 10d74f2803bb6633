// The one-step file replacement used by every whole-file rewrite.
#include "platform/Replace.h"

#include "platform/DosState.h"
#include "platform/Fault.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace karsel::dos {
using namespace detail;

// Both DOS names are parsed and resolved to host paths first, and every refusal returns before the
// single host rename is reached, so a refused call leaves both files as they were.
Error replaceFile(std::string_view from, std::string_view to)
{
    auto a = parse(from);
    if (!a.ok()) return a.error;
    auto b = parse(to);
    if (!b.ok()) return b.error;
    if (a.value.drive != b.value.drive) return err::notSameDevice;
    auto ha = resolve(a.value, true);
    if (!ha.ok()) return ha.error;
    // Asked before the existence check, so a rule that matches this path decides the result even
    // when the source is missing; a rule without a value gives accessDenied.
    if (auto* rule = fault::hit(fault::Op::rename, ha.value.path))
        return rule->value ? static_cast<Error>(*rule->value) : err::accessDenied;
    if (!ha.value.exists || ha.value.isDirectory || a.value.parts.empty()) return err::fileNotFound;
    auto hb = resolve(b.value, true);
    if (!hb.ok()) return hb.error;
    if (b.value.parts.empty() || hb.value.isDirectory) return err::accessDenied;
    struct stat st;
    // A read-only file is not replaced, as DOS would not delete it.
    if (hb.value.exists && ::stat(hb.value.path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        return err::accessDenied;
    return ::rename(ha.value.path.c_str(), hb.value.path.c_str()) == 0 ? err::none : fromErrno(errno);
}

} // namespace karsel::dos
