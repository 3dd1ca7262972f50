#include "platform/zeroed_memory.hpp"

#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace quorl::platform {

namespace {
[[maybe_unused]] constexpr std::size_t kLargePage = std::size_t{2} << 20;
}

#ifdef _WIN32

// Committed memory reads as zero and is given a page at a time on first
// touch. Large pages need a privilege ordinary users lack: small ones.
ZeroedMemory::ZeroedMemory(std::size_t bytes, std::size_t /*small_bytes*/) : size_(bytes) {
    if (bytes == 0) return;
    mapping_ = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping_ == nullptr) throw std::bad_alloc();
    mapped_ = bytes;
    data_ = static_cast<std::uint8_t*>(mapping_);
}

void ZeroedMemory::release() {
    if (mapping_ != nullptr) VirtualFree(mapping_, 0, MEM_RELEASE);
}

#else

// An anonymous mapping reads as zero and is given a page at a time on
// first touch. The large pages must start on a 2 MiB boundary: the
// mapping is made that much longer, so that the part past small_bytes
// can begin on one.
ZeroedMemory::ZeroedMemory(std::size_t bytes, std::size_t small_bytes) : size_(bytes) {
    if (bytes == 0) return;
    const bool large = small_bytes < bytes;
    mapped_ = large ? bytes + kLargePage : bytes;
    void* mapping = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    mapping_ = mapping;
    auto* start = static_cast<std::uint8_t*>(mapping);
    data_ = start;
#ifdef MADV_HUGEPAGE
    if (large) {
        // Shift the start so that data_ + small_bytes is on a boundary.
        const auto at = reinterpret_cast<std::uintptr_t>(start) + small_bytes;
        const std::size_t shift = (kLargePage - at % kLargePage) % kLargePage;
        data_ = start + shift;
        // Only advice: where the system keeps no large pages (or says
        // no), the memory is simply small pages.
        madvise(data_ + small_bytes, mapped_ - shift - small_bytes, MADV_HUGEPAGE);
    }
#endif
}

void ZeroedMemory::release() {
    if (mapping_ != nullptr) munmap(mapping_, mapped_);
}

#endif

ZeroedMemory::~ZeroedMemory() { release(); }

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

}  // namespace quorl::platform
