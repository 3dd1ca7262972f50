/*
 * Draws the preview's pictures into plain RGB buffers: the palette chart, sources and converted
 * textures, and the grid of used entries. Each renderer starts from blank and either paints
 * rectangles with fill or writes pixels one by one; source pixels come in as blue, green, red and
 * leave as red, green, blue. Transparent pixels are laid over a checkerboard that depends only on
 * the position, so a source and its .map show the same one behind them. zoom_for and shown_side
 * settle the size a picture is shown at, and area_scaled makes a smaller copy by averaging.
 */
#include "view/render.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quorl::view {
namespace {

// Chart geometry: 24-pixel swatches 4 pixels apart; the left margin holds
// three digits of legend, the top margin one line.
constexpr std::int32_t kSwatch = 24;
// kSwatch plus the gap of 4, so it has to change along with either. The frame in render_palette is
// also fitted to that gap.
constexpr std::int32_t kPitch = 28;
// Three digits take 22 pixels and end 6 short of the swatches, which leaves 8 free at the left
// edge.
constexpr std::int32_t kLeft = 36;
constexpr std::int32_t kTop = 20;
constexpr std::int32_t kMargin = 8;

// Digits 0..9 in a 3 × 5 font, one row of three bits per byte (bit 2 the
// left column), drawn two pixels to a font pixel.
constexpr std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr std::int32_t kFontScale = 2;
constexpr std::int32_t kGlyphAdvance = 4 * kFontScale;  // three columns and a blank one
static_assert(kGlyphHeight == 5 * kFontScale, "the font is five rows high");

// Does not clip, so the caller must keep r inside the image. A width or height of 0 paints
// nothing.
void fill(RgbImage& image, Rect r, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
        for (std::int32_t x = r.x; x < r.x + r.width; ++x) {
            std::uint8_t* p = image.at(x, y);
            p[0] = red, p[1] = green, p[2] = blue;
        }
    }
}

}  // namespace

// Every pixel starts black. The sides are widened to size_t before they are multiplied, so that a
// large picture does not overflow 32 bits.
RgbImage blank(std::int32_t width, std::int32_t height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    return image;
}

void fill(RgbImage& image, Rect r, Rgb colour) { fill(image, r, colour.red, colour.green, colour.blue); }

// Leaves out the blank column after the last digit: "12" takes 2 * 8 - 2 = 14 pixels. digits must
// not be empty.
std::int32_t text_width(const std::string& digits) {
    return static_cast<std::int32_t>(digits.size()) * kGlyphAdvance - kFontScale;
}

// x and y are the top left corner of the first digit. Each character indexes the font table
// directly, so only '0' to '9' may be passed.
void draw_number(RgbImage& image, std::int32_t x, std::int32_t y, const std::string& digits) {
    for (const char d : digits) {
        // 4 >> column picks bits 2, 1 and 0 from left to right: the row value 6 lights the left
        // and middle columns.
        for (std::int32_t row = 0; row < 5; ++row)
            for (std::int32_t column = 0; column < 3; ++column)
                if (kDigits[d - '0'][row] & (4 >> column))
                    fill(image, {x + column * kFontScale, y + row * kFontScale, kFontScale, kFontScale},
                         kLegendGrey, kLegendGrey, kLegendGrey);
        x += kGlyphAdvance;
    }
}

// Sixteen entries to a row: entry 17 is in column 1 of row 1, at x 64 and y 48.
Rect swatch_rect(int entry) {
    return {kLeft + (entry % 16) * kPitch, kTop + (entry / 16) * kPitch, kSwatch, kSwatch};
}

