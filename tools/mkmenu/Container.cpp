// The resource container bytes of a seed.
#include "tools/mkmenu/Container.h"

namespace karsel::mkmenu {

// Computes the size of a resource container and writes it, counting 8 header bytes and 12
// directory bytes for each resource.
std::size_t containerSize(const std::vector<ContainerResource>& resources)
{
    std::size_t n = 8;
    for (const ContainerResource& r : resources) n += r.data.size() + 12;
    return n;
}

Bytes containerBytes(std::uint16_t kind, const std::vector<ContainerResource>& resources)
{
    ByteWriter w;
    // The first field is where the directory starts: one resource of 5 bytes makes 25 in all, and
    // 25 - 12 = 13.
    w.le32(static_cast<std::uint32_t>(containerSize(resources) - 12 * resources.size()));
    w.le16(static_cast<std::uint16_t>(resources.size()));
    w.le16(kind);
    for (const ContainerResource& r : resources) w.bytes(r.data);
    std::uint32_t offset = 8;
    for (const ContainerResource& r : resources) {
        w.le16(r.id);
        w.le16(r.type);
        w.le32(offset);
        w.le32(static_cast<std::uint32_t>(r.data.size()));
        offset += static_cast<std::uint32_t>(r.data.size());
    }
    return w.take();
}

}  // namespace karsel::mkmenu
