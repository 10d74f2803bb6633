// The mkpkg description language: typefaces with their files and disks, and a host directory.
#include "tools/mkpkg/PackageDescription.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <vector>

#include "fontinst/shared/CharSetFile.h"
#include "fontinst/shared/FontCatalogue.h"
#include "tools/mkskf/SkfDescription.h"

namespace karsel::mkpkg {
namespace {

// Turns a line-based package description into a set of named files: per-disk and merged copies of
// the typefaces, and optionally a host directory. buildPackage cuts the text into lines and passes
// them to a Parser, which routes them by the block it is in and collects Face and Host values.
// Once the input ends, finish checks that the blocks are closed and creates the files. Errors
// travel back as non-empty strings, and buildPackage adds the line number to those found while
// reading.
struct Face {
    std::string tdf, skf;
    int tdfDisk = 1, skfDisk = 1;
    std::string tdfText;
    std::string fontText;
};

struct Host {
    bool present = false;
    std::vector<fontinst::CatalogueRecord> records;
    std::string list;
    std::map<std::string, fontinst::CharSet> charsets;
};

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::vector<std::string> words(std::string_view line)
{
    std::istringstream in{std::string(line)};
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The text after the first n words of a line.
std::string afterWords(std::string_view line, int n)
{
    std::size_t i = 0;
    for (int k = 0; k < n; ++k) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    return std::string(trim(line.substr(i)));
}

// Accepts a string only if it is a number as a whole: "12x", "" and values beyond int fail. A
// leading minus passes, so callers check the range where it matters.
bool number(const std::string& s, int& out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Keeps the open block between lines, so lines must arrive in order, and finish comes after the
// last. Both return an empty string on success.
class Parser {
public:
    std::string line(std::string_view raw);
    std::string finish(BuiltPackage& out);
    [[nodiscard]] bool inFont() const { return inFont_; }

private:
    std::string faceLine(std::string_view l, const std::vector<std::string>& w);
    std::string hostLine(std::string_view l, const std::vector<std::string>& w);

    enum class Block { none, face, host } block_ = Block::none;
    // Separate from block_, because a font lies inside a typeface block, which is still open after
    // `endfont`.
    bool inFont_ = false;
    std::string packageName_ = "PACKAGE";
    std::vector<Face> faces_;
    Host host_;
};

std::string Parser::line(std::string_view raw)
{
    // Must come before trimming and the comment check: font lines belong to another language and
    // are passed on as they are, blank lines and '#' included, which also keeps that language's
    // line numbers right.
    if (inFont_) {
        if (trim(raw) == "endfont") inFont_ = false;
        else faces_.back().fontText += std::string(raw) + "\n";
        return {};
    }
    const std::string_view l = trim(raw);
    if (l.empty() || l.front() == '#') return {};
    const auto w = words(l);
    if (block_ == Block::face) return faceLine(l, w);
    if (block_ == Block::host) return hostLine(l, w);
    if (w[0] == "package" && w.size() == 2) packageName_ = w[1];
    else if (w[0] == "typeface") block_ = Block::face, faces_.emplace_back();
    else if (w[0] == "host") block_ = Block::host, host_.present = true;
    else return "unknown statement: " + w[0];
    return {};
}

// Keywords are tested before the '=' rule, so a line whose first word is a keyword in the right
// form does not end up in the TDF text.
std::string Parser::faceLine(std::string_view l, const std::vector<std::string>& w)
{
    Face& f = faces_.back();
    if (w[0] == "end") block_ = Block::none;
    else if (w[0] == "font") inFont_ = true;
    else if ((w[0] == "tdf" || w[0] == "skf") && w.size() == 3) {
        int disk = 0;
        if (!number(w[2], disk) || disk < 0) return "bad disk number";
        (w[0] == "tdf" ? f.tdf : f.skf) = w[1];
        (w[0] == "tdf" ? f.tdfDisk : f.skfDisk) = disk;
    } else if (l.find('=') != std::string_view::npos) f.tdfText += std::string(l) + "\r\n";
    else return "unknown typeface statement: " + w[0];
    return {};
}

std::string Parser::hostLine(std::string_view l, const std::vector<std::string>& w)
{
    if (w[0] == "end") {
        block_ = Block::none;
    } else if (w[0] == "record" && w.size() >= 5) {
        int kind = 0, num = 0;
        if (!number(w[1], kind) || !number(w[2], num)) return "bad record numbers";
        fontinst::CatalogueRecord r;
        r.kind = static_cast<std::uint16_t>(kind);
        r.number = static_cast<std::int16_t>(num);
        // At most 8 characters are taken, and a shorter name leaves the rest of the field as it
        // was initialised.
        std::copy_n(w[3].begin(), std::min<std::size_t>(w[3].size(), 8), r.fileName.begin());
        // The name is the rest of the line after four words, so it may contain spaces; the check
        // for five words ensures that it is not empty.
        r.setName(afterWords(l, 4), 17);
        host_.records.push_back(r);
    } else if (w[0] == "list") {
        host_.list += afterWords(l, 1) + "\r\n";
    } else if (w[0] == "charset" && w.size() == 4 && (w[1] == "ascii" || w[1] == "intl")) {
        int first = 0, last = 0, id = 0;
        const std::size_t dash = w[2].find('-');
        // The split is at the first dash, so "-5-10" has an empty first part and is refused.
        // Checks end here, before the map is touched, so a bad range creates no character set.
        if (dash == std::string::npos || !number(w[2].substr(0, dash), first) ||
            !number(w[2].substr(dash + 1), last) || !number(w[3], id) || first < 0 || last < first || last > 32767)
            return "bad charset range";
        fontinst::CharSet& cs = host_.charsets[w[1]];
        // The first range of a set fixes its label and ids; later ranges extend it.
        if (cs.ids.empty()) {
            cs.firstCode = static_cast<std::uint16_t>(first);
            cs.label = w[1] == "ascii" ? "ASCII limited" : "International";
            cs.vendorId = {'G', 'L'};
            cs.charSetId = w[1] == "ascii" ? std::array<char, 2>{'A', 'S'} : std::array<char, 2>{'R', '8'};
        }
        // The table is widened to cover the old and new ranges, with -1 for codes in neither.
        // Ranges 32-34 from id 100 and 40-41 from id 200 give ten entries: 100, 101, 102, five
        // times -1, 200, 201.
        const int lo = std::min<int>(first, cs.firstCode);
        const int hi = std::max<int>(last, cs.firstCode + static_cast<int>(cs.ids.size()) - 1);
        std::vector<std::int16_t> ids(static_cast<std::size_t>(hi - lo + 1), -1);
        for (std::size_t i = 0; i < cs.ids.size(); ++i) ids[cs.firstCode - lo + i] = cs.ids[i];
        // Written after the old ids, so a later range wins where two overlap.
        for (int c = first; c <= last; ++c) ids[static_cast<std::size_t>(c - lo)] = static_cast<std::int16_t>(id + c - first);
        // Changed only now, because the copy loop above still needs the old first code.
        cs.firstCode = static_cast<std::uint16_t>(lo);
        cs.ids = std::move(ids);
    } else {
        return "unknown host statement: " + w[0];
    }
    return {};
}

// Lists the TDF files of all typefaces before the first SKF file, each with its disk number, as in
// "TDF=A.TDF,1".
std::string tfpTable(const std::string& name, const std::vector<Face>& faces)
{
    std::string t = "pkg=" + name + "\r\n";
    for (const Face& f : faces) t += "TDF=" + f.tdf + "," + std::to_string(f.tdfDisk) + "\r\n";
    for (const Face& f : faces) t += "SKF=" + f.skf + "," + std::to_string(f.skfDisk) + "\r\n";
    return t;
}

std::string Parser::finish(BuiltPackage& out)
{
    if (block_ != Block::none || inFont_) return "block not closed";
    int disks = 1;
    for (const Face& f : faces_) disks = std::max({disks, f.tdfDisk, f.skfDisk});
    std::string merged;
    // A disk gets a tfp.cfg with its own number even if no file lies on it; disk 1 also carries
    // the table for the whole package. The merged file has the number lines of all disks, then the
    // same table.
    for (int d = 1; d <= disks; ++d) {
        const std::string own = "disk=" + std::to_string(d) + "\r\n";
        merged += own;
        out.files["disk" + std::to_string(d) + "/tfp.cfg"] = bytesOf(own + (d == 1 ? tfpTable(packageName_, faces_) : ""));
    }
    out.files["merged/tfp.cfg"] = bytesOf(merged + tfpTable(packageName_, faces_));
    for (const Face& f : faces_) {
        const auto font = mkskf::buildFont(f.fontText);
        // The line is counted within the font's own text, not within the description.
        if (!font.ok) return "font of " + f.skf + ", line " + std::to_string(font.line) + ": " + font.error;
        out.files["disk" + std::to_string(f.tdfDisk) + "/" + f.tdf] = bytesOf(f.tdfText);
        out.files["disk" + std::to_string(f.skfDisk) + "/" + f.skf] = font.font;
        out.files["merged/" + f.tdf] = bytesOf(f.tdfText);
        out.files["merged/" + f.skf] = font.font;
    }
    if (host_.present) {
        out.files["host/FONTS.FNX"] = fontinst::makeCatalogue(host_.records);
        // The blank is added even to an empty list, so the file has at least one byte.
        out.files["host/SCALINST.DAT"] = bytesOf(host_.list + " ");
        // The count test keeps operator[] from adding an empty set that the description did not
        // ask for.
        if (host_.charsets.count("ascii")) out.files["host/SKFASCII.FNX"] = writeCharSetFile(host_.charsets["ascii"]);
        if (host_.charsets.count("intl")) out.files["host/SKFROMA8.FNX"] = writeCharSetFile(host_.charsets["intl"]);
    }
    return {};
}

}  // namespace

BuiltPackage buildPackage(std::string_view description)
{
    BuiltPackage out;
    Parser p;
    int n = 0;
    std::size_t pos = 0;
    // With <=, the text after a final newline counts as one more, empty line, and an empty
    // description still runs through finish. The loop ends because a missing newline sets pos to
    // size + 1.
    while (pos <= description.size()) {
        const std::size_t nl = std::min(description.find('\n', pos), description.size());
        ++n;
        if (std::string e = p.line(description.substr(pos, nl - pos)); !e.empty()) {
            out.line = n;
            out.error = e;
            return out;
        }
        pos = nl + 1;
    }
    if (std::string e = p.finish(out); !e.empty()) {
        out.error = e;
        // finish may fail at a later font with files already entered, so they are dropped. Errors
        // from `line` need no such step, as only finish adds files.
        out.files.clear();
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace karsel::mkpkg
