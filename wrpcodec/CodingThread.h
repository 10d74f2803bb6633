// The engine's coding on a thread of its own, so that reading and checking the record file and
// writing the coded bytes, on the program's thread, overlap it. The program's thread makes
// every DOS call, in an order that the windows alone fix, never the timing: it reads window k
// only once window k - 7 is coded and the bytes that its coding filled are written, so a fault
// rule hits the same operation in every run, and a window's bytes (RecordInput keeps eight)
// stay as they were while they are coded. Seven windows of lead let either thread be slow for a
// while without the other waiting.
#pragma once

#include "base/Bytes.h"
#include "platform/Worker.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace karsel::wrp {

// A cache's worth of coded bytes, and the record whose coding filled it: a failed write of the
// chunk is reported as that record's.
struct CodedChunk {
    Bytes bytes;
    std::size_t window = 0;
    std::size_t record = 0; // from 1
    std::size_t offset = 0; // the record's byte offset in the record file
};

// One window's work for the thread.
struct CodingWindow {
    std::span<const Byte> records; // checked, whole records, back to back
    std::size_t offset = 0;        // the file offset of the first
    std::span<const Byte> texts;   // their label texts, coded ahead (codeLabelTexts)
};

class CodingThread {
  public:
    // Codes one window.
    using Code = std::function<void(const CodingWindow& window)>;

    CodingThread() = default;
    CodingThread(const CodingThread&) = delete;
    CodingThread& operator=(const CodingThread&) = delete;
    // Stops the coding after the window at hand and waits for the thread.
    ~CodingThread();

    // Starts the thread; false when it could not be made.
    [[nodiscard]] bool start(Code code);
    // The next window (numbered from 0) to code; its bytes must stay until it is coded.
    void give(const CodingWindow& window);
    // Waits until the windows up to `window` are coded; the chunks their coding filled, in order.
    [[nodiscard]] std::vector<CodedChunk> codedUpTo(std::size_t window);
    // No more windows: waits until the thread has ended; the chunks left, in order.
    [[nodiscard]] std::vector<CodedChunk> finish();
    // A chunk's buffer, written, for the thread to fill again.
    void giveBack(Bytes&& buffer);
    // The coding is to stop: the thread's Code asks stopRequested() before each record.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }

    // On the thread: whether the coding is to stop.
    [[nodiscard]] bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }
    // On the thread: a full cache of coded bytes, filled while coding record `record` at
    // `offset`, goes to the program's thread; `bytes` comes back as an empty buffer.
    void handOver(Bytes& bytes, std::size_t record, std::size_t offset);

  private:
    void run();

    Code code_;
    platform::Worker worker_;
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable given_, coded_;
    std::deque<CodingWindow> windows_; // given, not taken yet
    std::size_t codedCount_ = 0;      // windows coded so far
    std::size_t coding_ = 0;          // the window the thread is at (the thread's own)
    bool ended_ = false;              // no more windows
    std::vector<CodedChunk> chunks_;  // handed over, not taken yet
    std::vector<Bytes> spares_;       // written buffers
    std::atomic<bool> stop_{false};
};

} // namespace karsel::wrp
