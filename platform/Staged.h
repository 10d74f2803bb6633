// Staged outputs: a whole file is written beside its target under a name of its own and put in
// the target's place in one step, so a failure, a kill or a mistake leaves the old file or the new.
#pragma once

#include "platform/Dos.h"

#include <span>
#include <string>
#include <string_view>

namespace karsel::dos {

// One output being written. stageOutput opens it; the writer uses handle() like any DOS handle
// (write, seek, read, close: closing it is allowed and keeps what was written). commit() puts it
// in the target's place, abandon() (or the destructor) throws it away; either ends it.
//
// The staged file is "<target name>.~karsel-staged-<process>-<serial>" in the target's folder,
// created exclusively without following links. Find first/next never list such names, so no
// program takes a leftover (from a kill) for one of its files; it can be deleted. A program
// that ends through exit removes the staged files it has not committed.
//
// The fault hook counts every operation on it (create, write, read, seek, close, commit, rename,
// delete) under the target's name, so a rule "write:2@NEW.MU" means the new NEW.MU.
class StagedOutput {
public:
    // How a commit treats the disk: an output that is kept is written through to it first (one
    // fsync); a working file that the program removes again later in the run is only renamed,
    // which still puts it in place whole against a kill or a failure.
    enum class Sync : std::uint8_t { toDisk, none };

    StagedOutput() = default;
    StagedOutput(StagedOutput&& other) noexcept;
    StagedOutput& operator=(StagedOutput&& other) noexcept;
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    ~StagedOutput();  // abandons an output that is neither committed nor abandoned

    // True from a successful stageOutput until commit or abandon.
    [[nodiscard]] bool active() const { return fd_ >= 0; }
    [[nodiscard]] Handle handle() const { return handle_; }
    // Host paths of the target and of the staged file.
    [[nodiscard]] const std::string& target() const { return target_; }
    [[nodiscard]] const std::string& stagedPath() const { return staged_; }

    // Closes the handle if the writer has not, writes the file through to the disk (one fsync;
    // none for Sync::none) and renames it over the target: the target's directory entry is
    // replaced, never what a link there points to. On any failure the staged file is removed and
    // the target is as it was. 6 when nothing is staged.
    [[nodiscard]] Error commit(Sync sync = Sync::toDisk);
    // Closes the handle if the writer has not and removes the staged file.
    void abandon();
    // Starts writing what the writer has handed to the host so far to the disk, without waiting
    // for it, so that the fsync of the commit waits only for the rest: for a large output,
    // written in pieces, that is committed to the disk.
    void startWriteBack() const;

private:
    friend Result<StagedOutput> stageOutput(std::string_view target, std::uint8_t attributes);
    friend Error commitTogether(std::span<StagedOutput* const> outputs, Sync sync);
    [[nodiscard]] Error flush(Sync sync);
    void closeHandle(Error* result);
    void release();

    Handle handle_ = 0;
    std::uint64_t serial_ = 0;  // tells the handle apart from a later one with the same number
    int fd_ = -1;               // kept open until commit or abandon, even when the writer closes
    std::string target_;
    std::string staged_;
};

// Stages a new version of the file `target` (a DOS name): the handle is open for reading and
// writing on an empty staged file. The errors of create: 3 for a missing folder, 5 when the
// target is a folder or read-only. Programs that have the target open keep reading the old
// file, so there is no sharing conflict with them. A target
// that does not exist yet gets its name in upper case; the new file gets the mode of the old.
[[nodiscard]] Result<StagedOutput> stageOutput(std::string_view target, std::uint8_t attributes = 0);

// Commits several outputs as one: all take their targets' places, or (after any failure) none
// does and every target is as it was. Only a kill between the renames can leave some targets
// new and others old, each whole.
[[nodiscard]] Error commitTogether(std::span<StagedOutput* const> outputs,
                                   StagedOutput::Sync sync = StagedOutput::Sync::toDisk);

// The whole file at once: stages target, writes the bytes (a short write is 29), commits. On any
// failure the target is as it was.
[[nodiscard]] Error writeStaged(std::string_view target, std::span<const std::uint8_t> bytes,
                                StagedOutput::Sync sync = StagedOutput::Sync::toDisk);

// True when two DOS names lead to the same host file (same device and inode, links followed);
// false when either does not exist. An output that is one of its program's inputs is refused
// with this before anything is written.
[[nodiscard]] bool sameHostFile(std::string_view a, std::string_view b);

// True for a host file name of the staged form.
[[nodiscard]] bool isStagedName(std::string_view hostName);

} // namespace karsel::dos
