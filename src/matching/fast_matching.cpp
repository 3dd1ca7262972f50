#include "matching/fast_matching.hpp"

#include <algorithm>
#ifdef QUORL_COUNT_ANSWERS
#include <cstdio>
#endif
#include <cstdlib>
#include <iterator>
#include <new>

#include "platform/zeroed_memory.hpp"

namespace quorl {
namespace {

// The carried errors stay within ±85 (a third of 255), so a target minus
// its error lies in -85..340; the grid and the answer table cover
// -96..415, 512 values a channel.
constexpr std::int32_t kWeightedOrigin = -96;
constexpr std::uint32_t kWeightedSpan = 512;
static_assert(CandidateGrid<WeightedGridMetric>::kSpan == kWeightedSpan);
// Euclidean targets are 0..~485 (the alpha table's scaled colour).
constexpr std::int32_t kEuclidOrigin = 0;

constexpr int kCacheBits = 16;  // 64 Ki entries (320 KiB): stays in the processor cache
constexpr std::uint32_t kBlockSide = 4;
constexpr std::uint32_t kBlockTargets = kBlockSide * kBlockSide * kBlockSide;
static_assert(CandidateGrid<WeightedGridMetric>::kSide[CandidateGrid<WeightedGridMetric>::kLevels - 1] ==
              static_cast<int>(kBlockSide));

// The answer table: 512³ one-byte cells, a page a cube of 16 × 16 × 16
// targets, so the smooth colours of a texture share few pages.
constexpr size_t kAnswerCells = size_t{kWeightedSpan} * kWeightedSpan * kWeightedSpan;
constexpr std::uint32_t kPageBits = 12;
constexpr std::uint32_t kPages = static_cast<std::uint32_t>(kAnswerCells >> kPageBits);
constexpr std::uint32_t kInPage = (1u << kPageBits) - 1;

// The cell of the target (r, g, b), each 0..511 from the origin: bits
// 26..12 the page (the high five bits of each channel), bits 11..6 the
// cube of 4 × 4 × 4 targets within the page (bits 3..2 of each channel)
// and bits 5..0 the place in that cube (the low two bits of each
// channel). A cube of answers, found at once, is one 64-byte line of the
// processor's cache, and neighbouring targets share lines more often than
// along a row of blue. Looked up a channel at a time: the cell is the
// three lookups or'ed together.
struct CellBits {
    std::uint32_t red[kWeightedSpan], green[kWeightedSpan], blue[kWeightedSpan];
    constexpr CellBits() : red(), green(), blue() {
        for (std::uint32_t v = 0; v < kWeightedSpan; ++v) {
            red[v] = ((v & 0x1F0u) << 18) | ((v & 12u) << 8) | ((v & 3u) << 4);
            green[v] = ((v & 0x1F0u) << 13) | ((v & 12u) << 6) | ((v & 3u) << 2);
            blue[v] = ((v & 0x1F0u) << 8) | ((v & 12u) << 4) | (v & 3u);
        }
    }
};
constexpr CellBits kCellBits;

// A matching chain keeps each carried error plus the origin: a pixel's
// channel less it is then the target's place from the origin. The error
// is a third of the difference chosen - pixel (-255..255), truncated
// toward zero as carry_errors divides; of[d + 255] for the difference d.
struct ThirdsFromOrigin {
    std::int16_t of[511];
    constexpr ThirdsFromOrigin() : of() {
        for (int d = -255; d <= 255; ++d) of[d + 255] = static_cast<std::int16_t>(d / 3 + kWeightedOrigin);
    }
};
constexpr ThirdsFromOrigin kThirds;

inline std::uint8_t load_answer(const std::uint8_t* answers, std::uint32_t cell) {
    return std::atomic_ref<const std::uint8_t>(answers[cell]).load(std::memory_order_relaxed);
}

}  // namespace

namespace {

// A cube of answers is found by keys: a target's key for a candidate is
// the weighted distance times 256 plus the entry, so the smallest key is
// the nearest entry and, among equal distances, the lowest index, as the
// full scan. Every distance is a whole number below 2^22 (channels within
// 512 of each other, weights summing to 9), so a key is below 2^30: 32
// bits hold it exactly. The key of the target (red0 + i, green0 + j,
// blue0 + l) is red[i] + green[j] + blue[l].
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

}  // namespace

#if defined(QUORL_GRID_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUORL_WIDE_CUBES 1
#include <immintrin.h>
// The cube's answers as in find_block, eight targets to an instruction:
// a red place's sixteen keys are two rows of green places, each with its
// four blue places, in two registers of eight. Compiled for AVX2 and only
// called where the processor has it.
__attribute__((target("avx2"))) static void find_cube_wide(const Palette& palette, const std::uint8_t* candidates,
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

WeightedSearch::CubeKernel WeightedSearch::best_cube_kernel() {
#ifdef QUORL_WIDE_CUBES
    if (__builtin_cpu_supports("avx2")) return CubeKernel::kWide;
#endif
    return CubeKernel::kPortable;
}

WeightedSearch::WeightedSearch(const Palette& palette, CubeKernel kernel)
    : palette_(palette), grid_(palette, kWeightedOrigin), kernel_(kernel) {}

std::uint8_t WeightedSearch::nearest(std::int32_t red, std::int32_t green, std::int32_t blue) {
    using Grid = CandidateGrid<WeightedGridMetric>;
    const std::int32_t r = red - kWeightedOrigin, g = green - kWeightedOrigin, b = blue - kWeightedOrigin;
    if (r < 0 || g < 0 || b < 0 || r >= Grid::kSpan || g >= Grid::kSpan || b >= Grid::kSpan)
        return scan_weighted(palette_, red, green, blue);  // outside what a run can produce
    return nearest_weighted<Grid>(grid_.candidates(r, g, b), red, green, blue);
}

std::uint8_t WeightedSearch::nearest_cached(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    if (cache_keys_.empty()) {
        cache_keys_.assign(size_t{1} << kCacheBits, 0);
        cache_values_.assign(size_t{1} << kCacheBits, 0);
    }
    const std::uint32_t key = (r << 18) | (g << 9) | b;
    const std::uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (cache_keys_[slot] == key + 1) return cache_values_[slot];
    const std::uint8_t best = nearest(static_cast<std::int32_t>(r) + kWeightedOrigin,
                                      static_cast<std::int32_t>(g) + kWeightedOrigin,
                                      static_cast<std::int32_t>(b) + kWeightedOrigin);
    cache_keys_[slot] = key + 1;
    cache_values_[slot] = best;
    return best;
}

void WeightedSearch::find_block(std::uint32_t r0, std::uint32_t g0, std::uint32_t b0, std::uint8_t* best) {
    // One list of candidates serves the whole cube: the smallest cube of
    // the grid. Each candidate's key for a target is the sum of three
    // terms, one a channel (key_terms), and each target keeps its
    // smallest key.
    constexpr std::uint32_t kSide = kBlockSide;
    const auto list = grid_.finest_candidates(static_cast<int>(r0), static_cast<int>(g0), static_cast<int>(b0));
    const int count = list.count;
    const std::uint8_t* candidates = list.entries;
    const std::int32_t red0 = static_cast<std::int32_t>(r0) + kWeightedOrigin;
    const std::int32_t green0 = static_cast<std::int32_t>(g0) + kWeightedOrigin;
    const std::int32_t blue0 = static_cast<std::int32_t>(b0) + kWeightedOrigin;
#ifdef QUORL_WIDE_CUBES
    if (kernel_ == CubeKernel::kWide) {
        find_cube_wide(palette_, candidates, count, red0, green0, blue0, best);
        return;
    }
#endif
#ifdef QUORL_GRID_SSE2
    // The four blue places of a row side by side, a key each (key_terms).
    __m128i best_key[kSide * kSide];
    for (std::uint32_t q = 0; q < kSide * kSide; ++q) best_key[q] = _mm_set1_epi32(INT32_MAX);
    for (int k = 0; k < count; ++k) {
        const KeyTerms t = key_terms(palette_, candidates[k], red0, green0, blue0);
        const std::int32_t *dr = t.red, *dg = t.green, *db = t.blue;
        const __m128i blues = _mm_setr_epi32(db[0], db[1], db[2], db[3]);
        const __m128i greens[kSide] = {_mm_set1_epi32(dg[0]), _mm_set1_epi32(dg[1]), _mm_set1_epi32(dg[2]),
                                       _mm_set1_epi32(dg[3])};
        for (std::uint32_t i = 0; i < kSide; ++i) {
            const __m128i reds = _mm_add_epi32(_mm_set1_epi32(dr[i]), blues);
            for (std::uint32_t j = 0; j < kSide; ++j) {
                __m128i& best = best_key[i * kSide + j];
                const __m128i key = _mm_add_epi32(reds, greens[j]);
                const __m128i nearer = _mm_cmplt_epi32(key, best);
                best = _mm_or_si128(_mm_and_si128(nearer, key), _mm_andnot_si128(nearer, best));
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
        const KeyTerms t = key_terms(palette_, candidates[k], red0, green0, blue0);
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

std::uint8_t WeightedSearch::answer_block(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint8_t* page) {
    constexpr std::uint32_t kSide = kBlockSide;
    const std::uint32_t r0 = r & ~(kSide - 1), g0 = g & ~(kSide - 1), b0 = b & ~(kSide - 1);
    std::uint8_t best[kBlockTargets];
    find_block(r0, g0, b0, best);
    // The cube's 64 cells lie side by side in the same order as best.
    static_assert(kBlockTargets == 64);
    std::uint8_t* const cube = page + ((kCellBits.red[r0] | kCellBits.green[g0] | kCellBits.blue[b0]) & kInPage);
    for (std::uint32_t q = 0; q < kBlockTargets; ++q)
        std::atomic_ref<std::uint8_t>(cube[q]).store(static_cast<std::uint8_t>(best[q] + 1), std::memory_order_relaxed);
    return best[((r - r0) * kSide + (g - g0)) * kSide + (b - b0)];
}

// The pages of answers and where each page of targets is kept among them.
struct WeightedMatcher::AnswerTable {
    // Page 0 is never written: every page of targets not given memory
    // yet reads from it, all zeros (not asked yet). The first 1 MiB is
    // small pages (256 of them, more than a folder of smooth textures
    // uses); beyond that a folder is asking for many colours, and large
    // pages save faults.
    platform::ZeroedMemory pages{(size_t{kMaxAnswerPages} + 1) << kPageBits, size_t{1} << 20};
    // By page of targets, its page among pages (0: none yet), then a byte
    // that is 1 once it was refused (the table was full): zeros from the
    // system too, touched only where targets are asked for.
    platform::ZeroedMemory index{size_t{kPages} * 3, size_t{kPages} * 3};
    std::uint16_t* slot() const { return reinterpret_cast<std::uint16_t*>(index.data()); }
    std::uint8_t* refused() const { return index.data() + size_t{kPages} * 2; }
};
static_assert(WeightedMatcher::kMaxAnswerPages < 65536, "slots are 16-bit");

WeightedMatcher::WeightedMatcher(const Palette& palette, int max_answer_pages)
    : palette_(palette), max_answer_pages_(std::clamp(max_answer_pages, 0, kMaxAnswerPages)) {
    for (int e = 0; e < kMatchableEntries; ++e) {
        red_after_[e + 1] = palette_[static_cast<size_t>(e)].red + 255u;
        green_after_[e + 1] = palette_[static_cast<size_t>(e)].green + 255u;
        blue_after_[e + 1] = palette_[static_cast<size_t>(e)].blue + 255u;
    }
}

WeightedMatcher::~WeightedMatcher() {
#ifdef QUORL_COUNT_ANSWERS
    const Counts c = counts();
    if (c.lookups + c.outside > 0)
        std::fprintf(stderr, "answer table: %llu lookups, %llu kept, %llu cubes found, %llu cached, %llu outside, %d pages\n",
                     static_cast<unsigned long long>(c.lookups), static_cast<unsigned long long>(c.kept),
                     static_cast<unsigned long long>(c.blocks), static_cast<unsigned long long>(c.cached),
                     static_cast<unsigned long long>(c.outside), pages_written_.load());
#endif
    delete answers_.load();
}

#ifdef QUORL_COUNT_ANSWERS
WeightedMatcher::Counts WeightedMatcher::counts() const {
    Counts sum;
    for (const Counts& c : counts_) {
        sum.lookups += c.lookups;
        sum.kept += c.kept;
        sum.blocks += c.blocks;
        sum.cached += c.cached;
        sum.outside += c.outside;
    }
    return sum;
}
#endif

WeightedMatcher::AnswerTable& WeightedMatcher::answer_table() {
    AnswerTable* table = answers_.load(std::memory_order_acquire);
    if (table != nullptr) return *table;
    auto* made = new AnswerTable;
    // Two threads may start at once; the first table made is kept, and
    // published whole by this one pointer.
    static_assert(kLanes == 2, "one helper thread at most");
    if (answers_.compare_exchange_strong(table, made, std::memory_order_acq_rel)) return *made;
    delete made;
    return *table;
}

std::uint8_t WeightedMatcher::fill(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t cell,
                                   int lane) {
    WeightedSearch& search = *lanes_[lane];
    AnswerTable& table = *answers_.load(std::memory_order_relaxed);
    const std::uint32_t target_page = cell >> kPageBits;
    std::atomic_ref<std::uint16_t> slot(table.slot()[target_page]);
    std::uint16_t kept = slot.load(std::memory_order_relaxed);
    if (kept == 0) {
        std::atomic_ref<std::uint8_t> refused(table.refused()[target_page]);
        if (refused.load(std::memory_order_relaxed) == 0) {
            // A page of its own, unless the other thread gives the target
            // page one first (then this one is never touched).
            const int claimed = pages_written_.fetch_add(1, std::memory_order_relaxed);
            if (claimed < max_answer_pages_) {
                std::uint16_t none = 0;
                const auto mine = static_cast<std::uint16_t>(claimed + 1);
                kept = slot.compare_exchange_strong(none, mine, std::memory_order_relaxed) ? mine : none;
            } else {
                pages_written_.fetch_sub(1, std::memory_order_relaxed);
                refused.store(1, std::memory_order_relaxed);
            }
        }
    }
    if (kept == 0) {
#ifdef QUORL_COUNT_ANSWERS
        ++counts_[lane].cached;
#endif
        return search.nearest_cached(r, g, b);
    }
#ifdef QUORL_COUNT_ANSWERS
    ++counts_[lane].blocks;
#endif
    return search.answer_block(r, g, b, table.pages.data() + (size_t{kept} << kPageBits));
}

// One chain of matches: where its pixels and answers start, and its
// carried errors plus the origin.
struct WeightedMatcher::Chain {
    const std::uint8_t* bgr;
    std::uint8_t* out;
    std::int32_t red, green, blue;

    Chain(const DitherState& dither, const std::uint8_t* pixels, std::uint8_t* answers)
        : bgr(pixels),
          out(answers),
          red(dither.error_red + kWeightedOrigin),
          green(dither.error_green + kWeightedOrigin),
          blue(dither.error_blue + kWeightedOrigin) {}
    void carried(DitherState& dither) const {
        dither.error_red = red - kWeightedOrigin;
        dither.error_green = green - kWeightedOrigin;
        dither.error_blue = blue - kWeightedOrigin;
    }
};

// Matches the chain's pixel i. Without dithering the errors stay what
// they are (none).
template <bool Dithered>
inline void WeightedMatcher::step(Chain& chain, size_t i, const Answers& answers, int lane) {
    const std::uint8_t* const bgr = chain.bgr + 3 * i;
    const std::int32_t blue = bgr[0], green = bgr[1], red = bgr[2];
    const auto r = static_cast<std::uint32_t>(red - chain.red);
    const auto g = static_cast<std::uint32_t>(green - chain.green);
    const auto b = static_cast<std::uint32_t>(blue - chain.blue);
    // The answer plus one. One test for all three channels: a target
    // below the origin wraps to a huge unsigned value.
    std::uint32_t kept;
    if (((r | g | b) & ~(kWeightedSpan - 1)) == 0) {
        const std::uint32_t cell = kCellBits.red[r] | kCellBits.green[g] | kCellBits.blue[b];
        const std::uint32_t page =
            std::atomic_ref<const std::uint16_t>(answers.slot[cell >> kPageBits]).load(std::memory_order_relaxed);
        kept = load_answer(answers.pages, (page << kPageBits) | (cell & kInPage));
#ifdef QUORL_COUNT_ANSWERS
        ++counts_[lane].lookups;
        if (kept != 0) ++counts_[lane].kept;
#endif
        if (kept == 0) kept = fill(r, g, b, cell, lane) + 1u;
    } else {
#ifdef QUORL_COUNT_ANSWERS
        ++counts_[lane].outside;
#endif
        kept = scan_weighted(palette_, static_cast<std::int32_t>(r) + kWeightedOrigin,
                             static_cast<std::int32_t>(g) + kWeightedOrigin,
                             static_cast<std::int32_t>(b) + kWeightedOrigin) + 1u;
    }
    chain.out[i] = static_cast<std::uint8_t>(kept - 1);
    if constexpr (Dithered) {
        // Unsigned throughout: the differences are 0..510 from the first
        // third, and need no widening as an index.
        chain.red = kThirds.of[red_after_[kept] - static_cast<std::uint32_t>(red)];
        chain.green = kThirds.of[green_after_[kept] - static_cast<std::uint32_t>(green)];
        chain.blue = kThirds.of[blue_after_[kept] - static_cast<std::uint32_t>(blue)];
    }
}

template <bool Dithered>
void WeightedMatcher::run(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out,
                          int lane) {
    const AnswerTable& table = answer_table();
    const Answers answers{table.slot(), table.pages.data()};
    if (!lanes_[lane]) lanes_[lane] = std::make_unique<WeightedSearch>(palette_);
    // Without dithering no error is taken off, whatever dither holds.
    Chain chain(Dithered ? dither : DitherState{}, bgr, out);
    for (size_t i = 0; i < count; ++i) step<Dithered>(chain, i, answers, lane);
    if constexpr (Dithered) chain.carried(dither);
}

void WeightedMatcher::run_interleaved(DitherState& dither, const std::uint8_t* bgr, size_t count,
                                      std::uint8_t* out, int lane) {
    const AnswerTable& table = answer_table();
    const Answers answers{table.slot(), table.pages.data()};
    if (!lanes_[lane]) lanes_[lane] = std::make_unique<WeightedSearch>(palette_);
    // Chain c takes pixels [c·part, (c + 1)·part); chain 0 starts from the
    // true errors, the others from none. One match of every chain per
    // step: the chains do not wait for each other.
    constexpr int kChains = kInterleavedChains;
    const size_t part = count / kChains;
    DitherState none;
    none.enabled = dither.enabled;
    Chain chains[kChains] = {Chain(dither, bgr, out), Chain(none, bgr + 3 * part, out + part),
                             Chain(none, bgr + 6 * part, out + 2 * part), Chain(none, bgr + 9 * part, out + 3 * part),
                             Chain(none, bgr + 12 * part, out + 4 * part), Chain(none, bgr + 15 * part, out + 5 * part),
                             Chain(none, bgr + 18 * part, out + 6 * part), Chain(none, bgr + 21 * part, out + 7 * part)};
    static_assert(kChains == 8);
    for (size_t i = 0; i < part; ++i) {
        for (Chain& chain : chains) step<true>(chain, i, answers, lane);
    }
    // Chain by chain, the true errors meet the guesses.
    chains[0].carried(dither);
    for (int c = 1; c < kChains; ++c) {
        DitherState guessed = dither;
        chains[c].carried(guessed);
        const size_t first = static_cast<size_t>(c) * part;
        rematch_until_agreeing(dither, guessed, bgr + 3 * first, part, out + first, lane);
    }
    // What the parts leave over.
    const size_t done = part * kChains;
    run<true>(dither, bgr + 3 * done, count - done, out + done, lane);
}

void WeightedMatcher::match_pixels(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out,
                                   int lane) {
    if (count == 0) return;
    // Each dithered match waits for the one before: several stretches
    // matched side by side keep the processor busy meanwhile.
    constexpr size_t kInterleaveFrom = 1024;
    if (dither.enabled != 0 && count >= kInterleaveFrom) run_interleaved(dither, bgr, count, out, lane);
    else if (dither.enabled != 0) run<true>(dither, bgr, count, out, lane);
    else run<false>(dither, bgr, count, out, lane);
}

size_t WeightedMatcher::rematch_until_agreeing(DitherState& dither, const DitherState& guessed_end,
                                               const std::uint8_t* bgr, size_t count, std::uint8_t* out,
                                               int lane) {
    if (dither.enabled == 0) return 0;  // nothing carried: the answers stand
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t spoken = out[i];
        run<true>(dither, bgr + 3 * i, 1, out + i, lane);
        if (out[i] == spoken) {
            // From here on both runs are one: the guessed run's end is the
            // true end.
            dither.error_red = guessed_end.error_red;
            dither.error_green = guessed_end.error_green;
            dither.error_blue = guessed_end.error_blue;
            return i + 1;
        }
    }
    return count;
}

std::uint8_t WeightedMatcher::match(DitherState& dither, const std::uint8_t* bgr, int lane) {
    if (!lanes_[lane]) lanes_[lane] = std::make_unique<WeightedSearch>(palette_);
    const std::int32_t blue = bgr[0], green = bgr[1], red = bgr[2];
    if (dither.enabled == 0) return lanes_[lane]->nearest(red, green, blue);
    // Palette colour plus error against the source is palette colour
    // against the source minus the error.
    const std::uint8_t best =
        lanes_[lane]->nearest(red - dither.error_red, green - dither.error_green, blue - dither.error_blue);
    carry_errors(dither, palette_[best], red, green, blue);
    return best;
}

void WeightedMatcher::quantise(DitherState& dither, const SourceImage& image, std::span<std::uint8_t> indices) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    match_pixels(dither, image.pixels.data(), count, indices.data(), 0);
}

std::vector<std::uint8_t> WeightedMatcher::quantise(DitherState& dither, const SourceImage& image) {
    std::vector<std::uint8_t> indices(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    quantise(dither, image, indices);
    return indices;
}

EuclidMatcher::EuclidMatcher(const Palette& palette) : palette_(palette), grid_(palette_, kEuclidOrigin) {}

std::uint8_t EuclidMatcher::match(float red, float green, float blue) {
    using Grid = CandidateGrid<EuclidGridMetric>;
    const double r = red, g = green, b = blue;
    const double limit = Grid::kSpan;
    // NaN fails every comparison and so takes the plain scan too.
    if (!(r >= kEuclidOrigin && g >= kEuclidOrigin && b >= kEuclidOrigin && r < limit && g < limit &&
          b < limit))
        return scan_euclid(palette_, red, green, blue);
    return nearest_euclid<Grid>(grid_.candidates(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)), r,
                                g, b);
}

}  // namespace quorl
