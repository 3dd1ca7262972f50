// The searches of the texture matcher that are not answered from its
// answer table (fast_matching.hpp): a block of answers at once, and single
// targets. Exact: the same answers as scan_weighted, ties included.
#pragma once

#include <cstdint>
#include <vector>

#include "matching/candidate_grid.hpp"

namespace quorl {

// A block: the 4 × 4 × 4 targets of one smallest cube of the textures'
// grid, answered together from that cube's candidates (textures ask for
// many targets of the cubes they ask for at all), and kept as one 64-byte
// line of the answer table.
inline constexpr std::uint32_t kBlockSide = TextureGrid::kFinestSide;
inline constexpr std::uint32_t kBlockTargets = kBlockSide * kBlockSide * kBlockSide;
static_assert(kBlockTargets == 64);

// What one thread needs to find weighted answers that are not kept in the
// answer table: the candidate lists (made as they are needed) and, for
// targets whose page of the table may not be written, a small cache. Not
// for sharing between threads.
class WeightedSearch {
public:
    // How a block is answered: four targets to an instruction (SSE2, or
    // one at a time without it), or eight (AVX2, where the processor has
    // it). The same answers either way.
    enum class BlockKernel { kPortable, kWide };
    // The widest kernel this processor runs.
    static BlockKernel best_block_kernel();

    explicit WeightedSearch(const Palette& palette, BlockKernel kernel = best_block_kernel());
    // The nearest entry to the target, any target (outside the grid: the
    // plain scan).
    std::uint8_t nearest(std::int32_t red, std::int32_t green, std::int32_t blue);
    // The same through the cache of earlier answers; for targets (r, g, b)
    // inside the grid only, given as places from the origin.
    std::uint8_t nearest_cached(std::uint32_t r, std::uint32_t g, std::uint32_t b);
    // Finds the answers of the block that holds (r, g, b) (places from
    // the origin), writes them into page, the answer table's page of those
    // targets (answers entry + 1; the block's cells as the table lays them
    // out), and returns the asked one's.
    std::uint8_t answer_block(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint8_t* page);

private:
    // The answers of the block whose least corner is (r0, g0, b0), red
    // slowest: best[(i · 4 + j) · 4 + l] is the answer at (r0 + i, g0 + j,
    // b0 + l).
    void find_block(std::uint32_t r0, std::uint32_t g0, std::uint32_t b0, std::uint8_t* best);

    const Palette& palette_;
    TextureGrid grid_;
    [[maybe_unused]] BlockKernel kernel_;  // read only where there is a wide kernel
    // Made on first use. Direct-mapped: key + 1 (0 = empty) and the answer.
    std::vector<std::uint32_t> cache_keys_;
    std::vector<std::uint8_t> cache_values_;
};

// Where a target's answer lies in the answer table: 512³ one-byte cells, a
// page a cube of 16 × 16 × 16 targets, so the smooth colours of a texture
// share few pages. The cell of the target (r, g, b), each 0..511 from the
// origin: bits 26..12 the page (the high five bits of each channel), bits
// 11..6 the block within the page (bits 3..2 of each channel) and bits
// 5..0 the place in the block (the low two bits of each channel). A block
// is one line of the processor's cache, and neighbouring targets share
// lines more often than along a row of blue. Looked up a channel at a
// time: the cell is the three lookups or'ed together.
namespace answer_cells {

inline constexpr std::uint32_t kPageBits = 12;
inline constexpr std::uint32_t kInPage = (1u << kPageBits) - 1;
inline constexpr size_t kCells = size_t{kGridSpan} * kGridSpan * kGridSpan;
inline constexpr std::uint32_t kPages = static_cast<std::uint32_t>(kCells >> kPageBits);

struct Bits {
    std::uint32_t red[kGridSpan], green[kGridSpan], blue[kGridSpan];
    constexpr Bits() : red(), green(), blue() {
        for (std::uint32_t v = 0; v < kGridSpan; ++v) {
            red[v] = ((v & 0x1F0u) << 18) | ((v & 12u) << 8) | ((v & 3u) << 4);
            green[v] = ((v & 0x1F0u) << 13) | ((v & 12u) << 6) | ((v & 3u) << 2);
            blue[v] = ((v & 0x1F0u) << 8) | ((v & 12u) << 4) | (v & 3u);
        }
    }
};
inline constexpr Bits kBits;

inline std::uint32_t cell(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return kBits.red[r] | kBits.green[g] | kBits.blue[b];
}

}  // namespace answer_cells

}  // namespace quorl
