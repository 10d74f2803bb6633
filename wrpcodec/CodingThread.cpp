// The coding thread: windows in, chunks of coded bytes out, both under one lock that is taken
// once per window and once per 256 KB of output.
#include "wrpcodec/CodingThread.h"

#include <utility>

namespace karsel::wrp {

CodingThread::~CodingThread()
{
    if (!started_)
        return;
    // Windows still queued are then passed over uncoded, so finish() need not wait for their
    // coding.
    requestStop();
    (void)finish();
}

bool CodingThread::start(Code code)
{
    code_ = std::move(code);
    started_ = worker_.start([this] { run(); });
    return started_;
}

void CodingThread::run()
{
    for (;;) {
        CodingWindow w;
        {
            std::unique_lock lock(mutex_);
            // Ending drops no window: with ended_ set and two windows queued, both are still taken
            // before the thread returns.
            given_.wait(lock, [this] { return !windows_.empty() || ended_; });
            if (windows_.empty())
                return;
            w = windows_.front();
            windows_.pop_front();
        }
        if (!stopRequested())
            code_(w);
        {
            std::lock_guard lock(mutex_);
            // Once window 0 is done both become 1, the number handOver() then puts on window 1's
            // chunks. A window skipped by a stop counts too, or codedUpTo() would wait for it
            // forever.
            coding_ = ++codedCount_;
        }
        coded_.notify_one();
    }
}

void CodingThread::give(const CodingWindow& window)
{
    {
        std::lock_guard lock(mutex_);
        windows_.push_back(window);
    }
    given_.notify_one();
}

std::vector<CodedChunk> CodingThread::codedUpTo(std::size_t window)
{
    std::unique_lock lock(mutex_);
    // Windows count from 0, so window 2 is coded once the count reaches 3; the window must have
    // been given, or this wait never ends.
    coded_.wait(lock, [&] { return codedCount_ > window; });
    // Chunks come in the order of their windows: those of the windows asked for lead.
    std::vector<CodedChunk> done;
    std::size_t n = 0;
    while (n < chunks_.size() && chunks_[n].window <= window)
        ++n;
    done.assign(std::make_move_iterator(chunks_.begin()), std::make_move_iterator(chunks_.begin() + n));
    chunks_.erase(chunks_.begin(), chunks_.begin() + n);
    return done;
}

std::vector<CodedChunk> CodingThread::finish()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    given_.notify_one();
    // Joined without the lock, which run() needs to take and count the windows left.
    worker_.join();
    started_ = false;
    std::lock_guard lock(mutex_);
    return std::exchange(chunks_, {});
}

void CodingThread::giveBack(Bytes&& buffer)
{
    // handOver() passes spares on as they are, so the buffer has to be emptied here.
    buffer.clear();
    std::lock_guard lock(mutex_);
    spares_.push_back(std::move(buffer));
}

void CodingThread::handOver(Bytes& bytes, std::size_t record, std::size_t offset)
{
    std::lock_guard lock(mutex_);
    chunks_.push_back({std::move(bytes), coding_, record, offset});
    if (spares_.empty()) {
        bytes = Bytes();
    } else {
        bytes = std::move(spares_.back());
        spares_.pop_back();
    }
}

} // namespace karsel::wrp
