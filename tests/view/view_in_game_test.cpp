// The figures of the terrain as the game shows it: every pixel at each of
// the 32 light levels of the folder's luminance table, against its source
// faded the same way, worked out here the plain way and compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "formats/map_file.hpp"
#include "formats/texture_read.hpp"
#include "support/image_files.hpp"
#include "colour/colour_difference.hpp"
#include "view/in_game_pictures.hpp"
#include "view/report.hpp"
#include "view_support.hpp"

namespace quorl::testing {
namespace {

namespace fs = std::filesystem;

// The plain figure: each pixel, each row, the faded source worked out in
// doubles and measured with the viewer's CIEDE2000.
struct Plain {
    // Holds sums while pixels are being added; expect_figures divides them by the pixel count, so
    // they are not means until then.
    std::array<double, 32> rows{};
    std::vector<double> all;  // every (row, pixel) difference
};

// Without fog the channel falls evenly from s at row 0 to s / 32 at row 31. With fog it runs from
// pure f at row 0 to pure s at row 16, then darkens to 9/24 of s at row 31. For s = 200 and f =
// 100, row 8 gives (8 * 100 + 8 * 200) / 16 = 150 and row 28 gives 200 * 12 / 24 = 100.
double channel_faded(int s, int f, int row, bool fog) {
    if (!fog) return s * (32.0 - row) / 32.0;
    if (row < 16) return ((16.0 - row) * f + row * s) / 16.0;
    return s * (40.0 - row) / 24.0;
}

// Adds one texture to whatever plain and pixels already hold, so the same function serves a single
// texture and a whole folder. A failed ASSERT leaves only this function, before anything is added;
// the caller carries on.
void add_plain(const fs::path& folder, const std::string& source, const std::string& map, const Palette& palette,
               const Bytes& lum, const std::optional<Rgb>& fog, Plain& plain, std::uint64_t& pixels) {
    std::vector<std::uint8_t> file;
    SourceImage image;
    read_texture_file({(folder / source).string(), SourceKind::kBitmap}, TextureRule::kTextureStage, file, image);
    const MapRead read = decode_map(read_file(folder / map));
    ASSERT_TRUE(read.ok) << map;
    // One palette index must stand against three source bytes, or the shared index i below would
    // pair the wrong pixels or run past the end.
    ASSERT_EQ(read.image.pixels.size() * 3, image.pixels.size());
    const Rgb f = fog.value_or(Rgb{});
    for (size_t i = 0; i < read.image.pixels.size(); ++i) {
        const std::uint8_t* s = &image.pixels[3 * i];
        for (int r = 0; r < 32; ++r) {
            // The table takes a light level and a palette entry and gives another palette entry,
            // so the colour shown is always one of the palette's own.
            const Rgb shown = palette[lum[static_cast<size_t>(r) * 256 + read.image.pixels[i]]];
            // Source bytes lie blue, green, red, hence s[2] for red. The faded value stays an
            // unrounded double, so the rounding to a palette colour counts wholly as difference.
            const colour::Lab ideal =
                colour::linear_to_lab(colour::srgb_linear_of(channel_faded(s[2], f.red, r, fog.has_value())),
                                    colour::srgb_linear_of(channel_faded(s[1], f.green, r, fog.has_value())),
                                    colour::srgb_linear_of(channel_faded(s[0], f.blue, r, fog.has_value())));
            const double d = colour::delta_e(ideal, colour::srgb_to_lab(shown.red, shown.green, shown.blue));
            plain.rows[static_cast<size_t>(r)] += d;
            plain.all.push_back(d);
        }
    }
    // Counted once per pixel, not once per row: plain.all grows by 32 values for each pixel
    // counted here.
    pixels += read.image.pixels.size();
}

// Turns the sums into figures and compares them. It needs at least one pixel, since it divides by
// the count and indexes the sorted differences.
void expect_figures(const colour::InGameFigures& got, const Plain& plain, std::uint64_t pixels, const char* what) {
    ASSERT_EQ(got.pixels, pixels) << what;
    double mean = 0;
    int worst = 0;
    for (int r = 0; r < 32; ++r) {
        const double row = plain.rows[static_cast<size_t>(r)] / static_cast<double>(pixels);
        EXPECT_NEAR(got.rows[static_cast<size_t>(r)], row, 1e-9) << what << " row " << r;
        // Every row covers the same pixels, so the mean of the 32 row means is also the mean over
        // all differences.
        mean += row / 32;
        // The strict comparison keeps the earliest row when two are equally bad, and the tally has
        // to settle ties the same way.
        if (row > plain.rows[static_cast<size_t>(worst)] / static_cast<double>(pixels)) worst = r;
    }
    EXPECT_NEAR(got.mean, mean, 1e-9) << what;
    EXPECT_EQ(got.worst_row, worst) << what;
    std::vector<double> sorted = plain.all;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank, rounded up in whole numbers: 128 pixels give 4096 differences, and (4096 * 99
    // + 99) / 100 = 4056, so index 4055 is read. The tolerance lets the tally's percentile be off
    // by 1/512, unlike the means.
    EXPECT_NEAR(got.percentile_99, sorted[(sorted.size() * 99 + 99) / 100 - 1], 1.0 / 512 + 1e-12) << what;
    const auto lost = std::count_if(sorted.begin(), sorted.end(), [](double d) { return d > 10; });
    EXPECT_DOUBLE_EQ(got.share_lost, static_cast<double>(lost) / static_cast<double>(sorted.size())) << what;
}

// Two palette textures converted by quorl, with and without fog: each
// texture's figures and the folder's are the plain ones, and the row that
// fades nothing (16 with fog, 0 without) is the full-light figure.
TEST(InGame, FiguresAreThePlainMeanOverTheLightLevels) {
    struct Case {
        const char* what;
        std::optional<Rgb> fog;
    };
    for (const Case& c : {Case{"fog", Rgb{150, 165, 190}}, Case{"black", std::nullopt}}) {
        TempDir root;
        const fs::path vale = root / "Vale";
        fs::create_directory(vale);
        write_file(vale / "rock.bmp", patterned_bmp24(16, 8, 3));
        write_file(vale / "moss.bmp", patterned_bmp24(8, 8, 40));
        // Fog is switched on by this picture lying in the folder, so it has to be written before
        // the run.
        if (c.fog) write_file(vale / "fog.bmp", solid_bmp24(2, 2, c.fog->red, c.fog->green, c.fog->blue));
        run_quorl(vale);
        const Preview preview = preview_of(vale);
        const view::QualityReport& q = preview.model.quality;
        const Bytes act = read_file(vale / "Vale.act");
        Palette palette;
        // Copies the bytes straight over the entries, which relies on Rgb being three packed bytes
        // in the file's order.
        std::memcpy(palette.data(), act.data(), sizeof palette);
        const Bytes lum = read_file(vale / "Vale.lum");
        // Kept across the loop because a folder's percentile and worst row can't be worked out
        // from those of its textures; all the differences are needed together.
        Plain folder;
        std::uint64_t folder_pixels = 0;
        ASSERT_EQ(q.textures.size(), c.fog ? 3u : 2u);  // fog.bmp is converted too
        for (const view::TextureQuality& t : q.textures) {
            ASSERT_TRUE(t.in_game.has_value()) << c.what << " " << t.source;
            Plain plain;
            std::uint64_t pixels = 0;
            add_plain(vale, t.source, t.map, palette, lum, c.fog, plain, pixels);
            add_plain(vale, t.source, t.map, palette, lum, c.fog, folder, folder_pixels);
            expect_figures(*t.in_game, plain, pixels, c.what);
            // At full light the faded source is the source itself, so this row has to agree with
            // the figure measured without any light levels.
            EXPECT_NEAR(t.in_game->rows[static_cast<size_t>(colour::full_light_row(c.fog))], t.figures->mean, 1e-9)
                << c.what;
        }
        ASSERT_TRUE(q.folder_in_game.has_value()) << c.what;
        expect_figures(*q.folder_in_game, folder, folder_pixels, c.what);
        EXPECT_NEAR(q.folder_in_game->rows[static_cast<size_t>(colour::full_light_row(c.fog))], q.folder->mean, 1e-9);
        EXPECT_TRUE(q.table_stale.empty()) << q.table_stale;
        EXPECT_EQ(preview.model.light_levels.size(), q.textures.size());
        EXPECT_EQ(preview.files.count(preview.model.row_chart.png), 1u) << preview.model.row_chart.png;
    }
}

// Each light-level picture: above, every fourth row of the table through
// the palette; below, the source faded by that row and rounded.
TEST(InGame, LightLevelsShowTheTableAboveTheFadedSource) {
    Palette palette{};
    // Red equals the entry number, so a wrong index shows up as a wrong red.
    for (int e = 0; e < 256; ++e) palette[static_cast<size_t>(e)] = Rgb{static_cast<std::uint8_t>(e), 10, 20};
    std::vector<std::uint8_t> lum(65536);
    // Each row shifts the entries by 7 more, so reading a neighbouring row gives another colour.
    // Row 4, entry 250 gives 278 % 256 = 22.
    for (int r = 0; r < 32; ++r)
        for (int e = 0; e < 256; ++e) lum[static_cast<size_t>(r) * 256 + e] = static_cast<std::uint8_t>((e + 7 * r) % 256);
    for (const std::optional<Rgb>& fog : {std::optional<Rgb>{Rgb{200, 100, 0}}, std::optional<Rgb>{}}) {
        // No texture is added to this tally, as the picture is drawn from the source and indices
        // passed beside it.
        colour::InGameTally tally(palette, lum, fog);
        SourceImage source;
        source.width = 3;
        source.height = 2;
        source.pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 255};
        const std::vector<std::uint8_t> indices = {1, 2, 3, 4, 5, 250};
        const view::RgbImage strip = view::render_light_levels(source, indices, palette, tally, fog);
        // Two pictures of 2 rows with a gap of 4 between them; across, eight panels of 3 columns
        // with gaps of 4 make 52.
        ASSERT_EQ(strip.height, 2 * 2 + 4);
        ASSERT_EQ(strip.width, 8 * (3 + 4) - 4);
        for (int level = 0; level < 8; ++level) {
            for (int i = 0; i < 6; ++i) {
                // A panel and its gap take 3 + 4 = 7 columns. Level 2, pixel 4 lies at x = 14 + 1
                // = 15, y = 1.
                const int x = level * 7 + i % 3, y = i / 3;
                const Rgb shown = palette[lum[static_cast<size_t>(4 * level) * 256 + indices[static_cast<size_t>(i)]]];
                const std::uint8_t* top = strip.pixels.data() + (static_cast<size_t>(y) * strip.width + x) * 3;
                EXPECT_EQ((std::array<std::uint8_t, 3>{top[0], top[1], top[2]}), rgb_of(shown)) << level << " " << i;
                const std::uint8_t* s = &source.pixels[3 * static_cast<size_t>(i)];
                // Uses the viewer's own fade, so this checks placing and rounding only; the
                // formula itself is checked against channel_faded in the test above.
                const colour::FadedColour f = colour::faded(Rgb{s[2], s[1], s[0]}, 4 * level, fog);
                // Skips the 2 rows of the upper picture and the gap of 4.
                const std::uint8_t* below =
                    strip.pixels.data() + (static_cast<size_t>(y + 2 + 4) * strip.width + x) * 3;
                EXPECT_EQ(below[0], std::lround(f.red)) << level << " " << i;
                EXPECT_EQ(below[1], std::lround(f.green));
                EXPECT_EQ(below[2], std::lround(f.blue));
            }
        }
    }
}

// A texture of 256 x 256 pixels has its colours of one entry merged by
// their two low bits: its figures stay within 0.02 of the exact ones, every
// pixel counted; a smaller one is measured exactly.
TEST(InGame, LargeTexturesMergeCloseColours) {
    Palette palette{};
    for (int e = 0; e < 256; ++e)
        palette[static_cast<size_t>(e)] = Rgb{static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(255 - e),
                                              static_cast<std::uint8_t>((e * 37) % 256)};
    std::vector<std::uint8_t> lum(65536);
    for (int r = 0; r < 32; ++r)
        for (int e = 0; e < 256; ++e) lum[static_cast<size_t>(r) * 256 + e] = static_cast<std::uint8_t>(e * (32 - r) / 32);
    // Red and index are both x ^ y, while blue and green vary separately, so one entry gathers
    // many different source colours, which merging needs to have any effect.
    SourceImage source;
    source.width = source.height = 256;
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            source.pixels.insert(source.pixels.end(), {static_cast<std::uint8_t>((x * 7 + y) % 256),
                                                       static_cast<std::uint8_t>(255 - x),
                                                       static_cast<std::uint8_t>(x ^ y)});
            indices.push_back(static_cast<std::uint8_t>(x ^ y));
        }
    // Below this count add_texture would measure exactly, and the comparison would show nothing
    // about merging.
    ASSERT_GE(indices.size(), colour::kMergeFrom);
    colour::InGameTally merged(palette, lum, std::nullopt), exact(palette, lum, std::nullopt);
    merged.add_texture(source, indices);
    exact.add_texture_exact(source, indices);
    const auto m = merged.figures(), x = exact.figures();
    ASSERT_TRUE(m && x);
    EXPECT_EQ(m->pixels, x->pixels);
    EXPECT_NE(m->mean, x->mean);  // merged indeed
    EXPECT_NEAR(m->mean, x->mean, 0.02);
    // A single row is allowed a wider error than the mean, where errors of different rows can
    // partly cancel.
    for (int r = 0; r < 32; ++r) EXPECT_NEAR(m->rows[static_cast<size_t>(r)], x->rows[static_cast<size_t>(r)], 0.05) << r;

