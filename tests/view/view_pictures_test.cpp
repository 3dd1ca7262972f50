// The preview's pictures, decoded back: the palette chart, sources as the
// tool reads them, .map levels as the game shows them, tables through the
// palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "formats/formats.hpp"
#include "view/page.hpp"
#include "view/report.hpp"
#include "view/png_writer.hpp"
#include "colour/colour_difference.hpp"
#include "view/quality.hpp"
#include "view/render.hpp"
#include "view_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;
using Colour = std::array<std::uint8_t, 3>;

// A folder called Vale holding the distinct palette as Vale.act.
struct ValeFolder {
    TempDir root;
    fs::path path = root / "Vale";
    Palette palette = distinct_palette();
    ValeFolder() {
        fs::create_directory(path);
        write_palette(path / "Vale.act", palette);
    }
};

// What a transparent pixel shows through: 8 × 8 squares, light first.
std::uint8_t checker(int x, int y) { return (x / 8 + y / 8) % 2 == 0 ? 255 : 204; }

std::uint8_t blend(int colour, int alpha, int background) {
    return static_cast<std::uint8_t>(std::lround((colour * alpha + background * (255.0 - alpha)) / 255.0));
}

Bytes map_file(int width, int height, bool sixteen_bit, const Bytes& pixels) {
    return encode_map(width, height, sixteen_bit, pixels);
}

TEST(ViewPictures, PaletteChartShowsEveryEntryAndFramesTheTerrainEntries) {
    ValeFolder vale;
    const Png chart = preview_of(vale.path).picture("Vale.act");
    ASSERT_GT(chart.width, 0);
    for (int e = 0; e < 256; ++e) {
        const view::Rect r = view::swatch_rect(e);
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                ASSERT_EQ(chart.at(x, y), rgb_of(vale.palette[static_cast<size_t>(e)])) << "entry " << e;
    }

    // The frame: the bounding box of its colour, which must be a closed
    // outline round rows 6..13 (entries 96..223) and nothing else.
    const Colour frame{view::kFrameGrey, view::kFrameGrey, view::kFrameGrey};
    int left = chart.width, right = -1, top = chart.height, bottom = -1;
    for (int y = 0; y < chart.height; ++y)
        for (int x = 0; x < chart.width; ++x)
            if (chart.at(x, y) == frame)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    const view::Rect first = view::swatch_rect(96), last = view::swatch_rect(223);
    EXPECT_LT(left, first.x);
    EXPECT_GT(right, last.x + last.width - 1);
    EXPECT_LT(top, first.y);
    EXPECT_GT(bottom, last.y + last.height - 1);
    EXPECT_GT(top, view::swatch_rect(95).y + view::swatch_rect(95).height - 1);
    EXPECT_LT(bottom, view::swatch_rect(224).y);
    for (int x = left; x <= right; ++x) EXPECT_EQ(chart.at(x, top), frame) << x;
    for (int y = top; y <= bottom; ++y) EXPECT_EQ(chart.at(left, y), frame) << y;

    // The legend: entry numbers left of every row and above every column.
    const Colour legend{view::kLegendGrey, view::kLegendGrey, view::kLegendGrey};
    const auto has_legend = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (chart.at(x, y) == legend) return true;
        return false;
    };
    for (int i = 0; i < 16; ++i) {
        const view::Rect row = view::swatch_rect(16 * i), column = view::swatch_rect(i);
        EXPECT_TRUE(has_legend(0, row.x - 3, row.y, row.y + row.height)) << "row " << i;
        EXPECT_TRUE(has_legend(column.x, column.x + column.width, 0, column.y - 3)) << "column " << i;
    }
}

