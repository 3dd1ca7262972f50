#include "view/preview.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/formats.hpp"
#include "formats/game_layout.hpp"
#include "formats/settings_fragment.hpp"
#include "matching/fast_matching.hpp"
#include "pipeline/map_levels.hpp"
#include "pipeline/fog.hpp"
#include "platform/platform.hpp"
#include "tables/tables.hpp"
#include "textures/textures.hpp"
#include "view/findings.hpp"
#include "view/png_writer.hpp"
#include "view/quality.hpp"
#include "view/render.hpp"

namespace quorl::view {
namespace {

namespace fs = std::filesystem;

constexpr size_t kTableBytes = kTableCells;
// The luminance table's rows that hold data; the game reads no others.
constexpr std::int32_t kLuminanceRows = 32;
// Textures of fewer pixels are measured on the drawing thread: a thread
// of its own would cost more than it saves.
constexpr size_t kSecondThreadFrom = 16384;
// Folders with more textures than this get a progress line at every tenth.
constexpr size_t kProgressFrom = 20;

std::string size_text(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// A name safe in a URL and on every file system: letters, digits, '.',
// '-' and '_' stay, anything else becomes '_'.
std::string file_safe(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '-' || c == '_';
        if (!keep) c = '_';
    }
    return out;
}

std::string numbered(char prefix, size_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return prefix + digits;
}

// The folder's entries as listed once: stored names by their lower-cased
// form, as the tool's own searches (letter case ignored) find them.
class Listing {
public:
    Listing() {
        if (const auto names = platform::list_current_directory())
            for (const auto& name : *names) by_lower_[lower_ascii(name)].push_back(name);
        for (auto& [lowered, names] : by_lower_) std::sort(names.begin(), names.end(), listing_order);
    }

    // The stored name of an entry, letter case ignored; the exact name
    // when the folder has it.
    std::optional<std::string> find(const std::string& name) const {
        const auto it = by_lower_.find(lower_ascii(name));
        if (it == by_lower_.end()) return std::nullopt;
        for (const auto& stored : it->second)
            if (stored == name) return stored;
        return it->second.front();
    }
    bool contains(const std::string& name) const { return by_lower_.count(lower_ascii(name)) != 0; }

private:
    std::map<std::string, std::vector<std::string>> by_lower_;
};

std::string source_kind(const TextureState& t) {
    if (t.kind == SourceKind::kBitmap) return std::to_string(t.read.bits) + "-bit bitmap";
    return t.bytes_per_pixel == 4 ? "32-bit TGA, alpha over a checkerboard" : "24-bit TGA";
}

// What a table's picture shows, in plain words.
std::string table_caption(TableKind kind, bool fog) {
    switch (kind) {
        case TableKind::kTranslucency:
            return "translucency: how each colour looks through each other colour, a row for each colour behind";
        case TableKind::kAlpha:
            return "alpha blend: each colour mixed with a fixed colour (white, black, red, green and others) at 16 "
                   "strengths, a band of 16 rows for each; rows 160 to 175 leave the colours as they are";
        case TableKind::kLuminance:
            return std::string("luminance: how each colour looks at 32 light levels, ") +
                   (fog ? "fading to the fog colour (the top 16 rows from fog to full colour, then darker)"
                        : "from full colour at the top to nearly black") +
                   ". The game reads only these 32 rows; the other 224 rows of the file are empty and not drawn";
    }
    return "";
}

class Builder {
public:
    Builder(const std::string& folder, const Palette& palette, Console& console, const SaveFile& save)
        : palette_(palette), differences_cache_(palette), console_(console), save_(save) {
        preview_.folder = folder;
        preview_.dithered = listing_.contains("dither");
    }

    FolderPreview run() {
        preview_tables();
        preview_textures();
        preview_other_maps();
        preview_trn();
        preview_quality();
        preview_palette();
        preview_.findings = std::move(found_.findings);
        preview_.notes = std::move(found_.notes);
        return std::move(preview_);
    }

private:
    // Saves a picture's PNG under png; on failure the picture is left
    // without one and the name is remembered.
    void save_png(Picture& picture, const std::string& png, const std::vector<std::uint8_t>& bytes) {
        if (!bytes.empty() && save_(png, bytes)) {
            picture.png = png;
        } else {
            preview_.unwritten.push_back(png);
        }
    }

