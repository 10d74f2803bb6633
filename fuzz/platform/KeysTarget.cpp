// Arbitrary bytes as keys typed on a terminal: splitting them never crashes, text without an
// ESC comes out byte for byte, and every escape sequence is decided by its own bytes alone
// (no more than the longest sequence, never by a byte after the one that decided it).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/KeySequence.h"

using namespace karsel;

namespace {

void checkScansFrom(std::span<const std::uint8_t> bytes)
{
    keys::ScanResult decided;
    std::size_t decidedAt = 0;
    for (std::size_t n = 1; n <= bytes.size() && n <= keys::kMaxSequence + 1; ++n) {
        const keys::ScanResult r = keys::scanSequence(bytes.first(n));
        if (decidedAt != 0) {
            if (!(r == decided)) std::abort(); // a later byte changed a decided key
            continue;
        }
        if (r.scan == keys::Scan::more) {
            if (r.length != n || n > keys::kMaxSequence) std::abort();
            continue;
        }
        if (r.length > n || r.length + 1 < n) std::abort();
        if (r.scan == keys::Scan::escape && r.length != 1) std::abort();
        if (r.scan == keys::Scan::sequence && (r.length < 2 || r.length > keys::kMaxSequence)) std::abort();
        decided = r;
        decidedAt = n;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const std::vector<keys::Key> split = keys::splitKeys(bytes);
    if (split.size() > size) std::abort();
    bool anyEscape = false;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != keys::kEscape) continue;
        anyEscape = true;
        checkScansFrom(bytes.subspan(i));
    }
    if (!anyEscape) {
        if (split.size() != size) std::abort();
        for (std::size_t i = 0; i < size; ++i)
            if (split[i].sequence || split[i].code != bytes[i]) std::abort();
    }
    return 0;
}
