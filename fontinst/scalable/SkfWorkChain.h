// The one chain of working blocks that a subset run takes all its tables from; the chain is
// released as a whole when the run ends, on success and on failure alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace karsel::scalable {

class WorkChain {
  public:
    // `limit` caps the bytes held at once; a request beyond it fails like an exhausted heap.
    explicit WorkChain(std::size_t limit) : limit_(limit) {}
    ~WorkChain() { releaseAll(); }
    WorkChain(const WorkChain&) = delete;
    WorkChain& operator=(const WorkChain&) = delete;

    // A block of `count` values, each `initial` (zero unless given), or an empty span when memory
    // runs out. A count of 0 gives an empty span and is not a failure.
    template <typename T> [[nodiscard]] std::span<T> take(std::size_t count, T initial = T{})
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (count == 0)
            return {};
        if (count > limit_ / sizeof(T))
            return {};
        void* p = grab(count * sizeof(T));
        if (!p)
            return {};
        const std::span<T> block{std::launder(static_cast<T*>(p)), count};
        std::fill(block.begin(), block.end(), initial);
        return block;
    }

    // Gives one block back before the chain ends.
    template <typename T> void give(std::span<T> block)
    {
        if (!block.empty())
            drop(block.data());
    }

    [[nodiscard]] std::size_t blocksHeld() const { return blocks_; }
    void releaseAll();

  private:
    struct Header {
        Header* prev;
        Header* next;
        std::size_t bytes;
    };
    static constexpr std::size_t kHeaderBytes = 32;
    static_assert(sizeof(Header) <= kHeaderBytes);

    void* grab(std::size_t bytes);
    void drop(void* payload);

    std::size_t limit_;
    std::size_t held_ = 0;
    std::size_t blocks_ = 0;
    Header* head_ = nullptr;
};

} // namespace karsel::scalable