    // The chart, with the terrain entries no level-0 .map uses crossed
    // out (when there is a .map to count in).
    void preview_palette() {
        const std::vector<int> none;
        const RgbImage chart =
            render_palette(palette_, preview_.quality.maps_counted > 0 ? preview_.quality.unused_terrain : none);
        preview_.palette.title = preview_.folder + ".act";
        preview_.palette.caption = "the 256 colours, entry numbers beside the rows and columns; the terrain colours "
                                   "(entries 96 to 223) framed" +
                                   std::string(preview_.quality.unused_terrain.empty() || preview_.quality.maps_counted == 0
                                                   ? ""
                                                   : ", those no texture uses crossed out");
        preview_.palette.width = chart.width;
        preview_.palette.height = chart.height;
        save_png(preview_.palette, "palette.png", encode_png(chart));
    }

    // The colour the luminance table fades to: the first pixel of fog.bmp
    // as the tool reads it, black when it cannot be read. Nothing when the
    // folder has no fog.bmp.
    std::optional<Rgb> fog_colour() const {
        if (!fog_.found) return std::nullopt;
        return fog_.colour.value_or(Rgb{0, 0, 0});
    }

    void preview_tables() {
        for (const TableKind kind : kTableKinds) {
            const std::string extension = table_extension(kind) + 1;  // without its dot
            TablePreview table;
            TableState state;
            state.kind = kind;
            state.name = table.picture.title = preview_.folder + table_extension(kind);
            state.anchor = table.anchor = "table-" + extension;
            table.picture.caption = table_caption(kind, fog_.found);
            if (const auto stored = listing_.find(state.name)) {
                state.present = true;
                state.name = table.picture.title = *stored;
                const auto bytes = read_regular_file(*stored, kTableBytes + 1);
                state.readable = bytes.has_value();
                state.size = bytes ? bytes->size() : 0;
                if (bytes && bytes->size() == kTableBytes) {
                    draw_table(table.picture, kind, extension, *bytes);
                    compare_table(state, *bytes);
                }
            }
            table.status = table_findings(state, found_);
            preview_.tables.push_back(std::move(table));
        }
    }

    // The table through the palette, row r as row r of the picture; of the
    // luminance table only the rows that hold data, each shown taller.
    void draw_table(Picture& picture, TableKind kind, const std::string& extension,
                    const std::vector<std::uint8_t>& bytes) {
        const std::int32_t rows = kind == TableKind::kLuminance ? kLuminanceRows : kTableSide;
        picture.width = kTableSide;
        picture.height = rows;
        // 32 rows drawn 4 pixels high: half as high as the other tables.
        picture.row_height = kind == TableKind::kLuminance ? 4 : 1;
        save_png(picture, "table-" + extension + ".png",
                 encode_indexed_png(kTableSide, rows, palette_,
                                    std::span(bytes).first(static_cast<size_t>(rows) * kTableSide)));
    }

    // Compares a table with the one the tool makes of the current palette.
    void compare_table(TableState& state, const std::vector<std::uint8_t>& bytes) {
        LookupTable expected;
        switch (state.kind) {
            case TableKind::kTranslucency: {
                if (preview_.dithered) return;
                DitherState off;
                expected = build_translucency_table(palette_, off);
                break;
            }
            case TableKind::kAlpha: expected = build_alpha_table(palette_); break;
            case TableKind::kLuminance: {
                const std::optional<Rgb> fog = fog_colour();
                expected = fog ? build_fog_luminance_table(palette_, *fog) : build_black_luminance_table(palette_);
                break;
            }
        }
        state.compared = true;
        for (size_t i = 0; i < kTableBytes; ++i) state.differing_cells += bytes[i] != expected[i];
    }

    // The matcher of the folder's palette, made on first use.
    WeightedMatcher& matcher() {
        if (!matcher_) matcher_ = std::make_unique<WeightedMatcher>(palette_);
        return *matcher_;
    }

    // Reads a source as the tool does: bitmaps with the bitmap reader, TGA
    // files as 24-bit and then as 32-bit.
    void read_source(TextureState& t, SourceImage& image) {
        if (t.kind == SourceKind::kBitmap) {
            t.read = read_bmp(t.source, image);
            t.too_wide = t.read && !map_width_fits(image.width, false);
        } else {
            t.read = read_tga24(t.source, image);
            if (!t.read) {
                SourceImage deep;
                const Decoded second = read_tga32(t.source, deep);
                if (second) {
                    image = std::move(deep);
                    t.bytes_per_pixel = 4;
                    t.too_wide = !map_width_fits(image.width, true);
                }
                // The 24-bit reader's reason, unless it only objected to
                // the depth.
                if (second || t.read.refusal == Refusal::kUnsupportedDepth) t.read = second;
            }
        }
        if (t.read) t.width = image.width, t.height = image.height;
    }

