// Builds the payload of a packed text: the automatic case modes first, then the explicit case
// mode, and the plain form when neither pays or fits.
#pragma once

#include "wrpcodec/RecordCodes.h"

#include <span>

namespace karsel::wrp {

// A form is given up as soon as its payload runs more than this many bytes past its start.
inline constexpr unsigned kPayloadLimit = 245;
// A run holds at most this many characters; a longer run goes on as a new run.
inline constexpr unsigned kMaxRun = 255;

enum class CaseMode : unsigned {
    Plain = 0,
    Lower = 1,
    Upper = 2,
    FirstUpper = 3,
    WordUpper = 4,
    Explicit = 5
};

// Codes `text` (the characters before the terminator) into `payload`; returns the mode chosen.
CaseMode codeText(std::span<const Byte> text, Payload& payload);

} // namespace karsel::wrp
