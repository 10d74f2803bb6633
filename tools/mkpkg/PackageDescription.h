// Builds typeface package disks (and, optionally, a host directory to install into) from a
// readable text description. Used by the mkpkg tool, the tests and the demo.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/Bytes.h"

namespace karsel::mkpkg {

// The files to write: relative path ("disk1/TFP.CFG", "merged/DELTA.SKF", "host/FONTS.FNX")
// to content.
struct BuiltPackage {
    bool ok = false;
    int line = 0;
    std::string error;
    std::map<std::string, Bytes> files;
};

// The description language:
//   # comment
//   package NAME                      package name in tfp.cfg
//   typeface                          opens a typeface, closed by `end`
//     tdf FILE DISK                   description file and its disk
//     skf FILE DISK                   source font and its disk
//     KEY=VALUE                       a line of the description file, written as it stands
//     font ... endfont                the source font, in mkskf's description language
//   end
//   host                              a host directory to install into, closed by `end`
//     record KIND NUMBER STEM NAME    a catalogue record (flags 0)
//     list LINE                       a line of SCALINST.DAT
//     charset ascii|intl FIRST-LAST ID   codes FIRST..LAST mapped to ID, ID+1, ...
//   end
// Output: disk1/, disk2/, ... (each with a tfp.cfg naming its disk; disk 1's holds the
// table), merged/ (every file, one tfp.cfg that serves every disk), and host/ when described.
[[nodiscard]] BuiltPackage buildPackage(std::string_view description);

}  // namespace karsel::mkpkg
