// The texture pictures of a folder's preview: every source beside its
// .map levels, the .map files no source makes, and how far each level 0
// is from its source.
#include <algorithm>
#include <array>
#include <filesystem>
#include <future>
#include <memory>
#include <set>

#include "console/console.hpp"
#include "formats/failure_words.hpp"
#include "formats/file_io.hpp"
#include "formats/map_file.hpp"
#include "formats/texture_read.hpp"
#include "matching/fast_matching.hpp"
#include "rules/texture_road.hpp"
#include "platform/failures.hpp"
#include "platform/platform.hpp"
#include "textures/textures.hpp"
#include "view/png_writer.hpp"
#include "view/preview_parts.hpp"
#include "view/in_game_pictures.hpp"
#include "view/texture_verdicts.hpp"
#include "view/quality.hpp"
#include "view/render.hpp"

namespace quorl::view {
namespace {

namespace fs = std::filesystem;

// Textures of fewer pixels are measured on the drawing thread: a thread
// of its own would cost more than it saves.
constexpr size_t kSecondThreadFrom = 16384;
// Folders with more textures than this get a progress line at every tenth.
constexpr size_t kProgressFrom = 20;

// Beside a TGA: its rows are drawn in the order its origin flag gives, as
// the game reads them, which some editors ignore.
constexpr char kTgaOrigin[] =
    "; drawn as the game reads the file's origin flag, so some editors show it upside down";

// Level 0's pixels against the source: their figures and, when there are
// some, the heat map as a PNG file.
struct Measured {
    std::optional<Quality> figures;
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> steps;  // its pixels as steps of the heat palette
};

// The longest side of a texture's small picture on its folded line.
constexpr std::int32_t kThumbnailSide = 32;

// The folder's textures beside what the tool makes of them: each
// texture's state as read, the palette's use by the level-0 .map files,
// and what comparing a level with its source takes (the matcher of the
// palette, the difference buffers used again from texture to texture).
class TextureComparison {
public:
    TextureComparison(const FolderContents& folder, Console& console, PreviewDraft& draft)
        : folder_(folder), console_(console), draft_(draft), differences_cache_(folder.palette) {
        if (draft.luminance) {
            texture_tally_.emplace(folder.palette, *draft.luminance, folder.fog_colour());
            folder_tally_.emplace(folder.palette, *draft.luminance, folder.fog_colour());
        }
    }

    void preview_textures() {
        const std::vector<TextureSource> sources = texture_sources(folder_.files);
        const size_t total = sources.size();
        if (total > kProgressFrom) console_.line("textures: " + std::to_string(total));
        states_.reserve(total);
        for (size_t i = 0; i < total; ++i) {
            states_.push_back({});
            TextureState& t = states_.back();
            t.source = sources[i].name;
            t.kind = sources[i].kind;
            t.anchor = numbered('t', i + 1);
            draft_.preview.textures.push_back(preview_texture(t));
            if (total > kProgressFrom && (i + 1) * 10 / total != i * 10 / total)
                console_.line("  " + std::to_string(i + 1) + " of " + std::to_string(total));
        }
        texture_findings(states_, draft_.found);
    }

    // .map files that no source of the folder makes or would make.
    void preview_other_maps() {
        std::set<std::string> known;
        for (const TextureState& t : states_)
            for (const LevelState& level : t.levels) known.insert(lower_ascii(level.name));
        size_t number = 0;
        for (const auto& name : folder_.files.entries("*.map")) {
            if (known.count(lower_ascii(name))) continue;
            TexturePreview page;
            page.anchor = numbered('m', ++number);
            LevelState state;
            state.stored = name;
            Picture picture;
            picture.title = name;
            read_map(state, picture, "");
            if (state.map.ok) {
                page.zoom = zoom_for(state.map.image.width, state.map.image.height);
                draw_map(state, picture, page.anchor, page.zoom);
            }
            page.maps.push_back(std::move(picture));
            draft_.found.inform(name, "is made by no texture of the folder", page.anchor);
            draft_.preview.other_maps.push_back(std::move(page));
        }
    }