Rgb cross_colour(const Rgb& swatch) {
    // Rec. 601 luma: light swatches get black, dark ones white.
    const int luma = 299 * swatch.red + 587 * swatch.green + 114 * swatch.blue;
    // The weights add up to 1000, so luma is a thousand times the brightness and stays in whole
    // numbers: a grey of 128 gets a black cross, one of 127 a white one.
    return luma >= 128 * 1000 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

// Entries in crossed must lie in 0 to 255, as they index the palette. Crosses are painted after
// the swatches, which would otherwise cover them.
RgbImage render_palette(const Palette& palette, std::span<const int> crossed) {
    // Fifteen steps and one last swatch make 444 pixels, so with its margins the chart is 488 ×
    // 472.
    const std::int32_t side = 15 * kPitch + kSwatch;
    RgbImage image = blank(kLeft + side + kMargin, kTop + side + kMargin);
    fill(image, {0, 0, image.width, image.height}, kChartGrey, kChartGrey, kChartGrey);

    // The terrain entries 96..223 fill rows 6 to 13: a frame two pixels
    // wide in the middle of the gap round them.
    const Rect first = swatch_rect(kTerrainFirst), last = swatch_rect(kTerrainEnd - 1);
    // Starting 3 pixels out and 2 wide, the frame leaves one pixel of the gap free on each side.
    // With these sizes it begins at 33, 185 and measures 450 × 226.
    const Rect outer{first.x - 3, first.y - 3, last.x + kSwatch + 3 - (first.x - 3),
                     last.y + kSwatch + 3 - (first.y - 3)};
    fill(image, {outer.x, outer.y, outer.width, 2}, kFrameGrey, kFrameGrey, kFrameGrey);
    fill(image, {outer.x, outer.y + outer.height - 2, outer.width, 2}, kFrameGrey, kFrameGrey, kFrameGrey);
    fill(image, {outer.x, outer.y, 2, outer.height}, kFrameGrey, kFrameGrey, kFrameGrey);
    fill(image, {outer.x + outer.width - 2, outer.y, 2, outer.height}, kFrameGrey, kFrameGrey, kFrameGrey);

    for (int e = 0; e < kPaletteEntries; ++e) {
        const Rgb c = palette[static_cast<size_t>(e)];
        fill(image, swatch_rect(e), c.red, c.green, c.blue);
    }
    for (const int e : crossed) {
        const Rect r = swatch_rect(e);
        const Rgb mark = cross_colour(palette[static_cast<size_t>(e)]);
        // One pixel of each diagonal per row of the swatch, the second mirrored from the right
        // edge.
        for (std::int32_t i = 0; i < kSwatch; ++i) {
            fill(image, {r.x + i, r.y + i, 1, 1}, mark);
            fill(image, {r.x + kSwatch - 1 - i, r.y + i, 1, 1}, mark);
        }
    }
    for (int i = 0; i < 16; ++i) {
        const std::string column = std::to_string(i);
        const Rect top = swatch_rect(i);
        draw_number(image, top.x + (kSwatch - text_width(column)) / 2, (kTop - kGlyphHeight) / 2, column);
        // The label is the first entry of the row, so a swatch's entry is its row label plus its
        // column label.
        const std::string row = std::to_string(i * 16);
        const Rect left = swatch_rect(i * 16);
        draw_number(image, kLeft - 6 - text_width(row), left.y + (kSwatch - kGlyphHeight) / 2, row);
    }
    return image;
}

// Squares of 8 pixels, white where the two square numbers add up to an even number. heat_steps
// tests for 255 and heat_palette repeats both greys, so a change here must be made there too.
std::uint8_t checker_grey(std::int32_t x, std::int32_t y) {
    return ((x / 8 + y / 8) % 2 == 0) ? 255 : 204;
}

// Any bytes_per_pixel but 3 is read as four bytes with alpha last. The buffer must hold that many
// bytes for each pixel, with no padding between rows.
RgbImage render_source(const SourceImage& image, int bytes_per_pixel) {
    RgbImage out = blank(image.width, image.height);
    const size_t p = static_cast<size_t>(bytes_per_pixel);
    const std::uint8_t* in = image.pixels.data();
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x, in += p) {
            std::uint8_t* o = out.at(x, y);
            if (p == 3) {
                o[0] = in[2], o[1] = in[1], o[2] = in[0];
            } else {
                const unsigned g = checker_grey(x, y);
                o[0] = over(in[2], in[3], g), o[1] = over(in[1], in[3], g), o[2] = over(in[0], in[3], g);
            }
        }
    }
    return out;
}

// Needs two bytes for each pixel. Unlike argb4444_differences, which skips them, this blends
// partly transparent pixels with the checkerboard.
RgbImage render_argb4444(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> words) {
    RgbImage out = blank(width, height);
    const std::uint8_t* in = words.data();
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x, in += 2) {
            // First byte: green (high nibble), blue; second: alpha, red.
            const unsigned blue = (in[0] & 0x0F) * 17u, green = (in[0] >> 4) * 17u;
            const unsigned red = (in[1] & 0x0F) * 17u, alpha = (in[1] >> 4) * 17u;
            const unsigned g = checker_grey(x, y);
            std::uint8_t* o = out.at(x, y);
            o[0] = over(red, alpha, g), o[1] = over(green, alpha, g), o[2] = over(blue, alpha, g);
        }
    }
    return out;
}

// Small pictures are enlarged only by whole factors, so each pixel stays an equal square. Larger
// ones keep their size until the longer side passes kLargeSide, and are then shrunk to it.
double zoom_for(std::int32_t width, std::int32_t height) {
    const double side = std::max(width, height);
    // An empty picture would otherwise divide by zero.
    if (side <= 0) return 1;
    if (side <= kSmallSide) return std::floor(kSmallSide / side);
    return std::min(1.0, kLargeSide / side);
}

