// The quality report's arithmetic: per-pixel differences of both .map
// forms, the figures over them, the heat map and its legend, the palette's
// use, and report.json.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <random>

#include "view/quality.hpp"
#include "view/render.hpp"
#include "view/report.hpp"

namespace quorl::view {
namespace {

SourceImage image_of(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> pixels) {
    SourceImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return image;
}

std::array<std::uint8_t, 3> pixel(const RgbImage& image, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                                    static_cast<size_t>(x)) * 3;
    return {p[0], p[1], p[2]};
}
std::array<std::uint8_t, 3> rgb(const Rgb& c) { return {c.red, c.green, c.blue}; }

TEST(Summarise, TakesTheMeanTheNearestRankPercentileAndTheShareAboveTenOverComparedPixels) {
    struct Case {
        const char* what;
        std::vector<double> differences;
        std::uint64_t pixels;
        double mean, percentile_99, share_lost;
    };
    std::vector<double> hundred, hundred_and_one;
    for (int i = 1; i <= 100; ++i) hundred.push_back(i);
    for (int i = 100; i >= 0; --i) hundred_and_one.push_back(i);  // in no order the rank relies on
    const Case cases[] = {
        // rank ceil(0.99 × 100) = 99: the 99th smallest
        {"1 to 100", hundred, 100, 50.5, 99, 0.9},
        // rank ceil(0.99 × 101) = 100: the 100th smallest of 0..100
        {"100 down to 0", hundred_and_one, 101, 50, 99, 90.0 / 101},
        {"one pixel", {3.5}, 1, 3.5, 3.5, 0},
        // exactly 10 is not above 10; transparent pixels count nowhere
        {"transparent pixels", {kNotCompared, 10, kNotCompared, 12}, 2, 11, 12, 0.5},
    };
    std::vector<double> scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto q = summarise(c.differences, scratch);
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->pixels, c.pixels);
        EXPECT_DOUBLE_EQ(q->mean, c.mean);
        EXPECT_EQ(q->percentile_99, c.percentile_99);
        EXPECT_DOUBLE_EQ(q->share_lost, c.share_lost);
    }
    EXPECT_FALSE(summarise(std::vector<double>{kNotCompared, kNotCompared}, scratch).has_value());
    EXPECT_FALSE(summarise(std::vector<double>{}, scratch).has_value());
}

TEST(Summarise, FindsThePercentileOfOrderingEveryValue) {
    // Values in few distinct steps (as a palette gives them) and spread
    // wide, some past the last bucket of the count.
    std::mt19937 random(5);
    std::vector<double> scratch;
    for (const size_t n : {1u, 2u, 99u, 100u, 101u, 1000u, 12345u}) {
        for (const double spread : {0.5, 30.0, 400.0}) {
            std::vector<double> values(n);
            for (double& v : values) v = std::floor(std::uniform_real_distribution<double>(0, spread)(random) * 8) / 8;
            std::vector<double> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
            const auto q = summarise(values, scratch);
            ASSERT_TRUE(q.has_value());
            EXPECT_EQ(q->percentile_99, sorted[rank - 1]) << n << " values up to " << spread;
        }
    }
}

TEST(Differences, CompareEachIndexThroughThePaletteWithItsSourcePixel) {
    Palette palette{};
    palette[1] = {255, 255, 255};
    palette[2] = {255, 0, 0};
    // Blue, green, red bytes: white, red, white; matched as white, white, black.
    const SourceImage source = image_of(3, 1, {255, 255, 255, 0, 0, 255, 255, 255, 255});
    const std::vector<std::uint8_t> indices = {1, 1, 0};
    DifferenceCache cache(palette);
    std::vector<double> d = {9, 9, 9, 9, 9};  // what was there before goes
    indexed_differences(source, indices, cache, d);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_NEAR(d[1], delta_e(srgb_to_lab(255, 0, 0), srgb_to_lab(255, 255, 255)), 1e-12);
    EXPECT_NEAR(d[2], 100.0, 1e-4);  // white against black: L* alone, weighted 1 at a mean L* of 50
}

