/*
 * Measures how far a palette texture drifts from its source once the luminance table has faded it,
 * and draws the result. A tally takes runs of (source colour, entry, count); for each light row it
 * fades the source colour, looks up the entry shown there and adds their CIEDE2000 difference to a
 * sum per row, a histogram and a count of lost pairs. Long lists of runs are split over two
 * threads, the second filling a partner tally that is merged back before the call returns.
 * figures() reduces those totals to the numbers the bar chart draws.
 */
#include "view/in_game.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>
#include <string>

#include "view/quality.hpp"
#include "view/render.hpp"

namespace quorl::view {
namespace {

// Every faded channel is a whole number of 96ths: sixteenths in the fog
// rows, 24ths in the darker fog rows, 32nds in the black rows.
constexpr int kSteps = 96;
constexpr int kStepValues = 255 * kSteps + 1;

// The linear light of each step, worked out once: add_rows needs three values per row, and since
// fading lands on whole steps a lookup is as exact as converting directly.
struct FadedLinear {
    std::vector<double> values;
    FadedLinear() : values(kStepValues) {
        for (int k = 0; k < kStepValues; ++k) values[static_cast<size_t>(k)] = srgb_linear_of(k / double(kSteps));
    }
};

// The channel c faded as the row fades it, in 96ths.
int faded_steps(int c, int fog_c, int row, bool fog) {
    // The factors bring each case to 96ths (3 * 32, 6 * 16, 4 * 24). Channel 100 under fog 200 at
    // row 4 gives 6 * (12 * 200 + 4 * 100) = 16800, which is 175. The cases must agree with
    // faded(), which gives the same values as fractions.
    if (!fog) return 3 * c * (32 - row);
    if (row < 16) return 6 * ((16 - row) * fog_c + row * c);
    return 4 * c * (40 - row);
}

// Fewer colours than this are measured on one thread.
constexpr size_t kSecondThreadFrom = 1024;

// Buckets are 1/256 wide, so a difference of 2.5 falls into bucket 640; the extra last one takes
// 128 and everything above.
constexpr int kBucketsPerUnit = 256;
constexpr size_t kBuckets = 128 * kBucketsPerUnit + 1;

size_t bucket_of(double d) { return std::min(kBuckets - 1, static_cast<size_t>(d * kBucketsPerUnit)); }

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kPow25To7 = 6103515625.0;

double seventh(double x) {
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

// Hue in degrees, with atan2's negative half turned up: b = -1, a = 0 gives -90 and becomes 270. A
// colour without chroma gets hue 0, which delta_e relies on.
double hue_of(double b, double a) {
    if (a == 0 && b == 0) return 0;
    const double h = std::atan2(b, a) / kDegree;
    return h < 0 ? h + 360.0 : h;
}

// CIEDE2000 as the viewer's ciede2000 works it out, to within rounding:
// the four cosines of the hue weighting from one sine and cosine of the
// mean hue, and the blue hues' rotation left out where it is below
// 1e-14 degrees. The light levels ask for 32 differences a pixel.
double delta_e(const Lab& first, const Lab& second) {
    const double mean_chroma = (std::sqrt(first.a * first.a + first.b * first.b) +
                                std::sqrt(second.a * second.a + second.b * second.b)) / 2.0;
    // Stretches the a axis near grey: g approaches 0.5 at low chroma and 0 at high. Both colours
    // take the same g, from their mean chroma before the stretch.
    const double m7 = seventh(mean_chroma);
    const double g = 0.5 * (1.0 - std::sqrt(m7 / (m7 + kPow25To7)));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double c1 = std::sqrt(a1 * a1 + first.b * first.b), c2 = std::sqrt(a2 * a2 + second.b * second.b);
    const double h1 = hue_of(first.b, a1), h2 = hue_of(second.b, a2);
    const double delta_l = second.lightness - first.lightness;
    const double delta_c = c2 - c1;
    double delta_h = 0;
    // Stays the plain sum when either colour is grey: that one has hue 0, so the sum is the
    // other's hue.
    double mean_h = h1 + h2;
    if (c1 * c2 != 0) {
        delta_h = h2 - h1;
        if (delta_h > 180.0) delta_h -= 360.0;
        else if (delta_h < -180.0) delta_h += 360.0;
        // The mean must lie on the shorter arc: 350 and 20 give (370 - 360) / 2 = 5, and 10 and
        // 340 give (350 + 360) / 2 = 355. A plain average would point to the opposite side.
        if (std::fabs(h1 - h2) <= 180.0) mean_h = (h1 + h2) / 2.0;
        else if (h1 + h2 < 360.0) mean_h = (h1 + h2 + 360.0) / 2.0;
        else mean_h = (h1 + h2 - 360.0) / 2.0;
    }
    const double delta_big_h = 2.0 * std::sqrt(c1 * c2) * std::sin(delta_h / 2.0 * kDegree);
    const double mean_l = (first.lightness + second.lightness) / 2.0;
    const double mean_c = (c1 + c2) / 2.0;

    const double c = std::cos(mean_h * kDegree), s = std::sin(mean_h * kDegree);
    const double cos2 = c * c - s * s, sin2 = 2.0 * s * c;
    const double cos3 = cos2 * c - sin2 * s, sin3 = sin2 * c + cos2 * s;
    const double cos4 = cos2 * cos2 - sin2 * sin2, sin4 = 2.0 * sin2 * cos2;
    static const double cos30 = std::cos(30.0 * kDegree), sin30 = std::sin(30.0 * kDegree);
    static const double cos6 = std::cos(6.0 * kDegree), sin6 = std::sin(6.0 * kDegree);
    static const double cos63 = std::cos(63.0 * kDegree), sin63 = std::sin(63.0 * kDegree);
    // The terms are cos(h - 30), cos(2h), cos(3h + 6) and cos(4h - 63) of the mean hue h, expanded
    // by the angle sum formulas.
    const double t = 1.0 - 0.17 * (c * cos30 + s * sin30) + 0.24 * cos2 + 0.32 * (cos3 * cos6 - sin3 * sin6) -
                     0.20 * (cos4 * cos63 + sin4 * sin63);
    const double l50 = (mean_l - 50.0) * (mean_l - 50.0);
    const double s_l = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double s_c = 1.0 + 0.045 * mean_c;
    const double s_h = 1.0 + 0.015 * mean_c * t;
    const double off_blue = (mean_h - 275.0) / 25.0;
    double r_t = 0;
    // Six units of 25 degrees: further than 150 degrees from hue 275 the angle is under 30 *
    // exp(-36), about 7e-15 degrees.
    if (off_blue * off_blue < 36.0) {
        const double rotation_angle = 30.0 * std::exp(-off_blue * off_blue);
        const double mc7 = seventh(mean_c);
        r_t = -std::sin(2.0 * rotation_angle * kDegree) * 2.0 * std::sqrt(mc7 / (mc7 + kPow25To7));
    }
    const double l = delta_l / s_l, cc = delta_c / s_c, h = delta_big_h / s_h;
    return std::sqrt(l * l + cc * cc + h * h + r_t * cc * h);
}

}  // namespace

// The same fade as faded_steps, unrounded and in channel units. Without fog row 0 is full colour;
// with fog row 0 is the fog colour and full colour comes at row 16.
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

// The luminance span must hold at least kLightRows * 256 bytes; they are copied, so the caller's
// buffer may go away afterwards.
InGameTally::InGameTally(const Palette& palette, std::span<const std::uint8_t> luminance, std::optional<Rgb> fog)
    : entries_(palette_lab(palette)),
      luminance_(luminance.begin(), luminance.begin() + kLightRows * 256),
      fog_(fog),
      buckets_(kBuckets, 0) {}

// A pixel counts once in pixels_ but once per light row in buckets_, and in lost_ for each row
// that exceeds the limit. figures() depends on that ratio when it divides.
void InGameTally::add_rows(Rgb s, std::uint8_t entry, std::uint64_t count) {
    static const FadedLinear linear;
    const Rgb f = fog_.value_or(Rgb{});
    const bool fog = fog_.has_value();
    const double weight = static_cast<double>(count);
    for (int r = 0; r < kLightRows; ++r) {
        const Lab ideal = linear_to_lab(linear.values[static_cast<size_t>(faded_steps(s.red, f.red, r, fog))],
                                        linear.values[static_cast<size_t>(faded_steps(s.green, f.green, r, fog))],
                                        linear.values[static_cast<size_t>(faded_steps(s.blue, f.blue, r, fog))]);
        const double d = delta_e(ideal, entries_[shown(r, entry)]);
        sums_[static_cast<size_t>(r)] += d * weight;
        buckets_[bucket_of(d)] += count;
        if (d > kLostDifference) lost_ += count;
    }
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
    // Source pixels are stored blue, green, red. The key holds red, green, blue and entry, a byte
    // each, so sorting puts equal pairs side by side.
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

// Groups pixels that share an entry and whose channels agree without their low shift bits, and
// measures each group once at its mean colour. With a shift of 2, reds 200 to 203 all become 50.
void InGameTally::add_texture_merged(const SourceImage& source, std::span<const std::uint8_t> indices, int shift) {
    // By merged colour and entry, then the exact colour.
    keys_.resize(indices.size());
    const std::uint8_t* pixel = source.pixels.data();
    for (size_t i = 0; i < indices.size(); ++i, pixel += 3) {
        const std::uint64_t r = pixel[2], g = pixel[1], b = pixel[0];
        const std::uint64_t merged = ((r >> shift) << 16) | ((g >> shift) << 8) | (b >> shift);
        // The exact colour stays in the low 24 bits because the sort loses the pixel's position,
        // and the sums below read it from the key.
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
        // Rounds halves up in whole numbers: a sum of 401 over 2 pixels gives (802 + 2) / 4 = 201.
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
    // Made on first need and kept for later textures. Clearing it first keeps counts that were
    // already merged from being added twice.
    if (!partner_) partner_.reset(new InGameTally(*this, Empty{}));
    partner_->clear();
    auto second = std::async(std::launch::async, [&] { add(*partner_, half, runs_.size()); });
    // Both threads read runs_ but write to different tallies, so they need no lock. get() must
    // come before the merge: it waits for the second half and passes on an exception thrown there.
    add(*this, 0, half);
    second.get();
    merge(*partner_);
}

InGameTally::InGameTally(const InGameTally& like, Empty)
    : entries_(like.entries_), luminance_(like.luminance_), fog_(like.fog_), buckets_(kBuckets, 0) {}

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

// Gives nothing when no pixel was added, which also keeps zero out of the divisions below.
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
    // One pixel makes 32 pairs and a rank of (3168 + 99) / 100 = 32, the largest difference. The
    // loop needs no bound because the buckets together hold all pairs and the rank is at most that
    // number.
    size_t bucket = 0;
    while (rank > buckets_[bucket]) rank -= buckets_[bucket++];
    out.percentile_99 = (static_cast<double>(bucket) + 0.5) / kBucketsPerUnit;
    return out;
}

// indices must give one entry per source pixel, in the source's row order. The tally serves just
// for its table lookup, so it need not have counted anything.
RgbImage render_light_levels(const SourceImage& source, std::span<const std::uint8_t> indices,
                             const Palette& palette, const InGameTally& tally, const std::optional<Rgb>& fog) {
    const std::int32_t side = std::max(source.width, source.height);
    // Rounded up, so that the longer side shrinks to at most kLevelSide.
    const std::int32_t step = side <= kLevelSide ? 1 : (side + kLevelSide - 1) / kLevelSide;
    const std::int32_t w = (source.width + step - 1) / step, h = (source.height + step - 1) / step;
    constexpr std::int32_t kGap = 4;
    RgbImage image = blank(kLevelsShown * (w + kGap) - kGap, 2 * h + kGap);
    fill(image, {0, 0, image.width, image.height}, Rgb{kChartGrey, kChartGrey, kChartGrey});
    for (int level = 0; level < kLevelsShown; ++level) {
        const int row = level * (kLightRows / kLevelsShown);
        const std::int32_t left = level * (w + kGap);
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y * step) * static_cast<size_t>(source.width) +
                                 static_cast<size_t>(x * step);
                const Rgb shown = palette[tally.shown(row, indices[i])];
                std::uint8_t* top = image.at(left + x, y);
                top[0] = shown.red, top[1] = shown.green, top[2] = shown.blue;
                const std::uint8_t* p = source.pixels.data() + 3 * i;
                const FadedColour ideal = faded(Rgb{p[2], p[1], p[0]}, row, fog);
                std::uint8_t* below = image.at(left + x, h + kGap + y);
                below[0] = static_cast<std::uint8_t>(std::lround(ideal.red));
                below[1] = static_cast<std::uint8_t>(std::lround(ideal.green));
                below[2] = static_cast<std::uint8_t>(std::lround(ideal.blue));
            }
        }
    }
    return image;
}

