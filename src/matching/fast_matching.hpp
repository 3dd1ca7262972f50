// Exact fast paths of the two matchers: the same result as the
// straightforward 255-entry scans for every input, ties included.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/source_image.hpp"
#include "matching/candidate_grid.hpp"
#include "matching/matching.hpp"

namespace quorl {

// What one thread needs to find weighted answers that are not kept in
// the answer table: the candidate lists (made as they are needed) and,
// for targets whose page of the table may not be written, a small cache.
// Not for sharing between threads.
class WeightedSearch {
public:
    // How a cube of answers is found: four targets to an instruction
    // (SSE2, or one at a time without it), or eight (AVX2, where the
    // processor has it). The same answers either way.
    enum class CubeKernel { kPortable, kWide };
    // The widest kernel this processor runs.
    static CubeKernel best_cube_kernel();

    explicit WeightedSearch(const Palette& palette, CubeKernel kernel = best_cube_kernel());
    // The nearest entry to the target, any target (outside the grid: the
    // plain scan).
    std::uint8_t nearest(std::int32_t red, std::int32_t green, std::int32_t blue);
    // The same through the cache of earlier answers; for targets (r, g, b)
    // inside the grid only, given as places from the origin.
    std::uint8_t nearest_cached(std::uint32_t r, std::uint32_t g, std::uint32_t b);
    // Finds the answers of every target of the grid's smallest cube that
    // holds (r, g, b) (places from the origin), writes them into page, the
    // answer table's page of those targets (answers entry + 1), and
    // returns the asked one's.
    std::uint8_t answer_block(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint8_t* page);

private:
    // The answers of the 4 × 4 × 4 targets of the cube whose least corner
    // is (r0, g0, b0), red slowest: best[(i · 4 + j) · 4 + l] is the
    // answer at (r0 + i, g0 + j, b0 + l).
    void find_block(std::uint32_t r0, std::uint32_t g0, std::uint32_t b0, std::uint8_t* best);

    const Palette& palette_;
    CandidateGrid<WeightedGridMetric> grid_;
    [[maybe_unused]] CubeKernel kernel_;  // read only where there is a wide kernel
    // Made on first use. Direct-mapped: key + 1 (0 = empty) and the answer.
    std::vector<std::uint32_t> cache_keys_;
    std::vector<std::uint8_t> cache_values_;
};

// The weighted matcher of one palette. A match depends only on the target
// (the colour minus the carried error), so answers can be kept and reused
// exactly, with and without dithering; the errors are still carried on
// from every match.
//
// Texture answers are kept in a table with one byte for every target a
// run can produce (entry + 1; 0 = not asked yet), 16 × 16 × 16 targets to
// a 4 KiB page. A page is given memory when its first answer is kept: the
// pages written lie side by side in the order they were first asked for,
// every other page reads from one page of zeros, so only the pages of the
// colours that are asked for are ever touched, and touched whole. No more
// than kMaxAnswerPages of them are written; answers in further pages (a
// picture of noise, say) go through the searching thread's cache instead.
// A target not yet answered has the answers of its whole 4 × 4 × 4 cube
// of the grid found at once from that cube's candidates: textures ask for
// many targets of the cubes they ask for at all. Single matches (the
// translucency table, whose targets spread over the whole palette) search
// every time.
//
// With dithering every match waits for the one before. A carried error
// is a third of the last match's plain error, so it depends only on the
// entry chosen and the pixel: a run matched from guessed errors agrees
// with the true run from the first pixel where both choose the same entry
// (rematch_until_agreeing). Long runs are therefore matched as eight
// stretches side by side, the later seven from no errors, and put right
// up to where they agree (on textures a pixel or two).
//
// Threads: the table is shared (every cell only ever holds the one exact
// answer, written and read atomically); each thread searches with its own
// lane, 0 for the thread that made the matcher, 1 for one helper.
class WeightedMatcher {
public:
    static constexpr int kLanes = 2;
    // At most this many 4 KiB pages of answers (32 MiB) are written:
    // enough for a folder of textures like photographs of ground, whose
    // several hues each open pages of their own, and even for one whose
    // every pixel is a different colour (about 5800 pages). Such a folder
    // has needed a larger histogram before (32 MiB), so its answers do not
    // raise what the run uses at most.
    static constexpr int kMaxAnswerPages = 8192;