TEST(Differences, OfArgb4444CompareOnlyOpaquePixelsWithEachNibbleTimesSeventeen) {
    // Source pixels (blue, green, red, alpha); the .map's words: first byte
    // green and blue nibbles, second alpha and red.
    const SourceImage source = image_of(3, 1, {0x33, 0x22, 0x11, 255, 0x30, 0x20, 0x10, 255, 9, 9, 9, 200});
    const std::vector<std::uint8_t> words = {0x23, 0xF1, 0x23, 0xF1, 0x00, 0xE0};
    std::vector<double> d;
    argb4444_differences(source, words, d);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], 0.0);  // 0x11 = 1 × 17, and so on: the same colour
    EXPECT_NEAR(d[1], delta_e(srgb_to_lab(0x10, 0x20, 0x30), srgb_to_lab(0x11, 0x22, 0x33)), 1e-12);
    EXPECT_GT(d[1], 0.0);
    EXPECT_EQ(d[2], kNotCompared);  // alpha nibble 14
}

TEST(HeatMap, RunsFromDarkToRedInStepsAndShowsUncomparedPixelsOverTheCheckerboard) {
    EXPECT_EQ(heat_colour(0), heat_colour(-3));
    EXPECT_EQ(heat_colour(kHeatTop), heat_colour(1000));
    EXPECT_EQ(heat_colour(kHeatTop), (Rgb{220, 30, 30}));
    // Brighter as it grows, up to another colour at 10.
    const auto brightness = [](const Rgb& c) { return c.red + c.green + c.blue; };
    for (double d = 0; d < kLostDifference; d += 0.5)
        EXPECT_LT(brightness(heat_colour(d)), brightness(heat_colour(d + 0.5))) << d;

    // The steps: none, the top and beyond, and the nearest step between.
    const Palette steps = heat_palette();
    EXPECT_EQ(heat_step(0), 0);
    EXPECT_EQ(heat_step(-1), 0);
    EXPECT_EQ(heat_step(kHeatTop), kHeatSteps - 1);
    EXPECT_EQ(heat_step(99), kHeatSteps - 1);
    EXPECT_EQ(heat_step(kHeatTop / 2), 127);  // 126.5 rounded away from zero
    EXPECT_EQ(steps[0], heat_colour(0));
    EXPECT_EQ(steps[kHeatSteps - 1], heat_colour(kHeatTop));
    EXPECT_EQ(steps[kHeatSteps], (Rgb{255, 255, 255}));
    EXPECT_EQ(steps[kHeatSteps + 1], (Rgb{204, 204, 204}));

    // Pixel (8, 0) lies on a dark square of the checkerboard.
    std::vector<double> differences(9 * 2, 5.0);
    differences[0] = 0, differences[1] = kNotCompared, differences[8] = kNotCompared, differences[9] = 25;
    const auto picture = heat_steps(9, 2, differences);
    EXPECT_EQ(picture[0], 0);
    EXPECT_EQ(picture[1], kHeatSteps);
    EXPECT_EQ(picture[8], kHeatSteps + 1);
    EXPECT_EQ(picture[9], kHeatSteps - 1);
    EXPECT_EQ(picture[10], heat_step(5));
}

TEST(HeatMap, LegendShowsTheStepsAlongItsBar) {
    const RgbImage legend = render_heat_legend();
    const Palette steps = heat_palette();
    const std::int32_t y = kLegendBarTop + kLegendBarHeight / 2;
    for (const double d : {0.0, 5.0, 10.0, 20.0}) EXPECT_EQ(pixel(legend, legend_x(d), y), rgb(steps[heat_step(d)])) << d;
    EXPECT_LT(legend_x(0), legend_x(10));
    EXPECT_EQ(legend_x(kHeatTop), legend_x(50));
    // Left of the bar is the background.
    EXPECT_EQ(pixel(legend, legend_x(0) - 1, y), (std::array<std::uint8_t, 3>{kChartGrey, kChartGrey, kChartGrey}));
}

TEST(EntryUse, ListsTheTerrainEntriesNoPixelUses) {
    EntryUse use{};
    std::vector<std::uint8_t> indices;
    for (int e = 96; e <= 223; ++e)
        if (e != 96 && e != 150 && e != 223) indices.push_back(static_cast<std::uint8_t>(e));
    indices.push_back(5);   // objects entries are not listed, used or not
    indices.push_back(97);
    count_entries(indices, use);
    EXPECT_EQ(use[97], 2u);
    EXPECT_EQ(use[5], 1u);
    EXPECT_EQ(use[96], 0u);
    EXPECT_EQ(unused_terrain_entries(use), (std::vector<int>{96, 150, 223}));
}

TextureQuality texture_line(std::string source, std::string anchor, std::optional<Quality> figures,
                            std::string no_figures = "", std::string stale = "") {
    TextureQuality t;
    t.map = source.substr(0, source.find('.')) + ".map";
    t.source = std::move(source);
    t.anchor = std::move(anchor);
    t.figures = figures;
    t.no_figures = std::move(no_figures);
    t.texture_pixels = figures ? figures->pixels : 0;
    t.stale = std::move(stale);
    return t;
}