RgbImage render_row_chart(const InGameFigures& figures) {
    constexpr std::int32_t kBar = 8, kSpace = 3, kLeft = 26, kTop = 8, kPlot = 150, kPerUnit = 10;
    // The scale ends at the first multiple of 5 that reaches the worst row: 12.3 gives 15, and
    // anything up to 5 gives 5.
    double top = 5;
    while (top < figures.worst()) top += 5;
    const std::int32_t plot = std::max<std::int32_t>(kPlot, static_cast<std::int32_t>(top) * kPerUnit);
    const double per_unit = plot / top;
    const std::int32_t width = kLeft + kLightRows * (kBar + kSpace) + kSpace;
    const std::int32_t base = kTop + plot;
    RgbImage image = blank(width, base + 6 + kGlyphHeight + 4);
    fill(image, {0, 0, image.width, image.height}, Rgb{kChartGrey, kChartGrey, kChartGrey});
    for (int mark = 0; mark <= static_cast<int>(top); mark += 5) {
        const std::int32_t y = base - static_cast<std::int32_t>(std::lround(mark * per_unit));
        fill(image, {kLeft - 3, y, width - kLeft + 3, 1}, Rgb{70, 70, 70});
        const std::string number = std::to_string(mark);
        draw_number(image, kLeft - 5 - text_width(number), std::max(0, y - kGlyphHeight / 2), number);
    }
    for (int r = 0; r < kLightRows; ++r) {
        const double d = figures.rows[static_cast<size_t>(r)];
        const std::int32_t height = static_cast<std::int32_t>(std::lround(std::min(d, top) * per_unit));
        const std::int32_t x = kLeft + kSpace + r * (kBar + kSpace);
        fill(image, {x, base - height, kBar, height}, heat_colour(d));
        if (r % 4 == 0) {
            const std::string number = std::to_string(r);
            draw_number(image, x + kBar / 2 - text_width(number) / 2, base + 6, number);
        }
    }
    return image;
}

}  // namespace quorl::view
