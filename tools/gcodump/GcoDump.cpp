// Listing of outline fonts. Item lines use the statement names of the mkgco description, so a
// listing reads like the text that made the font.
#include "tools/gcodump/GcoDump.h"

#include "fontinst/outline/CharProgram.h"

#include <cstdio>

namespace karsel::outline {
namespace {

// Turns a loaded outline font into one text listing. dumpFont writes the section lines, the header
// fields if wanted, the kerning and the directory; for the chosen entries it calls dumpProgram,
// which decodes items from the entry's start and has itemLine word each one. The functions only
// build and return strings, so printing and the escaping of header text are left to the caller.
std::string hex(unsigned v, int digits = 4)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// The position is a parameter because the header section sits at 0 while the others are found
// through header fields. The id is copied with an explicit length of two, so it needs no closing
// NUL.
std::string sectionLine(std::string_view what, const SectionHeader& s, std::uint32_t pos)
{
    return std::string(what) + " " + std::string(s.id.data(), 2) + " at " + std::to_string(pos) + ": size " +
           std::to_string(s.size) + " item " + std::to_string(s.itemSize) + " count " +
           std::to_string(s.count) + "\n";
}

std::string itemLine(const Item& it)
{
    auto two = [](const char* name, std::int32_t a, std::int32_t b) {
        return std::string(name) + " " + std::to_string(a) + " " + std::to_string(b);
    };
    // A listed line can carry more than its statement needs: the h and v tails only tell the
    // horizontal and vertical items from the general line.
    switch (it.kind) {
    case kItemMove:
        return two("move", it.a, it.b);
    case kItemLine:
        return two("line", it.a, it.b);
    case kItemHLine:
        return two("line", it.a, it.b) + "  ; h";
    case kItemVLine:
        return two("line", it.a, it.b) + "  ; v";
    case kItemArc:
        // Only the upper 16 bits of the depth are printed, matching the arc statement that shifts
        // them back up. The unsigned cast keeps the sign out: 0x80000000 prints as 32768, not as a
        // negative number.
        return two("arc", it.a, it.b) + " " + std::to_string(static_cast<std::uint32_t>(it.depth) >> 16);
    case kItemRawPair:
        return two("raw", it.a, it.b);
    case kItemPointPair:
        return two("point", it.a, it.b);
    // Each extent item gets its own line, whereas a description gives both ends of an axis in one
    // xext or yext statement.
    case kItemXMin:
        return "xmin " + std::to_string(it.a);
    case kItemXMax:
        return "xmax " + std::to_string(it.a);
    case kItemYMin:
        return "ymin " + std::to_string(it.a);
    case kItemYMax:
        return "ymax " + std::to_string(it.a);
    case kItemReference:
        return "ref " + std::to_string(it.a);
    case kItemHierarchy:
        return "hier " + std::to_string(it.a);
    case kItemXZone:
    case kItemYZone:
        return std::string("zone ") + (it.kind == kItemXZone ? "x " : "y ") + std::to_string(it.a) + " " +
               std::to_string(it.b) + " flags " + std::to_string(it.flags) + " field " +
               std::to_string(it.field) + " mode " + std::to_string(it.mode);
    case kItemFunc16:
    case kItemFunc17:
    case kItemFunc20:
        return "f" + std::to_string(it.kind) + " " + std::to_string(it.a) + " " + std::to_string(it.flags) +
               " " + std::to_string(it.field);
    case kItemFunc19:
        return "f19 " + std::to_string(it.a) + " " + std::to_string(it.flags);
    case kItemConstant:
        return "const " + constantText(it.constant);
    case kItemEnd:
        return "end";
    // Takes kItemError and any kind without a case of its own; dumpProgram adds the position and
    // the word for kItemError.
    default:
        return "error";
    }
}

} // namespace

std::string dumpProgram(const OutlineFont& font, std::size_t position)
{
    std::string out;
    // A position past the directory gives an empty listing rather than an error.
    if (position >= font.directory.size())
        return out;
    // The decoder gets the whole outline data, not a slice for one character, so the listing is
    // closed by what it decodes and not by a length.
    ProgramDecoder d(font.outline, nullptr);
    d.start(font.directory[position].position);
    // The cap stops a program that never reaches an end item. When it is hit, the listing simply
    // breaks off without an end line.
    for (int guard = 0; guard < 1000000; ++guard) {
        Item it = d.next();
        std::string line = "  " + itemLine(it);
        if (it.kind == kItemError) {
            line += " at " + std::to_string(it.pos) + " word " + hex(it.word);
            if (it.internalError != 0)
                line += " internal " + std::to_string(it.internalError);
        } else if (it.internalError != 0) {
            // An internal error on an item that still decoded is added as a note after a
            // semicolon, and decoding goes on.
            line += "  ; internal " + std::to_string(it.internalError);
        }
        out += line + "\n";
        // Tested after the line is added, so the item that closes the program is listed too.
        if (it.kind <= kItemEnd)
            break;
    }
    return out;
}

std::string dumpFont(const OutlineFont& font, std::span<const Byte> file, const DumpOptions& options)
{
    // The file span is used for its size only; everything after this line comes from the parsed
    // font.
    std::string out = "file " + std::to_string(file.size()) + " bytes\n";
    out += sectionLine("section", font.headerSection, 0);
    out += sectionLine("section", font.pairSection, font.u32(hdr::kPairPos));
    out += sectionLine("section", font.trackSection, font.u32(hdr::kTrackPos));
    out += sectionLine("section", font.dirSection, font.u32(hdr::kDirPos));
    out += sectionLine("section", font.outlineSection, font.u32(hdr::kOutlinePos));
    if (options.header) {
        auto field = [&](const char* name, const std::string& v) {
            out += std::string(name) + " " + v + "\n";
        };
        field("format", "\"" + font.text(hdr::kFormat, 8) + "\"");
        field("typeface", "\"" + font.text(hdr::kTypeface, 4) + "\"");
        // The word at offset 12 has no named constant; the copied statement of mkgco sets the same
        // one.
        field("copied", hex(font.u16(12)));
        field("name", "\"" + font.text(hdr::kFontName, 70) + "\"");
        field("date", "\"" + font.text(hdr::kDate, 10) + "\"");
        field("layout", "\"" + font.text(hdr::kLayoutName, 70) + "\"");
        field("notice", "\"" + font.text(hdr::kNotice, 74) + "\"");
        field("created", std::to_string(font.u32(hdr::kCreated)));
        field("resolution", std::to_string(font.u16(hdr::kResolution)));
        field("flags", hex(font.flags()));
        field("fixed", hex(font.u16(hdr::kFixed4000)));
        // The order is that of the bbox statement: both minimums, then both maximums.
        field("bbox", std::to_string(font.s32(hdr::kXMin)) + " " + std::to_string(font.s32(hdr::kYMin)) +
                          " " + std::to_string(font.s32(hdr::kXMax)) + " " +
                          std::to_string(font.s32(hdr::kYMax)));
        field("chars", std::to_string(font.u16(hdr::kCharCount)));
        field("length", std::to_string(font.u16(hdr::kFontLength)));
        field("selector", hex(font.u16(hdr::kKeySelector)));
    }
    for (const KernPair& k : font.pairs)
        out += "kern " + std::to_string(k.first) + " " + std::to_string(k.second) + " " +
               std::to_string(k.adjust) + "\n";
    for (const KernTrack& t : font.tracks)
        out += "track " + std::to_string(t.values[0]) + " " + std::to_string(t.values[1]) + " " +
               std::to_string(t.values[2]) + " " + std::to_string(t.values[3]) + "\n";
    for (std::size_t i = 0; i < font.directory.size(); ++i) {
        const DirItem& d = font.directory[i];
        out += "char " + std::to_string(i) + " id " + std::to_string(d.id) + " width " +
               std::to_string(d.setWidth) + " at " + std::to_string(d.position) + "\n";
        bool wanted = options.only.empty();
        // The list holds directory positions, not character identifiers: with only = {2} the third
        // entry is disassembled whatever its id. A number outside the directory matches nothing,
        // and the char lines appear for all entries either way.
        for (int o : options.only)
            wanted = wanted || o == static_cast<int>(i);
        if (options.programs && wanted)
            out += dumpProgram(font, i);
    }
    return out;
}

} // namespace karsel::outline