TEST(Report, ListsTexturesWorstFirstWithRoundedFiguresAndSaysWhyOthersHaveNone) {
    FolderPreview preview;
    preview.folder = "Vale";
    preview.findings.push_back({"reeds.map", "is older than reeds.bmp", "run quorl", "", "t0002"});
    std::vector<TextureQuality> textures = {
        texture_line("grass.bmp", "t0001", Quality{4, 1.23456789, 2, 0}),
        texture_line("bad.bmp", "t0002", std::nullopt, "the file is cut short"),
        texture_line("reeds.bmp", "t0003", Quality{4, 7.5, 12.25, 0.25}),
        texture_line("moss.bmp", "t0004", Quality{4, 1.23456789, 3, 0}),
        texture_line("sky.tga", "t0005", Quality{3, 0.5, 1, 0}),
    };
    textures[4].alpha = true;
    textures[4].texture_pixels = 16;
    order_worst_first(textures);
    preview.quality.textures = textures;
    preview.quality.use[100] = 8;
    preview.quality.unused_terrain = {96, 97};

    const auto json = nlohmann::json::parse(report_json(preview));
    EXPECT_EQ(json["folder"], "Vale");
    EXPECT_EQ(json["findings"][0]["file"], "reeds.map");
    EXPECT_EQ(json["worst"]["source"], "reeds.bmp");
    EXPECT_EQ(json["worst"]["mean_delta_e"], 7.5);
    const auto& list = json["textures"];
    ASSERT_EQ(list.size(), 5u);
    // Equal means keep the tool's order; none last.
    EXPECT_EQ(list[0]["source"], "reeds.bmp");
    EXPECT_EQ(list[1]["source"], "grass.bmp");
    EXPECT_EQ(list[2]["source"], "moss.bmp");
    EXPECT_EQ(list[3]["source"], "sky.tga");
    EXPECT_EQ(list[4]["source"], "bad.bmp");
    EXPECT_EQ(list[0]["figures"]["p99_delta_e"], 12.25);
    EXPECT_EQ(list[0]["figures"]["share_above_10"], 0.25);
    EXPECT_EQ(list[0]["page"], "index.html#t0003");
    EXPECT_EQ(list[1]["figures"]["mean_delta_e"], 1.2346);
    EXPECT_TRUE(list[0]["stale"].is_null());
    EXPECT_TRUE(list[4]["figures"].is_null());
    EXPECT_EQ(list[4]["no_figures"], "the file is cut short");
    // A texture with alpha says how many of its pixels were scored.
    EXPECT_EQ(list[3]["figures"]["pixels"], 3);
    EXPECT_EQ(list[3]["figures"]["texture_pixels"], 16);
    EXPECT_EQ(list[3]["figures"]["scored"], "opaque pixels");
    EXPECT_EQ(list[1]["figures"]["scored"], "all pixels");
    EXPECT_EQ(json["palette_use"]["pixels_per_entry"].size(), 256u);
    EXPECT_EQ(json["palette_use"]["pixels_per_entry"][100], 8);
    EXPECT_EQ(json["palette_use"]["unused_terrain_entries"], nlohmann::json({96, 97}));
}

// Figures of a stale .map keep their place, marked; the worst is the first
// that is not stale, or none.
TEST(Report, AStaleMapIsNeverTheWorstTexture) {
    FolderPreview preview;
    preview.quality.textures = {
        texture_line("reeds.bmp", "t0002", Quality{4, 80, 90, 1}, "", "its .map is older than the source"),
        texture_line("grass.bmp", "t0001", Quality{4, 2.5, 3, 0}),
    };
    auto json = nlohmann::json::parse(report_json(preview));
    EXPECT_EQ(json["textures"][0]["source"], "reeds.bmp");
    EXPECT_EQ(json["textures"][0]["stale"], "its .map is older than the source");
    EXPECT_EQ(json["textures"][0]["figures"]["mean_delta_e"], 80);
    EXPECT_EQ(json["worst"]["source"], "grass.bmp");
    EXPECT_EQ(worst_texture(preview.quality.textures), &preview.quality.textures[1]);

    preview.quality.textures[1].stale = "its .map is not what quorl makes of the source now";
    json = nlohmann::json::parse(report_json(preview));
    EXPECT_TRUE(json["worst"].is_null());
    EXPECT_EQ(worst_texture(preview.quality.textures), nullptr);
}

}  // namespace
}  // namespace quorl::view
