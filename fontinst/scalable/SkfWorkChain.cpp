// The subset run's chain of working blocks.
#include "fontinst/scalable/SkfWorkChain.h"

namespace karsel::scalable {

// Serves each request from the heap, with a header in front of the payload linking the block into
// a doubly linked list. One block can thus be unlinked without a search, and the rest freed from
// head_.
void* WorkChain::grab(std::size_t bytes)
{
    // Written as a subtraction because held_ + bytes could wrap; held_ never exceeds limit_.
    if (bytes > limit_ - held_)
        return nullptr;
    auto* raw = static_cast<unsigned char*>(::operator new(kHeaderBytes + bytes, std::nothrow));
    if (!raw)
        return nullptr;
    auto* h = ::new (raw) Header{nullptr, head_, bytes};
    if (head_)
        head_->prev = h;
    head_ = h;
    held_ += bytes;
    ++blocks_;
    return raw + kHeaderBytes;
}

void WorkChain::drop(void* payload)
{
    auto* h = reinterpret_cast<Header*>(static_cast<unsigned char*>(payload) - kHeaderBytes);
    if (h->prev)
        h->prev->next = h->next;
    else
        head_ = h->next;
    if (h->next)
        h->next->prev = h->prev;
    held_ -= h->bytes;
    --blocks_;
    ::operator delete(static_cast<void*>(h));
}

void WorkChain::releaseAll()
{
    while (head_)
        drop(reinterpret_cast<unsigned char*>(head_) + kHeaderBytes);
}

} // namespace karsel::scalable
