// NewMUKS check and build modes: seed, spec file, reader, builder, the finish and the messages.
#include "menutool/BuildMode.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/Files.h"
#include "common/Terminal.h"
#include "menutool/MenuSpecReader.h"
#include "menutool/SAMUIFile.h"
#include "menutool/SAMenuClone.h"
#include "menutool/SAMenuCloneFile.h"
#include "menutool/SAMenuUI.h"
#include "menutool/WriteMode.h"

namespace karsel::menutool {
namespace {

constexpr std::size_t kReadChunk = 4096;

// The whole spec file, or nothing when it cannot be opened or a read of it fails or ends
// before the file does (a text cut short would be parsed as if it ended there).
std::optional<Bytes> readSpecFile(std::string_view name)
{
    common::FileHandle h = common::OpenFile(common::String(name), common::FileMode::read);
    if (h == common::kNoFile) return std::nullopt;
    const std::uint32_t size = common::FileSize(h);
    if (common::FileStatus() != common::fstatus::ok) {
        common::CloseFile(h);
        return std::nullopt;
    }
    Bytes text;
    for (;;) {
        const std::size_t at = text.size();
        text.resize(at + kReadChunk);
        const std::size_t got = common::ReadBytes(h, std::span<Byte>(text).subspan(at));
        text.resize(at + got);
        if (got == 0) break;
    }
    const bool ended = common::FileStatus() == common::fstatus::endOfFile && text.size() >= size;
    common::CloseFile(h);
    if (!ended) return std::nullopt;
    return text;
}

// Build mode after a good parse: the new file from the seed and the parsed tree.
void buildNewMenu(SeedMenu& seed, MenuSpecReader& reader, std::string_view seedName, std::string_view specName,
                  std::string_view newName)
{
    // A new menu file that is the seed or the spec file itself is refused like one that cannot
    // be created: the build reads them to the end.
    const bool isInput = dos::sameHostFile(newName, seedName) || dos::sameHostFile(newName, specName);
    std::unique_ptr<NewMenuFile> file = isInput ? nullptr : NewMenuFile::create(newName);
    if (!file) {
        writeFileMessage(kCannotCreate, newName);
        return;
    }
    SAMenuClone clone(seed, *file, [](unsigned m) { showProgress(m, true); });
    const auto menuCount = static_cast<std::uint16_t>(reader.menuCount());
    const bool built = clone.build(reader.menus(), reader.pool(), menuCount) && !seed.readFailed() &&
                       file->finish(clone.newHeader(), seed.defaults().bytes());
    if (built) return;
    // No partly written menu file is left. A seed that could not be read is the seed's fault,
    // any other failure the new file's.
    file->discard();
    if (seed.readFailed()) writeFileMessage(kCannotOpen, seedName);
    else writeFileMessage(kCannotCreate, newName);
}

}  // namespace

SpecModeResult runSpecMode(std::string_view seedName, std::string_view specName, std::string_view newName)
{
    std::unique_ptr<SeedFile> seedFile = SeedFile::open(seedName);
    if (!seedFile) {
        if (!seedName.empty()) writeFileMessage(kCannotOpen, seedName);
        return SpecModeResult::seedNotOpened;
    }
    SeedMenu& seed = seedFile->seed();
    seed.selectTree(kWantedTreeId);
    const std::uint16_t basics = nameToKey(seed, "Basics", "");
    if (seed.readFailed()) {
        writeFileMessage(kCannotOpen, seedName);
        return SpecModeResult::done;
    }
    const std::optional<Bytes> text = readSpecFile(specName);
    if (!text) {
        writeFileMessage(kCannotOpen, specName);
        return SpecModeResult::done;
    }
    // Each sentence name is looked up in the seed once; a tree names few sentences many times.
    std::map<std::pair<std::string, std::string>, std::uint16_t> keys;
    const auto lookup = [&seed, &keys](std::string_view group, std::string_view command) {
        auto [it, fresh] = keys.try_emplace({std::string(group), std::string(command)}, kNone);
        if (fresh) it->second = nameToKey(seed, group, command);
        return it->second;
    };
    MenuSpecReader reader(*text, lookup, basics, [](unsigned count) { showProgress(count, false); });
    const MenuSpecReader::Outcome outcome = reader.readTree();
    // A sentence lookup whose seed read failed may have made a key unknown, or a wrong one.
    if (seed.readFailed()) {
        writeFileMessage(kCannotOpen, seedName);
        return SpecModeResult::done;
    }
    switch (outcome) {
    case MenuSpecReader::Outcome::NoTree: return SpecModeResult::done;
    case MenuSpecReader::Outcome::Failed: common::WriteString(reader.report()); return SpecModeResult::done;
    case MenuSpecReader::Outcome::Parsed: break;
    }
    if (!newName.empty()) buildNewMenu(seed, reader, seedName, specName, newName);
    return SpecModeResult::done;
}

}  // namespace karsel::menutool
