// The host side of the worksheet tools: whole files read and written through the platform's
// DOS services, the engine's DOS service table bound to them, and the password file.
#pragma once

#include "base/Bytes.h"
#include "base/InputBytes.h"
#include "platform/Dos.h"
#include "wrpcodec/RecordFile.h"
#include "wrpcodec/wrpcodec.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace karsel::wrp {

// The bytes of a file ("-" = standard input), or the DOS error. A failed seek back to the start
// after sizing the file, or fewer bytes than its size, is an error, never a shorter file.
[[nodiscard]] dos::Result<Bytes> readWholeFile(std::string_view name);
// A file opened for reading at any offset, through one DOS handle: what a BlockSource fetches.
// The file is open deny-write, so its size stays what open() found.
class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    // Opens the file and finds its size; 0 or the DOS error.
    [[nodiscard]] dos::Error open(std::string_view name);
    [[nodiscard]] std::size_t size() const { return size_; }
    // BlockSource's fetch: fills `out` from `offset`; false on any error or a short read.
    [[nodiscard]] static bool fetch(void* context, std::size_t offset, std::span<Byte> out);

  private:
    dos::Handle handle_ = 0;
    bool open_ = false;
    std::size_t size_ = 0;
};

// A record file read in blocks through one DOS handle ("-" is standard input), so that only a
// few blocks and the record that straddles a block's end are held: each read() gives what has
// been read and not yet consumed, from a record's head on, and the caller consumes the whole
// records it has walked (walkRecords). Each read fills the next of kKeptWindows buffers, so the
// bytes of a window stay as they were through the next kKeptWindows - 1 reads: another thread
// may still be coding them.
class RecordInput {
  public:
    static constexpr std::size_t kKeptWindows = 8;

    struct Window {
        std::span<const Byte> bytes; // from a record's head on
        std::size_t offset = 0;      // the file offset of bytes[0]
        bool atEnd = false;          // the file's end is the window's end
        dos::Error error = 0;        // a failed read (nothing more is read); fewer bytes than the file's size is 30
    };

    RecordInput() = default;
    RecordInput(const RecordInput&) = delete;
    RecordInput& operator=(const RecordInput&) = delete;
    ~RecordInput();
    // Opens the file (deny-write, so it stays as it is while it is read) and finds its size, or
    // takes standard input; 0 or the DOS error. A pipe or a device named as a file, which has no
    // size, is read as it comes.
    [[nodiscard]] dos::Error open(std::string_view name);
    // Reads the next block behind what is not consumed yet; at the end, the rest as it stands.
    [[nodiscard]] Window read();
    // The first n bytes of the last window are done with.
    void consume(std::size_t n) { consumed_ += n; }

  private:
    [[nodiscard]] Window window(dos::Error error = 0) const;

    dos::Handle handle_ = dos::stdIn;
    bool open_ = false;
    bool sized_ = false;       // a named file, whose size open() found
    std::size_t size_ = 0;
    std::array<InputBytes, kKeptWindows> buffers_;
    std::size_t current_ = 0;  // the buffer of the last window
    std::size_t filled_ = 0;   // bytes in it
    std::size_t consumed_ = 0; // of them, consumed
    std::size_t start_ = 0;    // file offset of its first byte
    bool ended_ = false;       // the file's end has been read (or a read failed)
};
// The first line of a text file, up to LF or CR LF (without them), or the DOS error.
[[nodiscard]] dos::Result<std::string> readFirstLine(std::string_view name);
// Why a password file's first line cannot be a password (it holds a lone CR or a Ctrl-Z, which
// no one types as part of a password), or nullptr.
[[nodiscard]] const char* passwordLineFault(std::string_view line);
// Engine services that write and seek through the platform's DOS file handles, one DOS call
// per engine call.
[[nodiscard]] WrpDosServices platformServices();

// Engine services with a write-behind cache in front of one platform file, as a disk cache
// would give a DOS host: writes collect up to 256 KB and go out in one DOS write, before any
// seek that moves and at flush(). A failed flush is reported to the engine call that caused it.
// While the engine codes on a thread of its own, a full cache goes to a hand-over function
// instead, which swaps in an empty buffer, and the program's thread writes it (writeOut).
class CachedOutput {
  public:
    using HandOver = std::function<void(Bytes& full)>;

    explicit CachedOutput(dos::Handle handle) : handle_(handle) {}
    [[nodiscard]] WrpDosServices services()
    {
        return WrpDosServices{this, &CachedOutput::write, &CachedOutput::seek};
    }
    // Writes what is cached; 0 or the DOS error (29 for a short write).
    [[nodiscard]] dos::Error flush();
    // From now on full caches go to handOver (empty: written here again). The file position
    // must be known by then (the engine has written its header).
    void handFullCachesTo(HandOver handOver) { handOver_ = std::move(handOver); }
    // One DOS write of the bytes; 0 or the DOS error (29 for a short write).
    [[nodiscard]] static dos::Error writeOut(dos::Handle handle, std::span<const Byte> bytes);

  private:
    static std::uint16_t write(void* context, std::uint16_t handle, const std::uint8_t* data,
                               std::uint16_t count, std::uint16_t* written);
    static std::uint16_t seek(void* context, std::uint16_t handle, std::uint8_t origin, std::int32_t offset,
                              std::uint32_t* position);

    dos::Handle handle_;
    Bytes cache_;
    std::uint32_t cacheStart_ = 0; // file position of the first cached byte
    bool positionKnown_ = false;
    HandOver handOver_;
};
// "file not found" and the like for a DOS error number.
[[nodiscard]] std::string dosErrorText(dos::Error e);

} // namespace karsel::wrp
