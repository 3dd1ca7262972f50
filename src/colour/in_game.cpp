/*
 * Measures how far each pixel, drawn through the 32 rows of the luminance table, lies from its
 * source colour faded by the same rows. A texture is first cut down to sorted runs of one colour,
 * one entry and a count; add_runs hands these to add_rows, which adds to the row sums, the
 * buckets, the lost count and the pixel count. A long list is shared with a partner tally and
 * merged. figures only reads these totals.
 */
#include "colour/in_game.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <string>

#include "colour/summary.hpp"

namespace quorl::colour {
namespace {

// Every faded channel is a whole number of 96ths: sixteenths in the fog
// rows, 24ths in the darker fog rows, 32nds in the black rows.
constexpr int kSteps = 96;
constexpr int kStepValues = 255 * kSteps + 1;

// The sRGB curve at each 96th of a channel step, so that add_rows looks it up instead of working
// it out three times a row.
struct FadedLinear {
    std::vector<double> values;
    FadedLinear() : values(kStepValues) {
        for (int k = 0; k < kStepValues; ++k) values[static_cast<size_t>(k)] = srgb_linear_of(k / double(kSteps));
    }
};

// The channel c faded as the row fades it, in 96ths.
int faded_steps(int c, int fog_c, int row, bool fog) {
    // Channel 200 at row 8: 3 * 200 * 24 = 14400, and 14400 / 96 = 150, the same as 200 * 24 / 32.
    if (!fog) return 3 * c * (32 - row);
    // The two weights add up to 16, so the result stays within 6 * 16 * 255 = 24480, the table's
    // last index.
    if (row < 16) return 6 * ((16 - row) * fog_c + row * c);
    return 4 * c * (40 - row);
}

// Fewer colours than this are measured on one thread.
constexpr size_t kSecondThreadFrom = 1024;

constexpr int kBucketsPerUnit = 256;
// The one more is the last bucket, which takes every difference from 128 up.
constexpr size_t kBuckets = 128 * kBucketsPerUnit + 1;

size_t bucket_of(double d) { return std::min(kBuckets - 1, static_cast<size_t>(d * kBucketsPerUnit)); }

}  // namespace

// The same fades as faded_steps, in real values; add_rows uses faded_steps, so a change to either
// must be made in both.
FadedColour faded(Rgb s, int row, const std::optional<Rgb>& fog) {
    if (!fog) {
        const int n = 32 - row;
        return {s.red * n / 32.0, s.green * n / 32.0, s.blue * n / 32.0};
    }
    if (row < 16) {
        const Rgb f = *fog;
        return {((16 - row) * f.red + row * s.red) / 16.0, ((16 - row) * f.green + row * s.green) / 16.0,
                ((16 - row) * f.blue + row * s.blue) / 16.0};
    }
    const int n = 40 - row;
    return {s.red * n / 24.0, s.green * n / 24.0, s.blue * n / 24.0};
}

// The span must hold at least 32 * 256 = 8192 bytes; they are copied, so it need not outlive the
// call.
InGameTally::InGameTally(const Palette& palette, std::span<const std::uint8_t> luminance, std::optional<Rgb> fog)
    : entries_(palette_lab(palette)),
      luminance_(luminance.begin(), luminance.begin() + kLightRows * 256),
      fog_(fog),
      buckets_(kBuckets, 0) {}

void InGameTally::add_rows(Rgb s, std::uint8_t entry, std::uint64_t count) {
    // Built on the first call and shared by all tallies; the language lets one thread build it
    // while others wait, so both halves of add_runs may get here at once.
    static const FadedLinear linear;
    const Rgb f = fog_.value_or(Rgb{});
    const bool fog = fog_.has_value();
    const double weight = static_cast<double>(count);
    for (int r = 0; r < kLightRows; ++r) {
        const Lab ideal = linear_to_lab(linear.values[static_cast<size_t>(faded_steps(s.red, f.red, r, fog))],
                                        linear.values[static_cast<size_t>(faded_steps(s.green, f.green, r, fog))],
                                        linear.values[static_cast<size_t>(faded_steps(s.blue, f.blue, r, fog))],
                                        Maths::kSystem);
        const double d = delta_e(ideal, entries_[shown(r, entry)], Maths::kSystem);
        sums_[static_cast<size_t>(r)] += d * weight;
        buckets_[bucket_of(d)] += count;
        if (d > kLostDifference) lost_ += count;
    }
    // Once a run, not once a row: figures multiplies by the rows itself.
    pixels_ += count;
}

void InGameTally::add(Rgb source, std::uint8_t entry, std::uint64_t count) {
    if (count > 0) add_rows(source, entry, count);
}

void InGameTally::add_texture(const SourceImage& source, std::span<const std::uint8_t> indices) {
    if (indices.size() >= kMergeFrom) add_texture_merged(source, indices, kMergeShift);
    else add_texture_exact(source, indices);
}

void InGameTally::add_texture_exact(const SourceImage& source, std::span<const std::uint8_t> indices) {
    // Textures repeat their colours: each (colour, entry) pair once, with
    // its count.
    keys_.resize(indices.size());
    const std::uint8_t* pixel = source.pixels.data();
    for (size_t i = 0; i < indices.size(); ++i, pixel += 3)
        keys_[i] = (std::uint64_t{pixel[2]} << 24) | (std::uint64_t{pixel[1]} << 16) |
                   (std::uint64_t{pixel[0]} << 8) | indices[i];
    std::sort(keys_.begin(), keys_.end());
    runs_.clear();
    for (size_t i = 0; i < keys_.size();) {
        size_t j = i + 1;
        while (j < keys_.size() && keys_[j] == keys_[i]) ++j;
        const std::uint64_t k = keys_[i];
        runs_.push_back({Rgb{static_cast<std::uint8_t>(k >> 24), static_cast<std::uint8_t>(k >> 16),
                             static_cast<std::uint8_t>(k >> 8)},
                         static_cast<std::uint8_t>(k), j - i});
        i = j;
    }
    add_runs();
}

void InGameTally::add_texture_merged(const SourceImage& source, std::span<const std::uint8_t> indices, int shift) {
    // By merged colour and entry, then the exact colour.
    keys_.resize(indices.size());
    const std::uint8_t* pixel = source.pixels.data();
    for (size_t i = 0; i < indices.size(); ++i, pixel += 3) {
        const std::uint64_t r = pixel[2], g = pixel[1], b = pixel[0];
        const std::uint64_t merged = ((r >> shift) << 16) | ((g >> shift) << 8) | (b >> shift);
        // The top part, merged colour then entry, groups the pixels, so colours stored as
        // different entries are not mixed; the exact colour in the low 24 bits is kept for the
        // mean.
        keys_[i] = (((merged << 8) | indices[i]) << 24) | (r << 16) | (g << 8) | b;
    }
    std::sort(keys_.begin(), keys_.end());
    runs_.clear();
    for (size_t i = 0; i < keys_.size();) {
        std::uint64_t red = 0, green = 0, blue = 0;
        size_t j = i;
        for (; j < keys_.size() && (keys_[j] >> 24) == (keys_[i] >> 24); ++j)
            red += (keys_[j] >> 16) & 0xff, green += (keys_[j] >> 8) & 0xff, blue += keys_[j] & 0xff;
        const std::uint64_t n = j - i;
        // Rounds halves up in whole numbers: a sum of 10 over 4 pixels is (20 + 4) / 8 = 3.
        const auto mean = [n](std::uint64_t sum) { return static_cast<std::uint8_t>((2 * sum + n) / (2 * n)); };
        runs_.push_back({Rgb{mean(red), mean(green), mean(blue)}, static_cast<std::uint8_t>(keys_[i] >> 24), n});
        i = j;
    }
    add_runs();
}

void InGameTally::add_runs() {
    const auto add = [this](InGameTally& into, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) into.add_rows(runs_[i].colour, runs_[i].entry, runs_[i].count);
    };
    if (runs_.size() < kSecondThreadFrom) {
        add(*this, 0, runs_.size());
        return;
    }
    // The second half on a second thread, into a tally of its own.
    const size_t half = runs_.size() / 2;
    if (!partner_) partner_.reset(new InGameTally(*this, Empty{}));
    // The partner is kept from one call to the next, so its last totals must go or they would be
    // merged twice.
    partner_->clear();
    auto second = std::async(std::launch::async, [&] { add(*partner_, half, runs_.size()); });
    add(*this, 0, half);
    // Waits for the thread, and passes on an exception from it, before merge reads the partner.
    second.get();
    merge(*partner_);
}

