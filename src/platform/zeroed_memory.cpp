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

// How far start must move for start + at to begin a large page.
std::size_t shift_to_large_page(const std::uint8_t* start, std::size_t at) {
    const auto where = reinterpret_cast<std::uintptr_t>(start) + at;
    return (kLargePageBytes - where % kLargePageBytes) % kLargePageBytes;
}

}  // namespace

#ifdef _WIN32

// Committed memory reads as zero and is given a page at a time on first
// touch.
void ZeroedMemory::map(std::size_t bytes) {
    mapping_ = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping_ == nullptr) throw std::bad_alloc();
    mapped_ = bytes;
    data_ = static_cast<std::uint8_t*>(mapping_);
}

// Large pages need a privilege ordinary users lack: small ones.
ZeroedMemory::ZeroedMemory(std::size_t bytes, std::size_t /*small_bytes*/) : size_(bytes) {
    if (bytes == 0) return;
    map(bytes);
}

void ZeroedMemory::release() {
    if (mapping_ != nullptr) VirtualFree(mapping_, 0, MEM_RELEASE);
}

#else

// An anonymous mapping reads as zero and is given a page at a time on
// first touch.
void ZeroedMemory::map(std::size_t bytes) {
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    mapping_ = mapping;
    mapped_ = bytes;
    data_ = static_cast<std::uint8_t*>(mapping);
}

// The large pages must start on a large page's boundary: the mapping is
// made that much longer, so that the part past small_bytes can begin on
// one.
ZeroedMemory::ZeroedMemory(std::size_t bytes, std::size_t small_bytes) : size_(bytes) {
    if (bytes == 0) return;
    const bool large = small_bytes < bytes;
    map(large ? bytes + kLargePageBytes : bytes);
#ifdef MADV_HUGEPAGE
    if (large) {
        std::uint8_t* const start = data_;
        const std::size_t shift = shift_to_large_page(start, small_bytes);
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

ZeroedMemory ZeroedMemory::aligned_for_large_pages(std::size_t bytes, std::size_t large_start) {
    ZeroedMemory memory;
    memory.size_ = bytes;
    if (bytes == 0) return memory;
    memory.map(bytes + kLargePageBytes);
    memory.data_ += shift_to_large_page(memory.data_, large_start);
    return memory;
}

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