    void preview_quality() {
        QualityReport& quality = draft_.preview.quality;
        order_worst_first(quality.textures);
        quality.unused_terrain = unused_terrain_entries(quality.use);
        quality.folder = summarise(folder_differences_, scratch_);
        folder_differences_ = {};
        quality.table_stale = draft_.luminance_stale;
        if (!folder_tally_) {
            quality.in_game_none = "the folder has no luminance table of 65536 bytes";
        } else if (quality.folder) {
            quality.folder_in_game = folder_tally_->figures();
        }
        draft_.preview.fog = folder_.fog.found;
        // The light levels in the quality table's order, worst first.
        std::vector<LightLevels> ordered;
        for (const TextureQuality& t : quality.textures)
            for (LightLevels& l : light_levels_)
                if (l.anchor == t.anchor) ordered.push_back(std::move(l));
        draft_.preview.light_levels = std::move(ordered);
        if (quality.folder_in_game) {
            const RgbImage chart = render_row_chart(*quality.folder_in_game);
            Picture& rows = draft_.preview.row_chart;
            rows.title = "\u0394E at each light level";
            rows.caption = "the folder's mean \u0394E at each of the 32 rows of the luminance table, row 0 at the left" +
                           std::string(folder_.fog.found ? " (the fog colour)" : " (full light)");
            rows.width = chart.width;
            rows.height = chart.height;
            draft_.save_png(rows, "light-levels-chart.png", encode_png(chart));
        }
        const RgbImage legend = render_heat_legend();
        Picture& picture = draft_.preview.heat_legend;
        picture.title = "\u0394E scale";
        picture.caption = "0: the same colour; about 1: the least the eye sees side by side; "
                          "10 and more: another colour";
        picture.width = legend.width;
        picture.height = legend.height;
        draft_.save_png(picture, "delta-e-scale.png", encode_png(legend));
    }

private:
    // The matcher of the folder's palette, made on first use.
    WeightedMatcher& matcher() {
        if (!matcher_) matcher_ = std::make_unique<WeightedMatcher>(folder_.palette);
        return *matcher_;
    }

    TexturePreview preview_texture(TextureState& t) {
        TexturePreview page;
        page.anchor = t.anchor;
        SourceImage image;
        read_source(folder_.files, t, image);
        if (t.read) page.zoom = zoom_for(t.width, t.height);
        const TextureNames made = texture_names(t.source, source_extension(t.kind),
                                                [&](const std::string& name) { return folder_.files.has(name); });
        t.auto_mip = made.auto_mip;
        t.halvings = halvings_of(t.width, t.height);
        std::vector<std::string> names{made.level0};
        if (t.auto_mip) names.insert(names.end(), made.levels.begin(), made.levels.end());

        // What the tool would write now, when that does not depend on the
        // rest of the run.
        std::vector<std::vector<std::uint8_t>> expected;
        if (converted(t) && !folder_.dithered)
            expected = undithered_map_files(image, t.bytes_per_pixel, t.auto_mip, matcher());

        TextureQuality quality;
        quality.source = t.source;
        quality.map = made.level0;
        quality.anchor = t.anchor;
        std::vector<std::uint8_t> measured;  // level 0's pixels, while they are measured
        std::future<Measured> figures;
        std::error_code error;
        const auto source_time = fs::last_write_time(platform::file_path(folder_.path_of(t.source)), error);
        const bool source_dated = !error;
        for (size_t level = 0; level < names.size(); ++level) {
            LevelState state;
            state.level = static_cast<int>(level);
            state.name = names[level];
            Picture picture;
            picture.title = state.name;
            const std::string which = "level " + std::to_string(level) + ", ";
            if (const auto stored = folder_.find(state.name)) {
                state.stored = picture.title = *stored;
                const auto bytes = read_map(state, picture, which);
                if (level < expected.size() && bytes)
                    state.content = *bytes == expected[level] ? LevelState::Content::kSame : LevelState::Content::kDiffers;
                if (level == 0 && measurable(t, state, quality)) {
                    // The differences are worked out on a second thread
                    // while this one draws the pictures.
                    measured = state.map.image.pixels;
                    const bool sixteen_bit = state.map.image.sixteen_bit;
                    const auto work = [this, &image, &measured, sixteen_bit] {
                        return measure(image, measured, sixteen_bit);
                    };
                    figures = measured.size() < kSecondThreadFrom ? std::async(std::launch::deferred, work)
                                                                  : std::async(std::launch::async, work);
                }
                if (level == 0 && state.map.ok && !t.read) page.zoom = zoom_for(state.map.image.width, state.map.image.height);
                if (level == 0 && state.map.ok && !state.map.image.sixteen_bit) draw_entry_use(state, page);
                if (state.map.ok) draw_map(state, picture, t.anchor, page.zoom);
                const auto map_time = fs::last_write_time(platform::file_path(folder_.path_of(*stored)), error);
                state.older = state.read && source_dated && !error && map_time < source_time;
                if (!platform::may_replace(folder_.path_of(*stored)))
                    state.unreplaceable = failure_words(
                        platform::why_not_written(folder_.path_of(*stored), platform::last_error_code()),
                        FileAction::kWrite, "quorl");
            } else {
                picture.caption = which + "missing";
            }
            state.map.image.pixels = {};
            page.maps.push_back(std::move(picture));
            t.levels.push_back(std::move(state));
        }
        draw_source(t, image, page);
        if (figures.valid()) take_figures(t, figures.get(), image, measured, page, quality);
        conversion_verdict(t, quality);
        draft_.preview.quality.textures.push_back(std::move(quality));
        return page;
    }