TEST(ViewPictures, SourcesShowAsTheToolReadsThemAndMapsFirstRowOnTop) {
    ValeFolder vale;
    // Two stored rows, A first: a 24-bit bitmap is read bottom row first,
    // so B is its top; an 8-bit one keeps the stored order, A on top.
    const Bytes rows24 = {10, 20, 30, 11, 21, 31, 12, 22, 32,   // A
                          40, 50, 60, 41, 51, 61, 42, 52, 62};  // B
    write_file(vale.path / "brick.bmp", make_bmp24(3, 2, rows24));
    Bytes table(768);
    for (int e = 0; e < 256; ++e) table[static_cast<size_t>(e * 3)] = static_cast<std::uint8_t>(e);  // blue = e
    write_file(vale.path / "old.bmp", make_bmp8(3, 2, table, {1, 2, 3, 4, 5, 6}));
    // The same picture run-length encoded: two literal blocks of three.
    write_file(vale.path / "packed.bmp",
               bmp_file({.width = 3, .height = 2, .bits = 8, .data_offset = 1078, .compression = 1},
                        bmp_colour_table(table), {0, 3, 1, 2, 3, 0, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1}));
    // The .map beside brick.bmp: indices in the order they are stored.
    const Bytes indices = {7, 8, 9, 200, 201, 202};
    write_file(vale.path / "brick.map", map_file(3, 2, false, indices));

    const Preview preview = preview_of(vale.path);
    const Png brick = preview.picture("brick.bmp");
    const Png old = preview.picture("old.bmp");
    const Png packed = preview.picture("packed.bmp");
    const Png map = preview.picture("brick.map");
    for (int x = 0; x < 3; ++x) {
        const auto stored = [&](int row) {
            const size_t at = static_cast<size_t>(row * 9 + x * 3);
            return Colour{rows24[at + 2], rows24[at + 1], rows24[at]};
        };
        EXPECT_EQ(brick.at(x, 0), stored(1));
        EXPECT_EQ(brick.at(x, 1), stored(0));
        EXPECT_EQ(old.at(x, 0), (Colour{0, 0, static_cast<std::uint8_t>(1 + x)}));
        EXPECT_EQ(old.at(x, 1), (Colour{0, 0, static_cast<std::uint8_t>(4 + x)}));
        EXPECT_EQ(packed.at(x, 0), old.at(x, 0));
        EXPECT_EQ(packed.at(x, 1), old.at(x, 1));
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(map.at(x, y), rgb_of(vale.palette[indices[static_cast<size_t>(y * 3 + x)]])) << x << "," << y;
    }
}

TEST(ViewPictures, AlphaIsDrawnOverACheckerboard) {
    ValeFolder vale;
    // 32-bit source and 16-bit .map, 16 × 10 so that both greys of the
    // checkerboard are crossed; alpha grows along each row.
    const int width = 16, height = 10;
    Bytes rows, words;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rows.insert(rows.end(), {50, 100, 200, static_cast<std::uint8_t>(x * 17)});
            words.push_back(0x63);                                     // green 6, blue 3
            words.push_back(static_cast<std::uint8_t>((x << 4) | 0xC));  // alpha x, red 12
        }
    }
    write_file(vale.path / "glass.tga", make_tga(width, height, 32, rows));
    write_file(vale.path / "glass.map", map_file(width, height, true, words));

    const Preview preview = preview_of(vale.path);
    const Png source = preview.picture("glass.tga");
    const Png map = preview.picture("glass.map");
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int a = x * 17, g = checker(x, y);
            EXPECT_EQ(source.at(x, y), (Colour{blend(200, a, g), blend(100, a, g), blend(50, a, g)})) << x << "," << y;
            EXPECT_EQ(map.at(x, y), (Colour{blend(12 * 17, a, g), blend(6 * 17, a, g), blend(3 * 17, a, g)}))
                << x << "," << y;
        }
    }
    // Fully transparent shows the checkerboard alone, opaque the colour alone.
    EXPECT_EQ(map.at(0, 0), (Colour{255, 255, 255}));
    EXPECT_EQ(map.at(0, 8), (Colour{204, 204, 204}));
    EXPECT_EQ(map.at(15, 5), (Colour{204, 102, 51}));
}

TEST(ViewPictures, MipLevelsOfARunShowTheirOwnSizeAndIndices) {
    ValeFolder vale;
    fs::remove(vale.path / "Vale.act");  // the tool chooses the colours
    write_file(vale.path / "moss0.bmp", patterned_bmp24(16, 8, 1));
    run_quorl(vale.path);
    const Palette palette = [&] {
        Palette p;
        const Bytes act = read_file(vale.path / "Vale.act");
        std::copy(act.begin(), act.end(), reinterpret_cast<std::uint8_t*>(p.data()));
        return p;
    }();

    const Preview preview = preview_of(vale.path);
    for (int level = 0; level <= 3; ++level) {
        const std::string name = "moss" + std::to_string(level) + ".map";
        const Bytes map = read_file(vale.path / name);
        const Png png = preview.picture(name);
        ASSERT_EQ(png.width, 16 >> level) << name;
        ASSERT_EQ(png.height, 8 >> level) << name;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                ASSERT_EQ(png.at(x, y), rgb_of(palette[map[8 + static_cast<size_t>(y * png.width + x)]]))
                    << name << " " << x << "," << y;
    }
}