    void preview_textures() {
        const std::vector<TextureSource> sources = find_texture_sources();
        const size_t total = sources.size();
        if (total > kProgressFrom) console_.line("textures: " + std::to_string(total));
        states_.reserve(total);
        for (size_t i = 0; i < total; ++i) {
            states_.push_back({});
            TextureState& t = states_.back();
            t.source = sources[i].name;
            t.kind = sources[i].kind;
            t.anchor = numbered('t', i + 1);
            preview_.textures.push_back(preview_texture(t));
            if (total > kProgressFrom && (i + 1) * 10 / total != i * 10 / total)
                console_.line("  " + std::to_string(i + 1) + " of " + std::to_string(total));
        }
        texture_findings(states_, found_);
    }

    TexturePreview preview_texture(TextureState& t) {
        TexturePreview page;
        page.anchor = t.anchor;
        SourceImage image;
        read_source(t, image);
        const TextureNames made = texture_names(t.source, source_extension(t.kind),
                                                [&](const std::string& name) { return listing_.contains(name); });
        t.auto_mip = made.auto_mip;
        t.halvings = halvings_of(t.width, t.height);
        std::vector<std::string> names{made.level0};
        if (t.auto_mip) names.insert(names.end(), made.levels.begin(), made.levels.end());

        // What the tool would write now, when that does not depend on the
        // rest of the run.
        std::vector<std::vector<std::uint8_t>> expected;
        if (converted(t) && !preview_.dithered)
            expected = undithered_map_files(image, t.bytes_per_pixel, t.auto_mip, matcher());

        TextureQuality quality{t.source, made.level0, t.anchor, std::nullopt, "", ""};
        std::vector<std::uint8_t> measured;  // level 0's pixels, while they are measured
        std::future<Measured> figures;
        std::error_code error;
        const auto source_time = fs::last_write_time(platform::file_path(t.source), error);
        const bool source_dated = !error;
        for (size_t level = 0; level < names.size(); ++level) {
            LevelState state;
            state.level = static_cast<int>(level);
            state.name = names[level];
            Picture picture;
            picture.title = state.name;
            const std::string which = "level " + std::to_string(level) + ", ";
            if (const auto stored = listing_.find(state.name)) {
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
                if (state.map.ok) draw_map(state, picture, t.anchor);
                const auto map_time = fs::last_write_time(platform::file_path(*stored), error);
                state.older = state.read && source_dated && !error && map_time < source_time;
            } else {
                picture.caption = which + "missing";
            }
            state.map.image.pixels = {};
            page.maps.push_back(std::move(picture));
            t.levels.push_back(std::move(state));
        }
        Picture& source = page.source_picture;
        source.title = t.source;
        if (!t.read) {
            source.caption = std::string("not read: ") + describe_refusal(t.read.refusal);
        } else {
            source.caption = source_kind(t) + ", " + size_text(t.width, t.height);
            source.width = t.width;
            source.height = t.height;
            if (!image.pixels.empty())
                save_png(source, t.anchor + "-" + file_safe(t.source) + ".png",
                         encode_png(render_source(image, t.bytes_per_pixel)));
        }
        const LevelState& first = t.levels.front();
        if (figures.valid()) {
            const Measured measured_figures = figures.get();
            quality.figures = measured_figures.figures;
            if (quality.figures) {
                Picture& picture = page.difference;
                picture.title = "\u0394E of " + first.stored;
                picture.caption = "how far each pixel is from the source; the scale is under Quality";
                picture.width = t.width;
                picture.height = t.height;
                save_png(picture, t.anchor + "-delta-e.png", measured_figures.png);
                quality.difference_png = picture.png;
            } else {
                quality.no_figures = measured.empty() ? "it has no pixels" : "none of its pixels is opaque";
            }
        }
        if (!first.stored.empty()) quality.map = first.stored;
        if (!t.read) {
            quality.no_figures = std::string("the source cannot be converted: ") + describe_refusal(t.read.refusal);
        } else if (t.too_wide) {
            quality.no_figures = "the source is too wide for a .map";
        } else if (first.stored.empty()) {
            quality.no_figures = "it has no .map";
        }
        preview_.quality.textures.push_back(std::move(quality));
        return page;
    }

