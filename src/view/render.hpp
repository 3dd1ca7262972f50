// The pictures of the preview: the palette chart, textures as they read
// and as the game shows them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "formats/source_image.hpp"
#include "palette/colour.hpp"
#include "view/png_writer.hpp"

namespace quorl::view {

struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// A black image of that size.
RgbImage blank(std::int32_t width, std::int32_t height);
void fill(RgbImage& image, Rect r, Rgb colour);
// Decimal digits in a small font, kGlyphHeight pixels high, in the legend
// grey with the top left corner at (x, y); text_width is how wide.
void draw_number(RgbImage& image, std::int32_t x, std::int32_t y, const std::string& digits);
std::int32_t text_width(const std::string& digits);
inline constexpr std::int32_t kGlyphHeight = 10;

// The palette chart: entries as a 16 × 16 grid of swatches, entry 16r + c
// in row r and column c, the row's first entry number to the left of each
// row and the column number above each column, and a white frame round
// the terrain entries 96..223 (rows 6 to 13). The crossed entries get a
// cross corner to corner, black on a light swatch and white on a dark one.
RgbImage render_palette(const Palette& palette, std::span<const int> crossed = {});
// The colour of the cross on a swatch of that colour.
Rgb cross_colour(const Rgb& swatch);
// Where the swatch of an entry lies in the chart.
Rect swatch_rect(int entry);
inline constexpr std::uint8_t kFrameGrey = 255;   // the frame round the terrain entries
inline constexpr std::uint8_t kLegendGrey = 200;  // the entry numbers
inline constexpr std::uint8_t kChartGrey = 32;    // the chart's background

// Transparent pixels are drawn over a checkerboard of 8 × 8 squares, light
// (255) where (x / 8 + y / 8) is even, darker (204) where it is odd.
std::uint8_t checker_grey(std::int32_t x, std::int32_t y);
// A channel value c of opacity a (0..255) over the background grey, rounded
// to the nearest.
inline std::uint8_t over(unsigned c, unsigned a, unsigned background) {
    return static_cast<std::uint8_t>((c * a + background * (255 - a) + 127) / 255);
}

// A decoded source texture of 3-byte (blue, green, red) or 4-byte pixels
// (alpha over the checkerboard), buffer row 0 at the top.
RgbImage render_source(const SourceImage& image, int bytes_per_pixel);

// The 16-bit form of a .map: each 4-bit channel n widened to n × 17, the
// alpha over the checkerboard, first row at the top.
RgbImage render_argb4444(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> words);

// Small pictures are shown enlarged by a whole factor so that their pixels
// stay square (up to kSmallSide); large ones shrunk to fit kLargeSide.
inline constexpr double kSmallSide = 128;
inline constexpr double kLargeSide = 200;
double zoom_for(std::int32_t width, std::int32_t height);
// A side of side pixels as shown at zoom: rounded, at least 1.
std::int32_t shown_side(std::int32_t side, double zoom);

// Palette indices (one byte a pixel, rows top to bottom) drawn through
// the palette.
RgbImage render_indexed(std::int32_t width, std::int32_t height, const Palette& palette,
                        std::span<const std::uint8_t> indices);

// The image shrunk to width × height (each no larger than the image's) by
// area averaging: each pixel of the result is the mean of the part of the
// image it covers, partly covered pixels weighed by how much of them it
// covers.
RgbImage area_scaled(const RgbImage& image, std::int32_t width, std::int32_t height);

// The entries a texture uses: a 16 × 16 grid of kUseCell-pixel squares
// kUseGap apart, entry 16r + c in row r and column c, each used entry in
// its colour and the others left as the background.
RgbImage render_entry_use(const Palette& palette, const std::array<bool, kPaletteEntries>& used);
inline constexpr std::int32_t kUseCell = 6;
inline constexpr std::int32_t kUseGap = 1;
inline constexpr std::uint8_t kUseBackground = 236;

}  // namespace quorl::view
