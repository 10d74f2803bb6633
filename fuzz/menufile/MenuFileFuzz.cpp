// Fuzz target for seed menu files: the container, the header and defaults, tree selection,
// menu and string reads, the sentence lookups and the MenuSpec writer over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "menutool/MenuSpecWriter.h"
#include "menutool/SAMUIFile.h"
#include "menutool/SAMenuUI.h"

namespace {

// Keeps the text short: a seed whose menus link to one another many times over makes a text
// that grows with every path through it.
class BoundedOutput final : public karsel::menutool::SpecOutput {
  public:
    bool write(std::string_view text) override
    {
        written_ += text.size();
        return written_ < 64 * 1024;
    }

  private:
    std::size_t written_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace karsel::menutool;
    MemorySource source(std::span<const karsel::Byte>(data, size));
    const std::optional<SeedParts> parts = readSeedParts(source);
    if (!parts)
        return 0;
    SeedMenu seed(source, parts->header, GlblDefault(parts->defaults));
    seed.selectTree(kWantedTreeId);
    BoundedOutput out;
    (void)writeMenuSpec(seed, out);
    (void)nameToKey(seed, "Basics", "");
    (void)keyToTemplate(seed, 0x1234);
    return 0;
}
