// The file side of subsetting and header completion: the DOS files are read whole, the pure
// steps run on the bytes, and the results are written back; a failed subset leaves no font.
#pragma once

#include "fontinst/scalable/SkfSubset.h"

#include <string_view>

namespace karsel::scalable {

// Subsets the source font `sourceName` to the character set in the file `charSetName` and
// writes the subset font `subsetName` (DOS names), dated today. Returns 0 or a SubsetResult;
// on any failure the subset font file is deleted.
[[nodiscard]] int subsetFontFile(std::string_view sourceName, std::string_view subsetName,
                                 std::string_view charSetName, const SubsetOptions& options);

// Results of header completion on a file; the numbers are the installer's typeface errors.
enum HeaderFileResult : int {
    kHeaderDone = 0,
    kHeaderOpenFailed = 15,      // the subset font cannot be opened
    kHeaderReadStartFailed = 16, // its first 16 bytes cannot be read
    kHeaderNoMemory = 17,        // no memory for the whole font
    kHeaderReadFailed = 18,      // the font cannot be read whole
    kHeaderNoCharBuffer = 19,    // no memory for the character buffer
    kHeaderBadFont = 21,         // the font does not pass the reader's check
    kHeaderWriteFailed = 22,     // the font cannot be written back
};

// Completes the header of the subset font file `subsetName`; the completed font replaces the
// file whole (staged), so after a failure the file is as it was.
[[nodiscard]] int completeHeaderFile(std::string_view subsetName);

} // namespace karsel::scalable
