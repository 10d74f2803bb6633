// The new menu file while the builder writes it: its bytes are put together in memory, written
// to a staged file in one piece, finished there by patching its header and defaults resources
// and put in place of the old file, or abandoned.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "menutool/MenuUITypes.h"
#include "menutool/SAMenuClone.h"
#include "common/Files.h"

namespace karsel::menutool {

class NewMenuFile final : public MenuFileTarget {
public:
    // Stages the new file (an old file of the name stays until finish); nothing when it cannot
    // be created.
    [[nodiscard]] static std::unique_ptr<NewMenuFile> create(std::string_view dosName);
    ~NewMenuFile() override;
    NewMenuFile(const NewMenuFile&) = delete;
    NewMenuFile& operator=(const NewMenuFile&) = delete;

    // Reads and writes go to the bytes in memory; nothing reaches the file before finish.
    [[nodiscard]] std::uint32_t length() override { return image_.length(); }
    [[nodiscard]] bool writeAt(std::uint32_t offset, std::span<const Byte> bytes) override;
    [[nodiscard]] std::size_t readAt(std::uint32_t offset, std::span<Byte> out) override;

    // Writes the bytes put together so far to the file (one seek and one write), attaches the
    // file as a resource file of kind 0xDA01 (in resource slot 1, slot 0 emptied
    // meanwhile), overwrites its header resource (type 9, id 0) with `header` and its global
    // defaults value with `defaults`, and closes it, which rewrites its container header and
    // directory, then puts it in place of the old file. False when any of that fails (the file
    // is closed then, and the old file is still there).
    [[nodiscard]] bool finish(const MenuFileHeader& header, std::span<const Byte> defaults);

    // Closes the file if it is still open and throws it away: the old file stays as it was.
    void discard();

private:
    NewMenuFile(common::FileHandle handle, dos::StagedOutput staged) : handle_(handle), staged_(std::move(staged)) {}
    void close();
    [[nodiscard]] bool writeImage();

    common::FileHandle handle_;
    dos::StagedOutput staged_;
    bool open_ = true;
    // The whole new file until finish: the builder patches its menu directory after the picks
    // behind it are placed, and one write of the finished bytes costs less than one per piece.
    MemoryTarget image_;
};

}  // namespace karsel::menutool
