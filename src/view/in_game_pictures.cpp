/*
 * Draws two pictures from finished data: a texture at a selection of light levels above its
 * unpaletted fade, and a bar chart of the mean difference per light row. Both compute their full
 * size first, fill the canvas with the chart grey and then paint over it, so whatever is left
 * unpainted forms the gaps.
 */
#include "view/in_game_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "view/quality.hpp"
#include "view/render.hpp"

namespace quorl::view {

RgbImage render_light_levels(const SourceImage& source, std::span<const std::uint8_t> indices,
                             const Palette& palette, const InGameTally& tally, const std::optional<Rgb>& fog) {
    const std::int32_t side = std::max(source.width, source.height);
    // A side of 200 gives (200 + 63) / 64 = 4, so every fourth pixel is taken and 50 remain.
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
                // The top left pixel of each step by step block. Since w and h are rounded up, the
                // last sample still lies inside the source.
                const size_t i = static_cast<size_t>(y * step) * static_cast<size_t>(source.width) +
                                 static_cast<size_t>(x * step);
                const Rgb shown = palette[tally.shown(row, indices[i])];
                std::uint8_t* top = image.at(left + x, y);
                top[0] = shown.red, top[1] = shown.green, top[2] = shown.blue;
                const std::uint8_t* p = source.pixels.data() + 3 * i;
                // Source bytes come blue first, while the picture is written red first.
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
    // At least 5, so that the division for per_unit has a positive divisor even when all rows are
    // 0.
    double top = 5;
    while (top < figures.worst()) top += 5;
    // The plot grows once the scale passes 15: a top of 20 needs 200 pixels, while a top of 5
    // spreads over 150 at 30 per unit.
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
        // Right-aligned beside the axis; the max keeps the topmost number from starting above the
        // picture.
        draw_number(image, kLeft - 5 - text_width(number), std::max(0, y - kGlyphHeight / 2), number);
    }
    for (int r = 0; r < kLightRows; ++r) {
        const double d = figures.rows[static_cast<size_t>(r)];
        const std::int32_t height = static_cast<std::int32_t>(std::lround(std::min(d, top) * per_unit));
        const std::int32_t x = kLeft + kSpace + r * (kBar + kSpace);
        // Bars are painted after the scale lines and so cover them.
        fill(image, {x, base - height, kBar, height}, heat_colour(d));
        if (r % 4 == 0) {
            const std::string number = std::to_string(r);
            draw_number(image, x + kBar / 2 - text_width(number) / 2, base + 6, number);
        }
    }
    return image;
}

}  // namespace quorl::view