    // The source's picture, or why it has none; the texture's small
    // picture of it.
    void draw_source(const TextureState& t, const SourceImage& image, TexturePreview& page) {
        Picture& source = page.source_picture;
        source.title = t.source;
        if (!t.read) {
            source.caption = std::string("not read: ") + refusal_reason(t.read);
            return;
        }
        source.caption = source_kind(t) + ", " + size_text(t.width, t.height) +
                         (t.kind == SourceKind::kTarga ? kTgaOrigin : "");
        source.width = t.width;
        source.height = t.height;
        if (image.pixels.empty()) return;
        const RgbImage drawn = render_source(image, t.bytes_per_pixel);
        draft_.save_png(source, t.anchor + "-" + file_safe(t.source) + ".png", encode_png(drawn));
        draft_.save_small(source, drawn, page.zoom);
        draw_thumbnail(drawn, page);
    }

    void draw_thumbnail(const RgbImage& drawn, TexturePreview& page) {
        const double zoom = std::min(1.0, static_cast<double>(kThumbnailSide) / std::max(drawn.width, drawn.height));
        const std::int32_t width = shown_side(drawn.width, zoom), height = shown_side(drawn.height, zoom);
        Picture& thumbnail = page.thumbnail;
        thumbnail.title = page.source_picture.title;
        thumbnail.width = width;
        thumbnail.height = height;
        draft_.save_png(thumbnail, page.anchor + "-thumb.png",
                        encode_png(zoom < 1 ? area_scaled(drawn, width, height) : drawn));
    }

    // The palette entries level 0 uses, lit on a 16 x 16 chart.
    void draw_entry_use(const LevelState& level, TexturePreview& page) {
        std::array<bool, kPaletteEntries> used{};
        for (const std::uint8_t index : level.map.image.pixels) used[index] = true;
        size_t count = 0;
        for (const bool u : used) count += u;
        const RgbImage chart = render_entry_use(folder_.palette, used);
        Picture& picture = page.entries;
        picture.title = "entries of " + level.stored;
        picture.caption = std::to_string(count) + " of the 256 entries used, laid out as on the chart";
        picture.width = chart.width;
        picture.height = chart.height;
        draft_.save_png(picture, page.anchor + "-entries.png", encode_png(chart));
    }

    // Level 0's figures and its difference picture, when it has pixels to
    // measure that are not all transparent.
    void take_figures(const TextureState& t, const Measured& measured, const SourceImage& image,
                      const std::vector<std::uint8_t>& pixels, TexturePreview& page, TextureQuality& quality) {
        quality.figures = measured.figures;
        if (!quality.figures) {
            quality.no_figures = pixels.empty() ? "it has no pixels" : "none of its pixels is opaque";
            return;
        }
        const LevelState& first = t.levels.front();
        quality.alpha = first.map.image.sixteen_bit;
        quality.indexed = !quality.alpha;
        quality.texture_pixels = static_cast<std::uint64_t>(t.width) * static_cast<std::uint64_t>(t.height);
        quality.stale = staleness(first);
        Picture& picture = page.difference;
        picture.title = "\u0394E of " + first.stored;
        picture.caption = "how far each pixel is from the source";
        if (quality.alpha)
            picture.caption += "; " + thousands(quality.figures->pixels) + " of its " +
                               thousands(quality.texture_pixels) +
                               " pixels scored, the fully opaque ones: only those are drawn as they are";
        if (quality.indexed && texture_tally_) {
            quality.in_game = texture_tally_->figures();
            if (quality.stale.empty()) folder_tally_->merge(*texture_tally_);
            LightLevels levels;
            levels.anchor = t.anchor;
            levels.source = t.source;
            const RgbImage strip = render_light_levels(image, pixels, folder_.palette, *texture_tally_, folder_.fog_colour());
            levels.picture.title = first.stored + " in the game";
            levels.picture.caption = "above: as the game shows it at light levels 0, 4, 8 \u2026 28; below: the "
                                     "source faded the same way";
            levels.picture.width = strip.width;
            levels.picture.height = strip.height;
            draft_.save_png(levels.picture, t.anchor + "-light-levels.png", encode_png(strip));
            light_levels_.push_back(std::move(levels));
        }
        if (quality.indexed) {
            if (quality.stale.empty()) {
                // The differences of this texture are still those of the
                // measuring (it is done when its figures are taken).
                folder_differences_.insert(folder_differences_.end(), differences_.begin(), differences_.end());
                ++draft_.preview.quality.folder_textures;
            } else {
                ++draft_.preview.quality.folder_stale_left_out;
            }
        }
        if (!quality.stale.empty()) picture.caption += "; stale: " + quality.stale + ", so these are the figures of "
                                                       "an old conversion";
        picture.caption += "; the scale is under Quality";
        picture.width = t.width;
        picture.height = t.height;
        draft_.save_png(picture, t.anchor + "-delta-e.png", measured.png);
        if (page.zoom < 1)
            draft_.save_small(picture, render_indexed(t.width, t.height, heat_palette_, measured.steps), page.zoom);
        quality.difference_png = picture.png;
    }