TEST(ViewPictures, TablesAreDrawnThroughThePaletteRowByRow) {
    ValeFolder vale;
    Bytes table(65536);
    for (int r = 0; r < 256; ++r)
        for (int e = 0; e < 256; ++e) table[static_cast<size_t>(r * 256 + e)] = static_cast<std::uint8_t>(r + e * 3);
    for (const char* name : {"Vale.tbl", "Vale.alb", "Vale.lum"}) write_file(vale.path / name, table);

    const Preview preview = preview_of(vale.path);
    for (const char* name : {"Vale.tbl", "Vale.alb", "Vale.lum"}) {
        const Png png = preview.picture(name);
        // The luminance table holds data in its first 32 rows only, and only
        // those are drawn.
        const int rows = std::string(name) == "Vale.lum" ? 32 : 256;
        ASSERT_EQ(png.width, 256);
        ASSERT_EQ(png.height, rows);
        for (int r = 0; r < rows; ++r)
            for (int e = 0; e < 256; ++e)
                ASSERT_EQ(png.at(e, r), rgb_of(vale.palette[table[static_cast<size_t>(r * 256 + e)]]))
                    << name << " row " << r << " entry " << e;
    }
}

// A source beside a .map made by hand: the figures are those of the
// formula over its pixels, the heat map shows each pixel's step, and the
// chart crosses out the terrain entries the .map does not use.
TEST(ViewPictures, QualityOfAMapItsHeatMapAndTheUnusedTerrainEntries) {
    ValeFolder vale;
    const Palette& palette = vale.palette;
    // Blue, green, red in file order: two pixels exactly entries 120 and
    // 130, two far from them.
    const Rgb a = palette[120], b = palette[130];
    write_file(vale.path / "rock.bmp",
               make_bmp24(2, 2, {a.blue, a.green, a.red, b.blue, b.green, b.red, 0, 0, 0, 255, 255, 255}));
    const Bytes indices = {120, 130, 120, 130};
    write_file(vale.path / "rock.map", map_file(2, 2, false, indices));

    const Preview preview = preview_of(vale.path);
    SourceImage source;
    ASSERT_TRUE(read_bmp((vale.path / "rock.bmp").string(), source));
    std::vector<double> expected;
    for (size_t i = 0; i < 4; ++i) {
        const std::uint8_t* p = source.pixels.data() + 3 * i;
        const Rgb e = palette[indices[i]];
        expected.push_back(colour::delta_e(colour::srgb_to_lab(p[2], p[1], p[0]), colour::srgb_to_lab(e.red, e.green, e.blue)));
    }
    std::vector<double> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(preview.model.quality.textures.size(), 1u);
    const auto& figures = preview.model.quality.textures[0].figures;
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->pixels, 4u);
    EXPECT_DOUBLE_EQ(figures->mean, (expected[0] + expected[1] + expected[2] + expected[3]) / 4);
    EXPECT_EQ(figures->percentile_99, sorted[3]);  // rank ceil(3.96) = 4
    EXPECT_EQ(sorted[0], 0.0);
    EXPECT_GT(sorted[3], colour::kLostDifference);
    EXPECT_DOUBLE_EQ(figures->share_lost, static_cast<double>(std::count_if(expected.begin(), expected.end(),
                                                                            [](double d) { return d > 10; })) / 4);

    const auto& texture = preview.model.textures.at(0);
    ASSERT_FALSE(texture.difference.png.empty());
    const Png heat = decode_png(preview.files.at(texture.difference.png));
    ASSERT_EQ(heat.width, 2);
    ASSERT_EQ(heat.height, 2);
    const Palette steps = view::heat_palette();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(heat.at(i % 2, i / 2), rgb_of(steps[view::heat_step(expected[static_cast<size_t>(i)])])) << i;

    // Every terrain entry but 120 and 130 is unused, and crossed out.
    std::vector<int> unused;
    for (int e = 96; e <= 223; ++e)
        if (e != 120 && e != 130) unused.push_back(e);
    EXPECT_EQ(preview.model.quality.unused_terrain, unused);
    const Png chart = preview.picture("Vale.act");
    for (const int e : {100, 120, 130, 200, 50}) {
        const view::Rect r = view::swatch_rect(e);
        const Rgb swatch = palette[static_cast<size_t>(e)];
        const bool crossed = e != 120 && e != 130 && e != 50;
        // The centre lies on both diagonals; a pixel off them keeps the swatch's colour.
        EXPECT_EQ(chart.at(r.x + r.width / 2, r.y + r.height / 2),
                  crossed ? rgb_of(view::cross_colour(swatch)) : rgb_of(swatch))
            << e;
        EXPECT_EQ(chart.at(r.x + 2, r.y + r.height / 2), rgb_of(swatch)) << e;
    }
}

