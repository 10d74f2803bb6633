// The new menu file on disk while the builder writes it: a plain file read and written at
// absolute offsets, finished by patching its header and defaults resources, or removed.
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
    // Creates (or empties) the file; nothing when it cannot be created.
    [[nodiscard]] static std::unique_ptr<NewMenuFile> create(std::string_view dosName);
    ~NewMenuFile() override;
    NewMenuFile(const NewMenuFile&) = delete;
    NewMenuFile& operator=(const NewMenuFile&) = delete;

    [[nodiscard]] std::uint32_t length() override { return length_; }
    [[nodiscard]] bool writeAt(std::uint32_t offset, std::span<const Byte> bytes) override;
    [[nodiscard]] std::size_t readAt(std::uint32_t offset, std::span<Byte> out) override;

    // Attaches the file as a resource file of kind 0xDA01 (in resource slot 1, slot 0 emptied
    // meanwhile), overwrites its header resource (type 9, id 0) with `header` and its global
    // defaults value with `defaults`, and closes it, which rewrites its container header and
    // directory. False when any of that fails (the file is closed then, but not removed).
    [[nodiscard]] bool finish(const MenuFileHeader& header, std::span<const Byte> defaults);

    // Closes the file if it is still open and removes it, so that no partly written menu file
    // is left behind.
    void discard();

private:
    NewMenuFile(common::FileHandle handle, std::string name) : handle_(handle), name_(std::move(name)) {}
    void close();

    common::FileHandle handle_;
    std::string name_;
    bool open_ = true;
    bool failed_ = false;  // sticky: a write that failed spoils the file
    std::uint32_t length_ = 0;
};

}  // namespace karsel::menutool
