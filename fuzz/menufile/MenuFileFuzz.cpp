// Fuzz target for seed menu files: the container, the header and defaults, tree selection,
// menu and string reads, the sentence lookups and the MenuSpec writer over arbitrary bytes;
// the text written stays within what the reader can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "menutool/MenuSpecReader.h"
#include "menutool/MenuSpecWriter.h"
#include "menutool/SAMUIFile.h"
#include "menutool/SAMenuUI.h"

namespace {

using karsel::menutool::MenuSpecReader;

// The most a pick's two lines can take (indentation of 251 menus, a 255-character name and
// description, the widest sentence of two 255-character names) and a menu's two lines.
constexpr std::size_t kMaxDepth = MenuSpecReader::kMaxMenus;
constexpr std::size_t kMaxPickBytes = (kMaxDepth + 1 + 255 + 2 + 24 + 4 + 4 + 5 + 4 + 515 + 2) +
                                      (kMaxDepth + 5 + 257 + 2);
constexpr std::size_t kMaxMenuBytes = 2 * (kMaxDepth + 3);
constexpr std::size_t kMaxText = MenuSpecReader::kMaxMenus * kMaxMenuBytes + MenuSpecReader::kMaxTreePicks * kMaxPickBytes;

// Keeps the whole text; a seed whose menus share submenus must not make it grow past what
// the reader could hold.
class CheckedOutput final : public karsel::menutool::SpecOutput {
  public:
    bool write(std::string_view text) override
    {
        text_.append(text);
        if (text_.size() > kMaxText)
            std::abort();
        return true;
    }
    void menuStarted(std::uint16_t) override
    {
        if (++menus_ > MenuSpecReader::kMaxMenus)
            std::abort();
    }
    [[nodiscard]] const std::string& text() const { return text_; }

  private:
    std::string text_;
    unsigned menus_ = 0;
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
    CheckedOutput out;
    const WriteOutcome outcome = writeMenuSpec(seed, out);
    // A text written whole is one that the reader does not find too complex.
    if (outcome == WriteOutcome::written) {
        MenuSpecReader reader(karsel::asBytes(out.text()), [](std::string_view, std::string_view) { return std::uint16_t{1}; }, 1);
        if (reader.readTree() == MenuSpecReader::Outcome::Failed && reader.report().find(kTooComplex) != std::string::npos)
            std::abort();
    }
    (void)nameToKey(seed, "Basics", "");
    (void)keyToTemplate(seed, 0x1234);
    return 0;
}
