// A seed built from description text and opened in memory: for tests, fuzz seeds and
// benchmarks that exercise the seed reader and the writer without files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "menutool/SAMUIFile.h"
#include "tools/mkmenu/MenuDescription.h"
#include "tools/mkmenu/SeedImage.h"

namespace karsel::mkmenu {

// The image, or nothing with the parser's or layout's message in `error`.
[[nodiscard]] inline std::optional<SeedImage> seedFromText(std::string_view text, std::string& error)
{
    const ParseResult parsed = parseDescription(text);
    if (!parsed.description) {
        error = parsed.error;
        return std::nullopt;
    }
    return buildSeed(*parsed.description, error);
}

struct OpenSeed {
    SeedImage image;
    menutool::MemorySource source;
    menutool::SeedMenu seed;

    explicit OpenSeed(SeedImage built)
        : image(std::move(built)), source(image.file),
          seed(source, image.header, menutool::GlblDefault(image.defaults))
    {
        seed.selectTree();
    }
};

// Builds and opens a seed with its tree selected; nothing (and `error`) when it is invalid.
[[nodiscard]] inline std::unique_ptr<OpenSeed> openSeedText(std::string_view text, std::string& error)
{
    std::optional<SeedImage> image = seedFromText(text, error);
    if (!image)
        return nullptr;
    return std::make_unique<OpenSeed>(std::move(*image));
}

} // namespace karsel::mkmenu