    // max_answer_pages (at most kMaxAnswerPages) is for tests, to reach
    // the answers that are not kept with small pictures.
    explicit WeightedMatcher(const Palette& palette, int max_answer_pages = kMaxAnswerPages);
    ~WeightedMatcher();
    WeightedMatcher(const WeightedMatcher&) = delete;
    WeightedMatcher& operator=(const WeightedMatcher&) = delete;

    // The nearest entry to the colour at bgr (blue, green, red bytes),
    // with the carried errors taken off the target when dithering is on;
    // then, with dithering on, the errors are carried on (carry_errors).
    std::uint8_t match(DitherState& dither, const std::uint8_t* bgr, int lane = 0);
    // One match per pixel of a 3-byte-per-pixel image, in buffer order,
    // into indices (one byte per pixel).
    void quantise(DitherState& dither, const SourceImage& image, std::span<std::uint8_t> indices);
    std::vector<std::uint8_t> quantise(DitherState& dither, const SourceImage& image);

    // Matching a run of pixels from given carried errors (dither.enabled
    // says whether they are taken off and carried on), with the lane of
    // the calling thread; dither's errors end as the run leaves them.
    void match_pixels(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out,
                      int lane);

    // Speculation. A carried error is a third of the last match's plain
    // error: it depends only on the entry chosen and the pixel, not on the
    // errors before. So once a run of pixels matched from guessed errors
    // chooses the same entry at some pixel as the run from the true errors
    // would, every later answer and error is the same too.
    //
    // out holds the answers of the run matched from other errors (and
    // guessed_end the errors that run ended with). Re-matches from the
    // errors in dither until an answer agrees, rewriting out up to there;
    // dither's errors end as the true run leaves them. Returns the number
    // of pixels re-matched.
    size_t rematch_until_agreeing(DitherState& dither, const DitherState& guessed_end, const std::uint8_t* bgr,
                                  size_t count, std::uint8_t* out, int lane);

    const Palette& palette() const { return palette_; }

#ifdef QUORL_COUNT_ANSWERS
    // How the answer table served texture matches (a benchmark build
    // only: the product counts nothing). Summed over the lanes.
    struct Counts {
        std::uint64_t lookups = 0;   // targets inside the table's range
        std::uint64_t kept = 0;      // found kept in the table
        std::uint64_t blocks = 0;    // cubes of answers found and kept
        std::uint64_t cached = 0;    // asked of the cache (page refused)
        std::uint64_t outside = 0;   // outside the range: plain scans
    };
    Counts counts() const;
#endif

private:
    struct AnswerTable;
    AnswerTable& answer_table();
    // The answer for a target inside the table's range whose cell is
    // still empty: searched for, and kept when its page may be written.
    std::uint8_t fill(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t cell, int lane);
    struct Chain;
    // Where a chain looks its answers up, held apart from the table so
    // that the two pointers stay in registers.
    struct Answers {
        const std::uint16_t* slot;
        const std::uint8_t* pages;
    };
    template <bool Dithered>
    void step(Chain& chain, size_t i, const Answers& answers, int lane);
    template <bool Dithered>
    void run(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out, int lane);
    void run_interleaved(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out, int lane);
    static constexpr int kInterleavedChains = 8;

    Palette palette_;
    std::unique_ptr<WeightedSearch> lanes_[kLanes];
    // The answer table, made on the first texture.
    std::atomic<AnswerTable*> answers_{nullptr};
    std::atomic<int> pages_written_{0};
    int max_answer_pages_;
    // The channels of entry k - 1 at k (0 unused), plus 255, for the
    // carried errors: the answer table holds entry + 1.
    std::uint32_t red_after_[256] = {}, green_after_[256] = {}, blue_after_[256] = {};
#ifdef QUORL_COUNT_ANSWERS
    Counts counts_[kLanes];
#endif
};

// The Euclidean matcher of one palette. Not for sharing between threads:
// its candidate lists are made as they are needed.
class EuclidMatcher {
public:
    explicit EuclidMatcher(const Palette& palette);
    // Same result as scan_euclid.
    std::uint8_t match(float red, float green, float blue);

private:
    Palette palette_;
    CandidateGrid<EuclidGridMetric> grid_;
};

}  // namespace quorl