InGameTally::InGameTally(const InGameTally& like, Empty)
    : entries_(like.entries_), luminance_(like.luminance_), fog_(like.fog_), buckets_(kBuckets, 0) {}

// Adding works because the sums are weighted totals, not means; both tallies must have the same
// palette, table and fog, which is not checked.
void InGameTally::merge(const InGameTally& other) {
    pixels_ += other.pixels_;
    lost_ += other.lost_;
    for (size_t r = 0; r < sums_.size(); ++r) sums_[r] += other.sums_[r];
    for (size_t b = 0; b < kBuckets; ++b) buckets_[b] += other.buckets_[b];
}

void InGameTally::clear() {
    pixels_ = 0;
    lost_ = 0;
    sums_.fill(0);
    std::fill(buckets_.begin(), buckets_.end(), 0);
}

std::optional<InGameFigures> InGameTally::figures() const {
    if (pixels_ == 0) return std::nullopt;
    InGameFigures out;
    out.pixels = pixels_;
    double total = 0;
    for (int r = 0; r < kLightRows; ++r) {
        const double mean = sums_[static_cast<size_t>(r)] / static_cast<double>(pixels_);
        out.rows[static_cast<size_t>(r)] = mean;
        total += mean;
        if (mean > out.rows[static_cast<size_t>(out.worst_row)]) out.worst_row = r;
    }
    out.mean = total / kLightRows;
    const std::uint64_t pairs = pixels_ * kLightRows;
    out.share_lost = static_cast<double>(lost_) / static_cast<double>(pairs);
    // Nearest rank, ceil(0.99 n), found by bucket; the bucket's middle.
    std::uint64_t rank = (pairs * 99 + 99) / 100;
    // The buckets add up to pairs and rank is at most pairs, so the loop ends within them. One
    // pixel gives 32 pairs and rank (3168 + 99) / 100 = 32, the highest.
    size_t bucket = 0;
    while (rank > buckets_[bucket]) rank -= buckets_[bucket++];
    out.percentile_99 = (static_cast<double>(bucket) + 0.5) / kBucketsPerUnit;
    return out;
}

}  // namespace quorl::colour
