// The resource container bytes that mkmenu writes: 8-byte header, the resources' data in
// order, then the directory.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Bytes.h"

namespace karsel::mkmenu {

struct ContainerResource {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    Bytes data;
};

[[nodiscard]] Bytes containerBytes(std::uint16_t kind, const std::vector<ContainerResource>& resources);
// Length of the container those resources make.
[[nodiscard]] std::size_t containerSize(const std::vector<ContainerResource>& resources);

}  // namespace karsel::mkmenu