// Keeps a thin picture visible: a side of 3 at zoom 0.1 rounds to 0 and is shown as 1.
std::int32_t shown_side(std::int32_t side, double zoom) {
    return static_cast<std::int32_t>(std::max<long>(1, std::lround(side * zoom)));
}

// Writes one pixel for each index without looking at the size, so there must be no more than width
// × height of them. With fewer, the rest stays black.
RgbImage render_indexed(std::int32_t width, std::int32_t height, const Palette& palette,
                        std::span<const std::uint8_t> indices) {
    RgbImage out = blank(width, height);
    std::uint8_t* o = out.pixels.data();
    for (const std::uint8_t index : indices) {
        const Rgb c = palette[index];
        *o++ = c.red, *o++ = c.green, *o++ = c.blue;
    }
    return out;
}

namespace {

// For each pixel of a line of to pixels, the pixels of a line of from
// pixels it covers and how much of each: the pixel i covers
// [i * from / to, (i + 1) * from / to).
struct Span {
    std::int32_t first = 0;
    std::vector<double> weights;  // from first on, summing to 1
};

// From 3 pixels to 2 the step is 1.5: the first covers pixel 0 and half of pixel 1, with weights
// 2/3 and 1/3, and the second starts at pixel 1 with 1/3 and 2/3.
std::vector<Span> spans(std::int32_t from, std::int32_t to) {
    std::vector<Span> out(static_cast<size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (std::int32_t i = 0; i < to; ++i) {
        const double start = i * step, end = (i + 1) * step;
        Span& s = out[static_cast<size_t>(i)];
        s.first = static_cast<std::int32_t>(start);
        // end can come out slightly above from through rounding, so p < from keeps the last span
        // inside the line. Each weight is the overlap divided by the step.
        for (std::int32_t p = s.first; p < from && p < end; ++p)
            s.weights.push_back((std::min<double>(p + 1, end) - std::max<double>(p, start)) / step);
    }
    return out;
}

}  // namespace

// Averaging along one axis at a time gives the same mean as over whole rectangles, with far fewer
// additions. Going from 1000 × 500 to 100 × 50, rows holds 500 lines of 100 pixels in between.
RgbImage area_scaled(const RgbImage& image, std::int32_t width, std::int32_t height) {
    const std::vector<Span> across = spans(image.width, width), down = spans(image.height, height);
    // Across first, into rows of doubles; then down.
    std::vector<double> rows(static_cast<size_t>(image.height) * static_cast<size_t>(width) * 3, 0.0);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* line = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3;
        double* out = rows.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (std::int32_t x = 0; x < width; ++x) {
            const Span& s = across[static_cast<size_t>(x)];
            for (size_t k = 0; k < s.weights.size(); ++k)
                for (int c = 0; c < 3; ++c)
                    out[x * 3 + c] += s.weights[k] * line[(static_cast<size_t>(s.first) + k) * 3 + static_cast<size_t>(c)];
        }
    }
    RgbImage out = blank(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        const Span& s = down[static_cast<size_t>(y)];
        for (std::int32_t x = 0; x < width; ++x) {
            double sum[3] = {0, 0, 0};
            for (size_t k = 0; k < s.weights.size(); ++k) {
                // Steps down one column of the intermediate rows, which are already width pixels
                // wide.
                const double* in = rows.data() + ((static_cast<size_t>(s.first) + k) * static_cast<size_t>(width) +
                                                  static_cast<size_t>(x)) * 3;
                for (int c = 0; c < 3; ++c) sum[c] += s.weights[k] * in[c];
            }
            std::uint8_t* o = out.at(x, y);
            // Rounded only here, so the first pass loses nothing to whole numbers. The clamp
            // catches sums that weights not adding up to exactly 1 push past the range.
            for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
        }
    }
    return out;
}

RgbImage render_entry_use(const Palette& palette, const std::array<bool, kPaletteEntries>& used) {
    // One gap more than there are cells, so the grid has a border as wide as the gaps inside it.
    const std::int32_t side = 16 * kUseCell + 17 * kUseGap;
    RgbImage image = blank(side, side);
    fill(image, {0, 0, side, side}, kUseBackground, kUseBackground, kUseBackground);
    // Entries not used are skipped and show as bare background, each keeping its place, so the
    // position in the grid still tells the entry.
    for (int e = 0; e < kPaletteEntries; ++e)
        if (used[static_cast<size_t>(e)])
            fill(image, {kUseGap + (e % 16) * (kUseCell + kUseGap), kUseGap + (e / 16) * (kUseCell + kUseGap), kUseCell,
                         kUseCell},
                 palette[static_cast<size_t>(e)]);
    return image;
}

}  // namespace quorl::view
