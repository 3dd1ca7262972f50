#include "matching/fast_matching.hpp"

#include <algorithm>
#ifdef QUORL_COUNT_ANSWERS
#include <cstdio>
#endif
#include <new>

#include "platform/zeroed_memory.hpp"

namespace quorl {
namespace {

using namespace answer_cells;
constexpr std::int32_t kOrigin = WeightedMetric::kOrigin;

// A matching chain keeps each carried error plus the origin: a pixel's
// channel less it is then the target's place from the origin. The error
// is a third of the difference chosen - pixel (-255..255), truncated
// toward zero as carry_errors divides; of[d + 255] for the difference d.
struct ThirdsFromOrigin {
    std::int16_t of[511];
    constexpr ThirdsFromOrigin() : of() {
        for (int d = -255; d <= 255; ++d) of[d + 255] = static_cast<std::int16_t>(d / 3 + kOrigin);
    }
};
constexpr ThirdsFromOrigin kThirds;

inline std::uint8_t load_answer(const std::uint8_t* answers, std::uint32_t cell) {
    return std::atomic_ref<const std::uint8_t>(answers[cell]).load(std::memory_order_relaxed);
}

}  // namespace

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
    static_assert(kWorkers == 2, "one helper thread at most");
    if (answers_.compare_exchange_strong(table, made, std::memory_order_acq_rel)) return *made;
    delete made;
    return *table;
}

WeightedMatcher::Answers WeightedMatcher::answers_for(int worker) {
    const AnswerTable& table = answer_table();
    if (!searches_[worker]) searches_[worker] = std::make_unique<WeightedSearch>(palette_);
    return Answers{table.slot(), table.pages.data()};
}

std::uint8_t WeightedMatcher::fill(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t cell,
                                   int worker) {
    WeightedSearch& search = *searches_[worker];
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
        ++counts_[worker].cached;
#endif
        return search.nearest_cached(r, g, b);
    }
#ifdef QUORL_COUNT_ANSWERS
    ++counts_[worker].blocks;
#endif
    return search.answer_block(r, g, b, table.pages.data() + (size_t{kept} << kPageBits));
}

// What a chain of matches carries: its errors plus the origin.
struct WeightedMatcher::Chain {
    std::int32_t red = kOrigin, green = kOrigin, blue = kOrigin;

    static Chain of(const DitherState& dither) {
        return Chain{dither.error_red + kOrigin, dither.error_green + kOrigin, dither.error_blue + kOrigin};
    }
    void carried(DitherState& dither) const {
        dither.error_red = red - kOrigin;
        dither.error_green = green - kOrigin;
        dither.error_blue = blue - kOrigin;
    }
};

// Matches the pixel at bgr in the chain and returns its answer. Without
// dithering the errors stay what they are (none).
template <bool Dithered>
inline std::uint8_t WeightedMatcher::step(Chain& chain, const std::uint8_t* bgr, const Answers& answers, int worker) {
    const std::int32_t blue = bgr[0], green = bgr[1], red = bgr[2];
    const auto r = static_cast<std::uint32_t>(red - chain.red);
    const auto g = static_cast<std::uint32_t>(green - chain.green);
    const auto b = static_cast<std::uint32_t>(blue - chain.blue);
    // The answer plus one. One test for all three channels: a target
    // below the origin wraps to a huge unsigned value.
    std::uint32_t kept;
    if (((r | g | b) & ~(kGridSpan - 1u)) == 0) {
        const std::uint32_t at = cell(r, g, b);
        const std::uint32_t page =
            std::atomic_ref<const std::uint16_t>(answers.slot[at >> kPageBits]).load(std::memory_order_relaxed);
        kept = load_answer(answers.pages, (page << kPageBits) | (at & kInPage));
#ifdef QUORL_COUNT_ANSWERS
        ++counts_[worker].lookups;
        if (kept != 0) ++counts_[worker].kept;
#endif
        if (kept == 0) kept = fill(r, g, b, at, worker) + 1u;
    } else {
#ifdef QUORL_COUNT_ANSWERS
        ++counts_[worker].outside;
#endif
        kept = scan_weighted(palette_, static_cast<std::int32_t>(r) + kOrigin, static_cast<std::int32_t>(g) + kOrigin,
                             static_cast<std::int32_t>(b) + kOrigin) + 1u;
    }
    if constexpr (Dithered) {
        // Unsigned throughout: the differences are 0..510 from the first
        // third, and need no widening as an index.
        chain.red = kThirds.of[red_after_[kept] - static_cast<std::uint32_t>(red)];
        chain.green = kThirds.of[green_after_[kept] - static_cast<std::uint32_t>(green)];
        chain.blue = kThirds.of[blue_after_[kept] - static_cast<std::uint32_t>(blue)];
    }
    return static_cast<std::uint8_t>(kept - 1);
}

template <bool Dithered>
void WeightedMatcher::run(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out,
                          int worker) {
    const Answers answers = answers_for(worker);
    // Without dithering no error is taken off, whatever dither holds.
    Chain chain = Dithered ? Chain::of(dither) : Chain{};
    for (size_t i = 0; i < count; ++i) out[i] = step<Dithered>(chain, bgr + 3 * i, answers, worker);
    if constexpr (Dithered) chain.carried(dither);
}

void WeightedMatcher::run_interleaved(DitherState& dither, const std::uint8_t* bgr, size_t count,
                                      std::uint8_t* out, int worker) {
    const Answers answers = answers_for(worker);
    Chain truth = Chain::of(dither);
    match_side_by_side<kInterleavedChains>(truth, Chain{}, count, out, [&](Chain& chain, size_t at) {
        return step<true>(chain, bgr + 3 * at, answers, worker);
    });
    truth.carried(dither);
}

void WeightedMatcher::match_pixels(DitherState& dither, const std::uint8_t* bgr, size_t count, std::uint8_t* out,
                                   int worker) {
    if (count == 0) return;
    // Each dithered match waits for the one before: several stretches
    // matched side by side keep the processor busy meanwhile.
    constexpr size_t kInterleaveFrom = 1024;
    if (dither.enabled != 0 && count >= kInterleaveFrom) run_interleaved(dither, bgr, count, out, worker);
    else if (dither.enabled != 0) run<true>(dither, bgr, count, out, worker);
    else run<false>(dither, bgr, count, out, worker);
}

size_t WeightedMatcher::rematch_until_agreeing(DitherState& dither, const DitherState& guessed_end,
                                               const std::uint8_t* bgr, size_t count, std::uint8_t* out,
                                               int worker) {
    if (dither.enabled == 0) return 0;
    const Answers answers = answers_for(worker);
    Chain truth = Chain::of(dither);
    auto match = [&](Chain& chain, size_t at) { return step<true>(chain, bgr + 3 * at, answers, worker); };
    const size_t redone = rematch_chain_until_agreeing(truth, Chain::of(guessed_end), 0, count, out, match);
    truth.carried(dither);
    return redone;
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

}  // namespace quorl