// What the figures measure, said where they are shown: a texture with
// alpha is scored on its opaque pixels, a stale .map keeps its figures but
// is marked and never named the worst, a TGA's rows follow its origin flag.
TEST(ViewPictures, ThePageSaysWhatItsFiguresMeasure) {
    ValeFolder vale;
    const Palette& palette = vale.palette;
    const Rgb a = palette[120], b = palette[130];
    write_file(vale.path / "grass.bmp", solid_bmp24(4, 4, a.red, a.green, a.blue));
    write_file(vale.path / "moss.bmp", solid_bmp24(4, 4, b.red, b.green, b.blue));
    write_file(vale.path / "reed.bmp", solid_bmp24(4, 4, 255, 255, 255));
    Bytes glass;  // the left half opaque, the right half transparent
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) glass.insert(glass.end(), {40, 90, 160, static_cast<std::uint8_t>(x < 4 ? 255 : 0)});
    write_file(vale.path / "glass.tga", make_tga(8, 8, 32, glass));
    run_quorl(vale.path);
    // reed.map: not what the tool makes of reed.bmp; moss.map: older than
    // moss.bmp, its bytes as the tool makes them.
    write_file(vale.path / "reed.map", map_file(4, 4, false, Bytes(16, 0)));
    fs::last_write_time(vale.path / "moss.map", fs::last_write_time(vale.path / "moss.bmp") - std::chrono::hours(1));

    const Preview preview = preview_of(vale.path);
    const auto& textures = preview.model.quality.textures;
    const auto line = [&](const std::string& source) {
        return *std::find_if(textures.begin(), textures.end(), [&](const auto& t) { return t.source == source; });
    };
    ASSERT_EQ(textures.size(), 4u);
    ASSERT_EQ(textures.front().source, "reed.bmp");  // the most lost, by its stale .map
    EXPECT_EQ(line("reed.bmp").stale, "its .map is not what quorl makes of the source now");
    EXPECT_EQ(line("moss.bmp").stale, "its .map is older than the source");
    EXPECT_EQ(line("grass.bmp").stale, "");
    EXPECT_TRUE(line("reed.bmp").figures.has_value());
    const view::TextureQuality* worst = view::worst_texture(textures);
    ASSERT_NE(worst, nullptr);
    EXPECT_TRUE(worst->source == "glass.tga" || worst->source == "grass.bmp") << worst->source;

    const view::TextureQuality& glass_line = line("glass.tga");
    ASSERT_TRUE(glass_line.figures.has_value());
    EXPECT_TRUE(glass_line.alpha);
    EXPECT_EQ(glass_line.figures->pixels, 32u);
    EXPECT_EQ(glass_line.texture_pixels, 64u);

    // The captions and the page.
    const auto& glass_page = *std::find_if(preview.model.textures.begin(), preview.model.textures.end(),
                                           [](const auto& t) { return t.source_picture.title == "glass.tga"; });
    EXPECT_NE(glass_page.difference.caption.find("32 of its 64 pixels scored, the fully opaque ones"),
              std::string::npos)
        << glass_page.difference.caption;
    EXPECT_NE(glass_page.source_picture.caption.find("origin flag, so some editors show it upside down"),
              std::string::npos);
    EXPECT_EQ(preview.find("grass.bmp")->caption.find("origin flag"), std::string::npos);
    const std::string page = view::render_page(preview.model);
    EXPECT_NE(page.find("<td class=\"number\">32 of 64</td><td></td><td></td><td class=\"why\">only its fully opaque pixels "
                        "are scored"),
              std::string::npos);
    size_t stale_rows = 0;
    for (size_t at = page.find("<tr class=\"stale\">"); at != std::string::npos; at = page.find("<tr class=\"stale\">", at + 1))
        ++stale_rows;
    EXPECT_EQ(stale_rows, 2u);
    EXPECT_NE(page.find("stale: its .map is older than the source; run quorl on the folder"), std::string::npos);
    EXPECT_NE(page.find("Worst texture: <a class=\"file\" href=\"#" + worst->anchor + "\">" + worst->source + "</a>"),
              std::string::npos);
}

