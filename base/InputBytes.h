// Memory for bytes that a read or a copy fills at once. It is not zero-filled first (an input of
// many megabytes would be written twice), and it keeps its memory when it shrinks, so that a run
// fills the same memory file after file instead of taking it again each time.
#pragma once

#include "base/Bytes.h"

#include <cstring>
#include <memory>
#include <span>

namespace karsel {

class InputBytes {
  public:
    // n bytes: the first of them keep what they held, any past the old size are as they come.
    void resize(std::size_t n)
    {
        if (n > capacity_) {
            auto bigger = std::make_unique_for_overwrite<Byte[]>(n);
            if (size_ != 0)
                std::memcpy(bigger.get(), bytes_.get(), size_);
            bytes_ = std::move(bigger);
            capacity_ = n;
        }
        size_ = n;
    }
    // n bytes, all as they come, for a read to fill: nothing is kept, so memory that must grow
    // is given back before the bigger memory is taken.
    [[nodiscard]] std::span<Byte> room(std::size_t n)
    {
        if (n > capacity_) {
            bytes_.reset();
            bytes_ = std::make_unique_for_overwrite<Byte[]>(n);
            capacity_ = n;
        }
        size_ = n;
        return {bytes_.get(), n};
    }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] Byte* data() { return bytes_.get(); }
    [[nodiscard]] std::span<const Byte> view() const { return {bytes_.get(), size_}; }

  private:
    std::unique_ptr<Byte[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};

} // namespace karsel
