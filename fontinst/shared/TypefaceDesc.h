// Typeface description files (.TDF, KEY=value lines): the scalable installer's line-by-line
// reading and the outline installer's whole-text reading. Pure code over bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"

namespace karsel::fontinst {

struct ScalableTypeface {
    std::string fontName;   // first word after FONTNAME=
    std::string shortFace;  // first word after SHORTFACE=
    std::string fontForm;   // first word after FONTFORM=
    long italic = 0;
    long weight = 0;
    long serif = 0;
    bool complete = false;  // all six keys found, the three words not empty
};

// Reads the text line by line (159 characters at a time); keys match case-insensitively at
// the start of a line and a later line with the same key wins.
[[nodiscard]] ScalableTypeface readScalableTypeface(std::span<const Byte> data);

struct OutlineTypeface {
    std::string fontName;  // rest of the FONTNAME= line, upper case, at most 79 characters
    std::string font;      // rest of the FONT= line
    long italic = 0;
    long weight = 0;
    long serif = 0;
    std::string missingKey;  // the first key not found (e.g. "FONTNAME="), empty when all are
};

// Reads the whole text in upper case and finds every key anywhere in it.
[[nodiscard]] OutlineTypeface readOutlineTypeface(std::span<const Byte> data);

// The value of a "key=value" line whose key begins the line (compared without regard to
// case), trimmed of white space and cut to width; empty when no line has the key. Used for the
// package's display keys of a description file.
[[nodiscard]] std::string descriptionValue(std::span<const Byte> data, std::string_view key, std::size_t width);

}  // namespace karsel::fontinst
