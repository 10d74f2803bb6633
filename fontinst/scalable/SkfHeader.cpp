// Header completion of subset fonts.
#include "fontinst/scalable/SkfHeader.h"

#include "fontinst/scalable/SkfCheck.h"

namespace karsel::scalable {

// Sets the layout count in the header from the characters the directory really holds.
// completeHeader() runs its checks first and stores last, so a refused font keeps its bytes.
// completedLayoutCount() looks no further than the old count, so a second run cannot raise it.
std::uint16_t completedLayoutCount(std::span<const Byte> font)
{
    FontLayout layout;
    DirectoryView dir;
    if (readLayout(font, layout) || readDirectory(font, layout, dir))
        return 0;
    const std::size_t total = dir.entries - 1;
    std::size_t highest = 0;
    bool any = false;
    for (std::size_t k = 0; k < layout.layoutCount && k < total; ++k) {
        const std::uint32_t at = directoryEntry(font, layout.key, dir, k);
        const std::uint32_t next = directoryEntry(font, layout.key, dir, k + 1);
        // An absent character shares its offset with the next entry, so a gap below 2 bytes has no
        // identifier. The range tests must come before the load.
        if (next < at + 2 || next > font.size() || loadWord(font.data() + at, layout.key) == 0)
            continue;
        highest = k;
        any = true;
    }
    if (!any)
        return 0;
    return static_cast<std::uint16_t>(highest + 1 > 256 ? 256 : highest + 1);
}

FontError completeHeader(std::span<Byte> font)
{
    if (font.size() < kMinHeaderSize)
        return {"font shorter than its header", font.size()};
    if (font[4] != '\r' || font[5] != '\n' || font[6] != 0 || font[7] != 0)
        return {"format identifier lacks CR LF and two zero bytes", 4};
    FontLayout layout;
    if (FontError e = readLayout(font, layout))
        return e;
    const std::size_t length = layout.constraintStart - layout.directoryStart;
    const std::size_t n = layout.totalChars;
    const bool wide = length > 0 && font[layout.directoryStart] != 0;
    // One format byte and n + 1 entries: 10 characters need 34 bytes with wide entries and 23 with
    // narrow ones.
    if (length != (wide ? 3 * n + 4 : 2 * n + 3))
        return {"directory length does not match the number of characters", layout.directoryStart};
    if (layout.trackStart > layout.fontSize)
        return {"track block beyond the end of the font", layout.headerSize + kPrivTracks};
    if (FontError e = checkFont(font))
        return e;
    storeBE16(font.data() + kLayoutCountAt, completedLayoutCount(font));
    return {};
}

} // namespace karsel::scalable
