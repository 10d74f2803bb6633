// The typeface package's table of contents, tfp.cfg: the disk lines that identify a disk, the
// package name, and one TDF line and one SKF line per typeface. Pure code over bytes.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/Bytes.h"

namespace karsel::scalable {

struct TfpTypeface {
    std::string tdfName;  // description file, at most 12 characters
    int tdfDisk = 0;
    std::string skfName;  // scalable source font, at most 12 characters
    int skfDisk = 0;
};

struct TfpConfig {
    std::string packageName;          // at most 11 characters
    std::vector<int> disks;           // the numbers of the "disk=" lines
    std::vector<TfpTypeface> faces;   // one per TDF line, in file order; the k-th SKF line
                                      // belongs to the k-th entry
    [[nodiscard]] bool serves(int disk) const;
};

// Reads the lines of tfp.cfg (99 characters at a time). Prefixes are compared case-sensitively;
// a line is split at `=` and its value at `,`, white space around each field is removed.
[[nodiscard]] TfpConfig readTfpConfig(std::span<const Byte> data);

}  // namespace karsel::scalable
