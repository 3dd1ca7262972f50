#include "matching/weighted_search.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>

#include "matching/nearest.hpp"

namespace quorl {
namespace {

constexpr std::int32_t kOrigin = WeightedMetric::kOrigin;
constexpr int kCacheBits = 16;  // 64 Ki entries (320 KiB): stays in the processor cache

// A block is answered by keys: a target's key for a candidate is the
// weighted distance times 256 plus the entry, so the smallest key is the
// nearest entry and, among equal distances, the lowest index, as the full
// scan. Every distance is a whole number below 2^22 (channels within 512
// of each other, weights summing to 9), so a key is below 2^30: 32 bits
// hold it exactly. The key of the target (red0 + i, green0 + j, blue0 + l)
// is red[i] + green[j] + blue[l].
struct KeyTerms {
    std::int32_t red[kBlockSide], green[kBlockSide], blue[kBlockSide];
};
static_assert(kWeightRed + kWeightGreen + kWeightBlue <= 15, "keys stay below 2^31");

KeyTerms key_terms(const Palette& palette, std::uint8_t e, std::int32_t red0, std::int32_t green0,
                   std::int32_t blue0) {
    const Rgb& c = palette[e];
    KeyTerms t;
    for (std::uint32_t i = 0; i < kBlockSide; ++i) {
        const std::int32_t x = c.red - (red0 + static_cast<std::int32_t>(i));
        const std::int32_t y = c.green - (green0 + static_cast<std::int32_t>(i));
        const std::int32_t z = c.blue - (blue0 + static_cast<std::int32_t>(i));
        t.red[i] = kWeightRed * x * x * 256;
        t.green[i] = kWeightGreen * y * y * 256;
        t.blue[i] = kWeightBlue * z * z * 256 + e;
    }
    return t;
}

// The block's answers four targets to an instruction where there is SSE2:
// the four blue places of a row side by side, a key each.
void find_block_portable(const Palette& palette, const std::uint8_t* candidates, int count, std::int32_t red0,
                         std::int32_t green0, std::int32_t blue0, std::uint8_t* best) {
    constexpr std::uint32_t kSide = kBlockSide;
#ifdef QUORL_GRID_SSE2
    __m128i best_key[kSide * kSide];
    for (std::uint32_t q = 0; q < kSide * kSide; ++q) best_key[q] = _mm_set1_epi32(INT32_MAX);
    for (int k = 0; k < count; ++k) {
        const KeyTerms t = key_terms(palette, candidates[k], red0, green0, blue0);
        const std::int32_t *dr = t.red, *dg = t.green, *db = t.blue;
        const __m128i blues = _mm_setr_epi32(db[0], db[1], db[2], db[3]);
        const __m128i greens[kSide] = {_mm_set1_epi32(dg[0]), _mm_set1_epi32(dg[1]), _mm_set1_epi32(dg[2]),
                                       _mm_set1_epi32(dg[3])};
        for (std::uint32_t i = 0; i < kSide; ++i) {
            const __m128i reds = _mm_add_epi32(_mm_set1_epi32(dr[i]), blues);
            for (std::uint32_t j = 0; j < kSide; ++j) {
                __m128i& least = best_key[i * kSide + j];
                const __m128i key = _mm_add_epi32(reds, greens[j]);
                const __m128i nearer = _mm_cmplt_epi32(key, least);
                least = _mm_or_si128(_mm_and_si128(nearer, key), _mm_andnot_si128(nearer, least));
            }
        }
    }
    // The entries are the keys' low bytes: packed to bytes without
    // saturating, sixteen (one red place) at a time.
    const __m128i low_byte = _mm_set1_epi32(0xFF);
    for (std::uint32_t i = 0; i < kSide; ++i) {
        const __m128i* rows = &best_key[i * kSide];
        const __m128i bytes = _mm_packus_epi16(
            _mm_packs_epi32(_mm_and_si128(rows[0], low_byte), _mm_and_si128(rows[1], low_byte)),
            _mm_packs_epi32(_mm_and_si128(rows[2], low_byte), _mm_and_si128(rows[3], low_byte)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(best + i * kSide * kSide), bytes);
    }
#else
    std::int32_t best_key[kBlockTargets];
    std::fill(std::begin(best_key), std::end(best_key), INT32_MAX);
    for (int k = 0; k < count; ++k) {
        const KeyTerms t = key_terms(palette, candidates[k], red0, green0, blue0);
        for (std::uint32_t i = 0; i < kSide; ++i)
            for (std::uint32_t j = 0; j < kSide; ++j)
                for (std::uint32_t l = 0; l < kSide; ++l) {
                    std::int32_t& key = best_key[(i * kSide + j) * kSide + l];
                    key = std::min(key, t.red[i] + t.green[j] + t.blue[l]);
                }
    }
    for (std::uint32_t q = 0; q < kBlockTargets; ++q) best[q] = static_cast<std::uint8_t>(best_key[q] & 0xFF);
#endif
}

}  // namespace

#if defined(QUORL_GRID_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUORL_WIDE_BLOCKS 1
#include <immintrin.h>
// The block's answers eight targets to an instruction: a red place's
// sixteen keys are two rows of green places, each with its four blue
// places, in two registers of eight. Compiled for AVX2 and only called
// where the processor has it.
__attribute__((target("avx2"))) static void find_block_wide(const Palette& palette, const std::uint8_t* candidates,
                                                             int count, std::int32_t red0, std::int32_t green0,
                                                             std::int32_t blue0, std::uint8_t* best) {
    constexpr std::uint32_t kSide = kBlockSide;
    __m256i best_key[kSide * 2];
    for (__m256i& key : best_key) key = _mm256_set1_epi32(INT32_MAX);
    for (int k = 0; k < count; ++k) {
        const KeyTerms t = key_terms(palette, candidates[k], red0, green0, blue0);
        const std::int32_t *dr = t.red, *dg = t.green, *db = t.blue;
        const __m256i blues = _mm256_setr_epi32(db[0], db[1], db[2], db[3], db[0], db[1], db[2], db[3]);
        const __m256i greens[2] = {
            _mm256_add_epi32(blues, _mm256_setr_epi32(dg[0], dg[0], dg[0], dg[0], dg[1], dg[1], dg[1], dg[1])),
            _mm256_add_epi32(blues, _mm256_setr_epi32(dg[2], dg[2], dg[2], dg[2], dg[3], dg[3], dg[3], dg[3]))};
        for (std::uint32_t i = 0; i < kSide; ++i) {
            const __m256i red = _mm256_set1_epi32(dr[i]);
            best_key[2 * i] = _mm256_min_epi32(best_key[2 * i], _mm256_add_epi32(red, greens[0]));
            best_key[2 * i + 1] = _mm256_min_epi32(best_key[2 * i + 1], _mm256_add_epi32(red, greens[1]));
        }
    }
    // The keys' low bytes, in the order of best (red, green, blue places).
    alignas(32) std::int32_t keys[kBlockTargets];
    for (std::uint32_t v = 0; v < kSide * 2; ++v)
        _mm256_store_si256(reinterpret_cast<__m256i*>(keys + 8 * v), best_key[v]);
    for (std::uint32_t q = 0; q < kBlockTargets; ++q) best[q] = static_cast<std::uint8_t>(keys[q] & 0xFF);
}
#endif

WeightedSearch::BlockKernel WeightedSearch::best_block_kernel() {
#ifdef QUORL_WIDE_BLOCKS
    if (__builtin_cpu_supports("avx2")) return BlockKernel::kWide;
#endif
    return BlockKernel::kPortable;
}

WeightedSearch::WeightedSearch(const Palette& palette, BlockKernel kernel)
    : palette_(palette), grid_(palette), kernel_(kernel) {}

std::uint8_t WeightedSearch::nearest(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return grid_nearest_weighted(grid_, palette_, red, green, blue);
}

std::uint8_t WeightedSearch::nearest_cached(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    if (cache_keys_.empty()) {
        cache_keys_.assign(size_t{1} << kCacheBits, 0);
        cache_values_.assign(size_t{1} << kCacheBits, 0);
    }
    const std::uint32_t key = (r << 18) | (g << 9) | b;
    const std::uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (cache_keys_[slot] == key + 1) return cache_values_[slot];
    const std::uint8_t best = nearest(static_cast<std::int32_t>(r) + kOrigin, static_cast<std::int32_t>(g) + kOrigin,
                                      static_cast<std::int32_t>(b) + kOrigin);
    cache_keys_[slot] = key + 1;
    cache_values_[slot] = best;
    return best;
}

void WeightedSearch::find_block(std::uint32_t r0, std::uint32_t g0, std::uint32_t b0, std::uint8_t* best) {
    // One list of candidates serves the whole block: its cube's. Each
    // candidate's key for a target is the sum of three terms, one a
    // channel (key_terms), and each target keeps its smallest key.
    const CandidateList list =
        grid_.finest_candidates(static_cast<int>(r0), static_cast<int>(g0), static_cast<int>(b0));
    const std::int32_t red0 = static_cast<std::int32_t>(r0) + kOrigin;
    const std::int32_t green0 = static_cast<std::int32_t>(g0) + kOrigin;
    const std::int32_t blue0 = static_cast<std::int32_t>(b0) + kOrigin;
#ifdef QUORL_WIDE_BLOCKS
    if (kernel_ == BlockKernel::kWide) {
        find_block_wide(palette_, list.entries, list.count, red0, green0, blue0, best);
        return;
    }
#endif
    find_block_portable(palette_, list.entries, list.count, red0, green0, blue0, best);
}

std::uint8_t WeightedSearch::answer_block(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint8_t* page) {
    constexpr std::uint32_t kSide = kBlockSide;
    const std::uint32_t r0 = r & ~(kSide - 1), g0 = g & ~(kSide - 1), b0 = b & ~(kSide - 1);
    std::uint8_t best[kBlockTargets];
    find_block(r0, g0, b0, best);
    // The block's 64 cells lie side by side in the same order as best.
    std::uint8_t* const cells = page + (answer_cells::cell(r0, g0, b0) & answer_cells::kInPage);
    for (std::uint32_t q = 0; q < kBlockTargets; ++q)
        std::atomic_ref<std::uint8_t>(cells[q]).store(static_cast<std::uint8_t>(best[q] + 1), std::memory_order_relaxed);
    return best[((r - r0) * kSide + (g - g0)) * kSide + (b - b0)];
}

}  // namespace quorl
