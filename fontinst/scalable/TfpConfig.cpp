// Reader of the package's tfp.cfg.
#include "fontinst/scalable/TfpConfig.h"

#include <algorithm>
#include <string_view>

#include "fontinst/shared/DosText.h"

namespace karsel::scalable {
namespace {

using fontinst::leadingNumber;
using fontinst::trimBlanks;

// Turns the bytes of tfp.cfg into a TfpConfig in one pass, choosing by each line's prefix and
// skipping lines that match none. TDF lines create entries at once, while SKF lines wait in a list
// of their own until the text ends, since one may stand before its TDF line. Missing numbers are
// not reported: a disk line without one adds nothing, and a file's disk becomes 0.
constexpr std::size_t kLineMax = 99;
constexpr std::size_t kFileNameMax = 12;
constexpr std::size_t kPackageNameMax = 11;

struct NameAndDisk {
    std::string name;
    int disk = 0;
};

// "KEY=name,disk": the name cut to 12 characters, the disk read as a decimal number.
NameAndDisk nameAndDisk(std::string_view line)
{
    NameAndDisk nd;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return nd;
    std::string_view value = line.substr(eq + 1);
    // A second '=' ends the value: "TDF=a.tdf,1=x" gives a.tdf on disk 1.
    const std::size_t end = std::min(value.find('='), value.size());  // only the second field
    value = value.substr(0, end);
    // Without a comma, min turns npos into the length, so the whole value is the name and the disk
    // stays 0.
    const std::size_t comma = std::min(value.find(','), value.size());
    nd.name = std::string(trimBlanks(value.substr(0, comma)).substr(0, kFileNameMax));
    if (comma < value.size()) {
        const auto n = leadingNumber(trimBlanks(value.substr(comma + 1)));
        nd.disk = n.found ? static_cast<int>(n.value) : 0;
    }
    return nd;
}

}  // namespace

bool TfpConfig::serves(int disk) const { return std::find(disks.begin(), disks.end(), disk) != disks.end(); }

TfpConfig readTfpConfig(std::span<const Byte> data)
{
    TfpConfig cfg;
    std::vector<NameAndDisk> skfLines;
    fontinst::DosTextReader text(data);
    while (auto piece = text.next(kLineMax)) {
        const std::string_view line = *piece;
        if (line.starts_with("disk=")) {
            const auto n = leadingNumber(line.substr(5));
            if (n.found) cfg.disks.push_back(static_cast<int>(n.value));
        } else if (line.starts_with("pkg")) {
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos)
                cfg.packageName = std::string(trimBlanks(line.substr(eq + 1)).substr(0, kPackageNameMax));
        } else if (line.starts_with("TDF")) {
            const NameAndDisk nd = nameAndDisk(line);
            cfg.faces.push_back({nd.name, nd.disk, {}, 0});
        } else if (line.starts_with("SKF")) {
            skfLines.push_back(nameAndDisk(line));
        }
    }
    // SKF lines pair with the entries by position, wherever they stand in the file.
    for (std::size_t k = 0; k < skfLines.size() && k < cfg.faces.size(); ++k) {
        // Surplus SKF lines are dropped, and an entry without a partner keeps an empty skfName and
        // disk 0.
        cfg.faces[k].skfName = skfLines[k].name;
        cfg.faces[k].skfDisk = skfLines[k].disk;
    }
    return cfg;
}

}  // namespace karsel::scalable
