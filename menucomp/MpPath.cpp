// Building the .MP path from the source and target paths.
#include "menucomp/MpPath.h"

#include "common/Files.h"

namespace karsel::menucomp {

namespace {
bool isFolderEnd(std::uint8_t c) { return c == '\\' || c == '/'; }
}  // namespace

common::String BuildMpPath(const common::String& source, const common::String& target)
{
    common::String name(source.view(), kMpPathCapacity);
    common::String extension(common::String::kMaxCapacity);
    common::SplitExtension(name, extension);

    // Cut the directory part: everything up to the last separator or drive colon.
    std::size_t cut = 0;
    for (std::size_t i = 1; i <= name.length(); ++i) {
        const std::uint8_t c = name.at(i);
        if (isFolderEnd(c) || c == ':') cut = i;
    }
    common::Delete(name, 1, cut);
    common::Append(name, ".MP");

    common::String path(target.view(), kMpPathCapacity);
    if (!path.empty() && !isFolderEnd(path.at(path.length()))) common::AppendChar(path, '\\');
    common::Append(path, name);
    return path;
}

}  // namespace karsel::menucomp