    // Reads a .map and its header; the caption starts with prefix. The
    // file's bytes when it could be read.
    std::optional<std::vector<std::uint8_t>> read_map(LevelState& state, Picture& picture, const std::string& prefix) {
        auto bytes = read_regular_file(state.stored, kMaxMapFileBytes);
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
    void draw_map(const LevelState& state, Picture& picture, const std::string& stem) {
        const MapImage& map = state.map.image;
        picture.width = map.width;
        picture.height = map.height;
        if (!map.pixels.empty())
            save_png(picture, stem + "-" + file_safe(state.stored) + ".png",
                     map.sixteen_bit ? encode_png(render_argb4444(map.width, map.height, map.pixels))
                                     : encode_indexed_png(map.width, map.height, palette_, map.pixels));
    }

    // Whether level 0 can be measured against its source; if not, why not.
    // Counts the palette's use by its pixels besides.
    bool measurable(const TextureState& t, const LevelState& level, TextureQuality& quality) {
        const MapImage& map = level.map.image;
        if (level.map.ok && !map.sixteen_bit && counted_maps_.insert(level.stored).second) {
            count_entries(map.pixels, preview_.quality.use);
            ++preview_.quality.maps_counted;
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

    // Level 0's pixels against the source: their figures and, when there
    // are some, the heat map as a PNG file.
    struct Measured {
        std::optional<Quality> figures;
        std::vector<std::uint8_t> png;
    };
    Measured measure(const SourceImage& image, const std::vector<std::uint8_t>& pixels, bool sixteen_bit) {
        if (sixteen_bit) {
            argb4444_differences(image, pixels, differences_);
        } else {
            indexed_differences(image, pixels, differences_cache_, differences_);
        }
        Measured out{summarise(differences_, scratch_), {}};
        if (out.figures)
            out.png = encode_indexed_png(image.width, image.height, heat_palette_,
                                         heat_steps(image.width, image.height, differences_));
        return out;
    }

    // .map files that no source of the folder makes or would make.
    void preview_other_maps() {
        std::set<std::string> known;
        for (const TextureState& t : states_)
            for (const LevelState& level : t.levels) known.insert(lower_ascii(level.name));
        size_t number = 0;
        for (const auto& name : find_entries("*.map")) {
            if (known.count(lower_ascii(name))) continue;
            TexturePreview page;
            page.anchor = numbered('m', ++number);
            LevelState state;
            state.stored = name;
            Picture picture;
            picture.title = name;
            read_map(state, picture, "");
            if (state.map.ok) draw_map(state, picture, page.anchor);
            page.maps.push_back(std::move(picture));
            found_.note(name, "is made by no texture of the folder", page.anchor);
            preview_.other_maps.push_back(std::move(page));
        }
    }

    void preview_trn() {
        const auto stored = listing_.find("trn.txt");
        const auto bytes = stored ? read_regular_file(*stored, 1 << 20) : std::nullopt;
        std::optional<std::string> text;
        if (bytes) {
            preview_.has_trn = true;
            text.emplace();
            for (const std::uint8_t c : *bytes)
                if (c != '\r') *text += static_cast<char>(c);
            preview_.trn_text = *text;
        }
        std::vector<std::string> present;
        for (const TableKind kind : kTableKinds)
            if (const auto table = listing_.find(preview_.folder + table_extension(kind))) present.push_back(*table);
        trn_findings(stored, text, preview_.folder, fog_.found, present, found_);
    }

    void preview_quality() {
        order_worst_first(preview_.quality.textures);
        preview_.quality.unused_terrain = unused_terrain_entries(preview_.quality.use);
        const RgbImage legend = render_heat_legend();
        preview_.heat_legend.title = "\u0394E scale";
        preview_.heat_legend.caption = "0: the same colour; about 1: the least the eye sees side by side; "
                                       "10 and more: another colour";
        preview_.heat_legend.width = legend.width;
        preview_.heat_legend.height = legend.height;
        save_png(preview_.heat_legend, "delta-e-scale.png", encode_png(legend));
    }

    const Palette& palette_;
    DifferenceCache differences_cache_;
    std::vector<double> differences_, scratch_;  // used again from texture to texture
    const Palette heat_palette_ = heat_palette();
    Console& console_;
    const SaveFile& save_;
    Listing listing_;
    const Fog fog_ = read_fog();
    std::unique_ptr<WeightedMatcher> matcher_;
    FolderPreview preview_;
    Findings found_;
    std::vector<TextureState> states_;
    std::set<std::string> counted_maps_;  // level-0 .map files counted in the palette's use
};

}  // namespace

FolderPreview build_preview(const std::string& folder, const Palette& palette, Console& console,
                            const SaveFile& save) {
    return Builder(folder, palette, console, save).run();
}

}  // namespace quorl::view
