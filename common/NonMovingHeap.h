// The object heap whose blocks never move: handles 1 to 2000 index a table of block
// addresses over Storage. Locking has nothing to do; the purge operations stop the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/ObjHeap.h"
#include "common/Storage.h"

namespace karsel::common {

class NonMovingHeap final : public ObjHeap {
public:
    static constexpr ObjHandle kMaxHandle = 2000;

    explicit NonMovingHeap(std::size_t limit = Storage::kDefaultLimit) : storage_(limit) {}

    [[nodiscard]] ObjHandle Allocate(std::uint16_t size) override;
    void Free(ObjHandle& h) override;
    [[nodiscard]] std::uint8_t* Deref(ObjHandle h) override;
    void Lock(ObjHandle) override {}
    void Unlock(ObjHandle) override {}
    [[nodiscard]] bool Reallocate(ObjHandle& h, std::uint16_t newSize) override;
    [[nodiscard]] bool Available(std::uint16_t size) override { return storage_.Available(size); }
    [[nodiscard]] std::uint16_t SizeOf(ObjHandle h) override;
    [[noreturn]] void MakePurgeable(ObjHandle h) override;
    [[noreturn]] bool IsPurged(ObjHandle h) override;

    [[nodiscard]] Storage& storage() { return storage_; }

private:
    [[nodiscard]] bool valid(ObjHandle h) const { return h >= 1 && h <= kMaxHandle; }

    Storage storage_;
    std::array<std::uint8_t*, kMaxHandle + 1> table_{};  // entry 0 is never used
    std::array<std::uint16_t, kMaxHandle + 1> sizes_{};
};

}  // namespace karsel::common