    // Reads a .map and its header; the caption starts with prefix. The
    // file's bytes when it could be read.
    std::optional<std::vector<std::uint8_t>> read_map(LevelState& state, Picture& picture, const std::string& prefix) {
        auto bytes = read_regular_file(folder_.path_of(state.stored), kMaxMapFileBytes);
        if (!bytes) {
            picture.caption = prefix + "not a file that can be read";
            return std::nullopt;
        }
        state.read = true;
        state.map = decode_map(*bytes);
        if (!state.map.ok) {
            picture.caption = prefix + "damaged, " + state.map.problem;
            return bytes;
        }
        const MapImage& map = state.map.image;
        picture.caption = prefix + (map.sixteen_bit ? "ARGB4444, " : "8-bit, ") + size_text(map.width, map.height);
        return bytes;
    }

    // Draws a .map as the game shows it: first row at the top, indices
    // through the palette, ARGB4444 over the checkerboard. The PNG's name
    // starts with stem.
    void draw_map(const LevelState& state, Picture& picture, const std::string& stem, double zoom = 1) {
        const MapImage& map = state.map.image;
        picture.width = map.width;
        picture.height = map.height;
        if (map.pixels.empty()) return;
        draft_.save_png(picture, stem + "-" + file_safe(state.stored) + ".png",
                        map.sixteen_bit ? encode_png(render_argb4444(map.width, map.height, map.pixels))
                                        : encode_indexed_png(map.width, map.height, folder_.palette, map.pixels));
        if (zoom < 1)
            draft_.save_small(picture,
                              map.sixteen_bit ? render_argb4444(map.width, map.height, map.pixels)
                                              : render_indexed(map.width, map.height, folder_.palette, map.pixels),
                              zoom);
    }

    // Whether level 0 can be measured against its source; if not, why not.
    // Counts the palette's use by its pixels besides.
    bool measurable(const TextureState& t, const LevelState& level, TextureQuality& quality) {
        const MapImage& map = level.map.image;
        if (level.map.ok && !map.sixteen_bit && counted_maps_.insert(level.stored).second) {
            count_entries(map.pixels, draft_.preview.quality.use);
            ++draft_.preview.quality.maps_counted;
        }
        if (!converted(t)) return false;
        if (!level.read) {
            quality.no_figures = "its .map cannot be read";
        } else if (!level.map.ok) {
            quality.no_figures = "its .map is damaged";
        } else if (!fits_source(t, level)) {
            quality.no_figures = "its .map is of another size or form than the source gives";
        } else {
            return true;
        }
        return false;
    }

    Measured measure(const SourceImage& image, const std::vector<std::uint8_t>& pixels, bool sixteen_bit) {
        if (sixteen_bit) {
            argb4444_differences(image, pixels, differences_);
        } else {
            indexed_differences(image, pixels, differences_cache_, differences_);
            if (texture_tally_) {
                texture_tally_->clear();
                texture_tally_->add_texture(image, pixels);
            }
        }
        Measured out{summarise(differences_, scratch_), {}, {}};
        if (out.figures) {
            out.steps = heat_steps(image.width, image.height, differences_);
            out.png = encode_indexed_png(image.width, image.height, heat_palette_, out.steps);
        }
        return out;
    }

    const FolderContents& folder_;
    Console& console_;
    PreviewDraft& draft_;
    DifferenceCache differences_cache_;
    std::vector<double> differences_, scratch_;  // used again from texture to texture
    std::vector<double> folder_differences_;     // of the palette textures, for the folder's figures
    const Palette heat_palette_ = heat_palette();
    std::unique_ptr<WeightedMatcher> matcher_;
    std::vector<TextureState> states_;
    std::set<std::string> counted_maps_;  // level-0 .map files counted in the palette's use
    // The texture measured at the light levels, and the folder's palette
    // textures together; only when the folder has a luminance table.
    std::optional<InGameTally> texture_tally_, folder_tally_;
    std::vector<LightLevels> light_levels_;
};

}  // namespace

void preview_textures(const FolderContents& folder, Console& console, PreviewDraft& draft) {
    TextureComparison textures(folder, console, draft);
    textures.preview_textures();
    textures.preview_other_maps();
    textures.preview_quality();
}

}  // namespace quorl::view