// The folder's figures: every level-0 pixel of the palette textures once,
// stale ones and those with alpha left out; report.json holds the same.
TEST(ViewPictures, FolderFiguresWeighEveryPixelOfThePaletteTexturesOnce) {
    ValeFolder vale;
    write_file(vale.path / "rock.bmp", patterned_bmp24(8, 8, 2));
    write_file(vale.path / "sand.bmp", patterned_bmp24(4, 2, 7));
    write_file(vale.path / "moss.bmp", patterned_bmp24(4, 4, 5));
    Bytes glass;
    for (int i = 0; i < 16; ++i) glass.insert(glass.end(), {40, static_cast<std::uint8_t>(i * 16), 160, 255});
    write_file(vale.path / "glass.tga", make_tga(4, 4, 32, glass));
    run_quorl(vale.path);
    fs::last_write_time(vale.path / "moss.map", fs::last_write_time(vale.path / "moss.bmp") - std::chrono::hours(1));

    // Every difference, worked out here from the files.
    const Bytes act = read_file(vale.path / "Vale.act");
    std::vector<double> all;
    for (const char* name : {"rock", "sand"}) {
        SourceImage source;
        ASSERT_TRUE(read_bmp((vale.path / (std::string(name) + ".bmp")).string(), source));
        const MapRead map = decode_map(read_file(vale.path / (std::string(name) + ".map")));
        ASSERT_TRUE(map.ok);
        for (size_t i = 0; i < map.image.pixels.size(); ++i) {
            const std::uint8_t* p = source.pixels.data() + 3 * i;
            const size_t e = map.image.pixels[i];
            all.push_back(colour::delta_e(colour::srgb_to_lab(p[2], p[1], p[0]),
                                          colour::srgb_to_lab(act[3 * e], act[3 * e + 1], act[3 * e + 2])));
        }
    }
    ASSERT_EQ(all.size(), 72u);
    double sum = 0;
    for (const double d : all) sum += d;
    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    const double lost = static_cast<double>(std::count_if(all.begin(), all.end(), [](double d) { return d > 10; }));

    const Preview preview = preview_of(vale.path);
    const auto& folder = preview.model.quality.folder;
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->pixels, 72u);
    EXPECT_NEAR(folder->mean, sum / 72, 1e-12);
    EXPECT_EQ(folder->percentile_99, sorted[71]);  // rank ceil(71.28) = 72
    EXPECT_DOUBLE_EQ(folder->share_lost, lost / 72);
    EXPECT_EQ(preview.model.quality.folder_textures, 2u);
    EXPECT_EQ(preview.model.quality.folder_stale_left_out, 1u);

    const auto report = nlohmann::json::parse(view::report_json(preview.model));
    const auto& figures = report["folder_figures"];
    EXPECT_EQ(figures["textures"], 2);
    EXPECT_EQ(figures["pixels"], 72);
    EXPECT_EQ(figures["mean_delta_e"], std::round(sum / 72 * 1e4) / 1e4);
    EXPECT_EQ(figures["stale_left_out"], 1);
    EXPECT_NE(view::render_page(preview.model).find("Over the folder's 2 palette textures (72 pixels at level 0"),
              std::string::npos);
}

TEST(ViewPictures, EncodersGiveBackEveryPixel) {
    std::mt19937 random(11);
    const Palette palette = distinct_palette();
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1, 1}, {3, 5}, {1000, 2}, {2, 700}}) {
        view::RgbImage image;
        image.width = width;
        image.height = height;
        Bytes indices(static_cast<size_t>(width * height));
        for (auto& i : indices) i = static_cast<std::uint8_t>(random());
        for (const auto i : indices) {
            const auto c = rgb_of(palette[i]);
            image.pixels.insert(image.pixels.end(), c.begin(), c.end());
        }
        const Png truecolour = decode_png(view::encode_png(image));
        const Png indexed = decode_png(view::encode_indexed_png(width, height, palette, indices));
        EXPECT_EQ(truecolour.width, width);
        EXPECT_EQ(truecolour.height, height);
        EXPECT_EQ(truecolour.rgb, image.pixels) << width << " x " << height;
        EXPECT_EQ(indexed.rgb, image.pixels) << width << " x " << height;
    }
    EXPECT_TRUE(view::encode_png(view::RgbImage{}).empty());
}

}  // namespace
}  // namespace quorl::testing
