// Large tables that start all zero and are filled sparsely, as the
// textures ask (the matcher's answers, the colour counts): memory the
// system hands out zeroed, touched a page at a time as it is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorl::platform {

// The size of a large page, where the system offers them (Linux's
// transparent huge pages): each must start on a multiple of it.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

class ZeroedMemory {
public:
    ZeroedMemory() = default;
    // bytes of zeroed memory. Where the system offers it, the part beyond
    // the first small_bytes is backed by large pages as it is touched: a
    // table that grows that far is being filled densely, and one large
    // page costs about what a few small ones do, where each small page is
    // a fault of its own. Throws std::bad_alloc when there is no memory.
    ZeroedMemory(std::size_t bytes, std::size_t small_bytes);
    // bytes of zeroed memory whose byte at large_start begins a large page
    // (on every system), all of it on small pages until the owner asks
    // for large ones where it chooses (prefer_large_pages in platform.hpp).
    static ZeroedMemory aligned_for_large_pages(std::size_t bytes, std::size_t large_start);
    ~ZeroedMemory();
    ZeroedMemory(ZeroedMemory&& other) noexcept;
    ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void map(std::size_t bytes);
    void release();
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // what the system handed out
    std::size_t mapped_ = 0;
};

}  // namespace quorl::platform
