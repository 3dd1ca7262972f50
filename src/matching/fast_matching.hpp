// The texture matcher: exact fast paths of the weighted match, the same
// result as the straightforward 255-entry scan for every input, ties and
// carried errors included.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/source_image.hpp"
#include "matching/matching.hpp"
#include "matching/weighted_search.hpp"

namespace quorl {

// The weighted matcher of one palette. A match depends only on the target
// (the colour minus the carried error), so answers can be kept and reused
// exactly, with and without dithering; the errors are still carried on
// from every match.
//
// Answers are kept in a table with one byte for every target a run can
// produce (entry + 1; 0 = not asked yet), 16 × 16 × 16 targets to a 4 KiB
// page (answer_cells). A page is given memory when its first answer is
// kept: the pages written lie side by side in the order they were first
// asked for, every other page reads from one page of zeros, so only the
// pages of the colours that are asked for are ever touched, and touched
// whole. No more than kMaxAnswerPages of them are written; answers in
// further pages (a picture of noise, say) go through the searching
// thread's cache instead. A target not yet answered has its whole block
// answered at once (weighted_search.hpp).
//
// With dithering every match waits for the one before. Long runs are
// therefore matched as eight runs side by side (match_side_by_side in
// matching.hpp); on textures the guesses agree after a pixel or two.
//
// Threads: the table is shared (every cell only ever holds the one exact
// answer, written and read atomically); each thread searches as its own
// worker, 0 for the thread that made the matcher, 1 for one helper.
class WeightedMatcher {
public:
    static constexpr int kWorkers = 2;
    // At most this many 4 KiB pages of answers (32 MiB) are written:
    // enough for a folder of textures like photographs of ground, whose
    // several hues each open pages of their own, and even for one whose
    // every pixel is a different colour (about 5800 pages). Such a folder
    // needs a larger histogram (32 MiB), so its answers do not raise what
    // the run uses at most.
    static constexpr int kMaxAnswerPages = 8192;

    // max_answer_pages (at most kMaxAnswerPages) is for tests, to reach
    // the answers that are not kept with small pictures.
    explicit WeightedMatcher(const Palette& palette, int max_answer_pages = kMaxAnswerPages);
    ~WeightedMatcher();
    WeightedMatcher(const WeightedMatcher&) = delete;
    WeightedMatcher& operator=(const WeightedMatcher&) = delete;

    // One match per pixel of a 3-byte-per-pixel image, in buffer order,
    // into indices (one byte per pixel).
    void quantise(DitherState& dither, const SourceImage& image, std::span<std::uint8_t> indices);
    std::vector<std::uint8_t> quantise(DitherState& dither, const SourceImage& image);

    // Matching a run of pixels (blue, green, red bytes) from given carried
    // errors (dither.enabled says whether they are taken off and carried
    // on), as the calling thread's worker; dither's errors end as the run
    // leaves them.
    void match_pixels(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out,
                      int worker);

    // rematch_until_agreeing (matching.hpp) over a run of pixels: out
    // holds their answers matched from other errors, guessed_end the
    // errors that run ended with.
    size_t rematch_until_agreeing(DitherState& dither, const DitherState& guessed_end, const std::uint8_t* bgr,
                                  size_t count, std::uint8_t* out, int worker);

    const Palette& palette() const { return palette_; }

#ifdef QUORL_COUNT_ANSWERS
    // How the answer table served texture matches (a benchmark build
    // only: the product counts nothing). Summed over the workers.
    struct Counts {
        std::uint64_t lookups = 0;   // targets inside the table's range
        std::uint64_t kept = 0;      // found kept in the table
        std::uint64_t blocks = 0;    // blocks of answers found and kept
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
    std::uint8_t fill(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t cell, int worker);
    struct Chain;
    // Where a chain looks its answers up, held apart from the table so
    // that the two pointers stay in registers.
    struct Answers {
        const std::uint16_t* slot;
        const std::uint8_t* pages;
    };
    Answers answers_for(int worker);
    template <bool Dithered>
    std::uint8_t step(Chain& chain, const std::uint8_t* bgr, const Answers& answers, int worker);
    template <bool Dithered>
    void run(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out, int worker);
    void run_interleaved(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out, int worker);
    static constexpr int kInterleavedChains = 8;

    Palette palette_;
    std::unique_ptr<WeightedSearch> searches_[kWorkers];
    // The answer table, made on the first texture.
    std::atomic<AnswerTable*> answers_{nullptr};
    std::atomic<int> pages_written_{0};
    int max_answer_pages_;
    // The channels of entry k - 1 at k (0 unused), plus 255, for the
    // carried errors: the answer table holds entry + 1.
    std::uint32_t red_after_[256] = {}, green_after_[256] = {}, blue_after_[256] = {};
#ifdef QUORL_COUNT_ANSWERS
    Counts counts_[kWorkers];
#endif
};

}  // namespace quorl