    // One row fewer gives 65280 pixels. Rows are stored one after another, so cutting the end
    // leaves the remaining pixels matched with the first 65280 indices.
    SourceImage small = source;
    small.height = 255;
    small.pixels.resize(256 * 255 * 3);
    colour::InGameTally below(palette, lum, std::nullopt), below_exact(palette, lum, std::nullopt);
    below.add_texture(small, std::span(indices).first(256 * 255));
    below_exact.add_texture_exact(small, std::span(indices).first(256 * 255));
    // Compared for equality, not nearness: any merging at this size would shift the mean.
    EXPECT_EQ(below.figures()->mean, below_exact.figures()->mean);
}

// No table of 65536 bytes: no in-game figures and the reason; a table
// that is not the palette's: the figures kept and marked stale.
TEST(InGame, AMissingOrStaleTableIsSaid) {
    TempDir root;
    const fs::path vale = root / "Vale";
    fs::create_directory(vale);
    write_file(vale / "rock.bmp", patterned_bmp24(8, 8, 5));
    run_quorl(vale);
    Bytes lum = read_file(vale / "Vale.lum");
    // Flips one bit in row 17 and keeps the length, so only a comparison of contents can tell that
    // the table is stale.
    lum[17 * 256 + 3] ^= 1;
    write_file(vale / "Vale.lum", lum);
    Preview stale = preview_of(vale);
    EXPECT_FALSE(stale.model.quality.table_stale.empty());
    ASSERT_TRUE(stale.model.quality.folder_in_game.has_value());
    EXPECT_NE(view::report_json(stale.model).find("\"stale\": \"the luminance table"), std::string::npos);

    // The short table comes first and the empty one stands for no file at all, so the second round
    // removes what the first one wrote.
    for (const Bytes& bytes : {Bytes(100, 0), Bytes{}}) {
        if (bytes.empty()) fs::remove(vale / "Vale.lum");
        else write_file(vale / "Vale.lum", bytes);
        const Preview none = preview_of(vale);
        EXPECT_FALSE(none.model.quality.folder_in_game.has_value());
        EXPECT_FALSE(none.model.quality.textures.front().in_game.has_value());
        EXPECT_EQ(none.model.quality.in_game_none, "the folder has no luminance table of 65536 bytes");
        EXPECT_TRUE(none.model.light_levels.empty());
    }
}

}  // namespace
}  // namespace quorl::testing
