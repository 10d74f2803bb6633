// A font file over a DOS handle, for the outline tools and the installer's main: the one place
// where the outline code meets the platform's file calls.
#pragma once

#include "base/Bytes.h"
#include "fontinst/outline/OutlineFont.h"
#include "fontinst/shared/CatalogueFile.h"
#include "platform/Dos.h"

#include <string_view>

namespace karsel::outline {

// A font file over an open DOS handle (the caller opens and closes it).
class DosFontFile : public FontFile {
  public:
    explicit DosFontFile(dos::Handle h) : handle_(h) {}
    std::size_t readAt(std::uint64_t offset, std::span<Byte> out) override;
    std::size_t write(std::span<const Byte> data) override;

  private:
    dos::Handle handle_;
};

} // namespace karsel::outline
