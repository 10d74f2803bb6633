// Whole files by host path, for the fixture tools and inspectors: their command lines name host
// files, so no drive mapping or DOS name rules apply and names are kept as given.
#pragma once

#include "base/Bytes.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace karsel::host {

// The whole content of a host file; nothing when it cannot be opened or read.
[[nodiscard]] std::optional<Bytes> readFile(std::string_view path);
// Everything on standard input up to its end; nothing on a read error.
[[nodiscard]] std::optional<Bytes> readStandardInput();
// A new version of a host file, written as it comes: staged beside the target under a name of
// its own (see platform/Staged.h), created exclusively without following links, and put in the
// target's place by commit() with one fsync and a rename. A link at the path is replaced, not
// written through. Writes collect in a 64 KB buffer; a failed write is remembered, and later
// writes do nothing. abandon() or the destructor removes an output not committed, and so does
// an exit from anywhere (as for the DOS layer's staged outputs); only a kill leaves one.
class StagedFile {
  public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() { abandon(); }

    // Creates the staged file for `path`; false when it cannot be made.
    [[nodiscard]] bool open(std::string_view path);
    // Appends bytes; false once any write has failed (or the output is not open).
    bool write(std::span<const Byte> bytes);
    // Writes what is buffered, syncs and renames over the target: false when any step fails or
    // an earlier write did, and then the staged file is gone and the target is as it was.
    [[nodiscard]] bool commit();
    // Removes the staged file; the target is as it was.
    void abandon();

  private:
    bool flushBuffer();
    void startWriteBack(std::size_t written);

    int fd_ = -1;
    std::string target_;
    std::string staged_;
    Bytes buffer_;
    std::size_t unsent_ = 0; // bytes written since the write-back was last started
    bool failed_ = false;
};

// Writes the bytes as the new content of the file through a StagedFile: false when any step
// fails, and then the file is as it was.
[[nodiscard]] bool writeFile(std::string_view path, std::span<const Byte> bytes);
// Creates a folder and every missing folder above it; false when one cannot be made.
[[nodiscard]] bool makeFolders(std::string_view path);

} // namespace karsel::host
