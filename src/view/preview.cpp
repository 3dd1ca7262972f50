#include "view/preview.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/formats.hpp"
#include "formats/settings_fragment.hpp"
#include "matching/fast_matching.hpp"
#include "pipeline/pipeline.hpp"
#include "platform/platform.hpp"
#include "tables/tables.hpp"
#include "textures/textures.hpp"
#include "view/png_writer.hpp"
#include "view/render.hpp"

namespace quorl::view {
namespace {

namespace fs = std::filesystem;

constexpr size_t kTableBytes = kTableCells;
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

// One level of a texture as the folder holds it.
struct LevelState {
    int level = 0;
    std::string name;    // as the tool names it
    std::string stored;  // as the folder stores it; empty when there is none
    bool read = false;   // a regular file that could be read
    MapRead map;         // its header (the pixels are dropped once drawn)
    bool older = false;  // older than its source
};

// One source and what the tool makes of it.
struct TextureState {
    std::string source;
    SourceKind kind = SourceKind::kBitmap;
    Decoded read;
    bool too_wide = false;
    std::int32_t width = 0, height = 0;
    int bytes_per_pixel = 3;
    bool auto_mip = false;
    int halvings = 0;  // how many of the three levels its size allows
    std::vector<LevelState> levels;
    std::string anchor;
};

bool converted(const TextureState& t) { return static_cast<bool>(t.read) && !t.too_wide; }

// How many of the three levels the box filter can make from a size.
int halvings_of(std::int32_t width, std::int32_t height) {
    SourceImage size;
    size.width = width;
    size.height = height;
    int k = 0;
    while (k < 3 && can_halve(size)) {
        size.width /= 2, size.height /= 2, ++k;
    }
    return k;
}

std::string source_kind(const TextureState& t) {
    if (t.kind == SourceKind::kBitmap) return std::to_string(t.read.bits) + "-bit bitmap";
    return t.bytes_per_pixel == 4 ? "32-bit TGA, alpha over a checkerboard" : "24-bit TGA";
}

// What a modder can do about a source the tool refuses, where the reason's
// own words do not already say it.
std::string advice_for(Refusal refusal) {
    switch (refusal) {
        case Refusal::kUnreadable: return "make it a file that can be read, or remove it";
        case Refusal::kTruncated: return "save it again from the image editor";
        case Refusal::kTooLarge: return "make it smaller";
        default: return "";
    }
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

const char kRunTheTool[] = "run quorl on the folder to make it again";

class Builder {
public:
    Builder(const std::string& folder, const Palette& palette, Console& console, const SaveFile& save)
        : palette_(palette), console_(console), save_(save) {
        preview_.folder = folder;
        preview_.dithered = listing_.contains("dither");
    }

    FolderPreview run() {
        preview_palette();
        preview_tables();
        preview_textures();
        preview_other_maps();
        preview_trn();
        return std::move(preview_);
    }

private:
    void finding(std::string file, std::string text, std::string advice, std::string anchor) {
        preview_.findings.push_back({std::move(file), std::move(text), std::move(advice), "", std::move(anchor)});
    }
    void note(std::string file, std::string text, std::string anchor, std::string detail = "") {
        preview_.notes.push_back({std::move(file), std::move(text), "", std::move(detail), std::move(anchor)});
    }

    // Saves a picture's PNG under png; on failure the picture is left
    // without one and the name is remembered.
    void save_png(Picture& picture, const std::string& png, const std::vector<std::uint8_t>& bytes) {
        if (!bytes.empty() && save_(png, bytes)) {
            picture.png = png;
        } else {
            preview_.unwritten.push_back(png);
        }
    }

    void preview_palette() {
        const RgbImage chart = render_palette(palette_);
        preview_.palette.title = preview_.folder + ".act";
        preview_.palette.caption = "256 entries; the terrain entries 96 to 223 framed";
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
        struct Kind {
            TableKind kind;
            const char* extension;
            const char* title;
        };
        static const Kind kinds[3] = {{TableKind::kTranslucency, table_extension(TableKind::kTranslucency) + 1, "translucency"},
                                      {TableKind::kAlpha, table_extension(TableKind::kAlpha) + 1, "alpha blend"},
                                      {TableKind::kLuminance, table_extension(TableKind::kLuminance) + 1, "luminance"}};
        for (const Kind& kind : kinds) {
            TablePreview table;
            const std::string name = preview_.folder + table_extension(kind.kind);
            table.anchor = std::string("table-") + kind.extension;
            table.picture.title = name;
            table.picture.caption = std::string(kind.title) + " table: row r, column e is cell r x 256 + e";
            const auto stored = listing_.find(name);
            if (!stored) {
                table.status = "missing";
                finding(name, "is missing", "run quorl on the folder to make it", table.anchor);
                preview_.tables.push_back(std::move(table));
                continue;
            }
            table.picture.title = *stored;
            const auto bytes = read_regular_file(*stored, kTableBytes + 1);
            if (!bytes) {
                table.status = "not a file that can be read";
                finding(*stored, "is not a file that can be read", "remove it, so that the table can be made",
                        table.anchor);
            } else if (bytes->size() != kTableBytes) {
                table.status = std::to_string(bytes->size()) + " bytes; a table has " + std::to_string(kTableCells);
                finding(*stored, "is " + std::to_string(bytes->size()) + " bytes long, not a " + std::to_string(kTableCells) + "-byte table",
                        "delete it to have it made again", table.anchor);
            } else {
                table.picture.width = table.picture.height = kTableSide;
                save_png(table.picture, "table-" + std::string(kind.extension) + ".png",
                         encode_indexed_png(kTableSide, kTableSide, palette_, *bytes));
                compare_table(table, *stored, *bytes, kind.kind);
            }
            preview_.tables.push_back(std::move(table));
        }
    }

    // Compares a table with the one the tool makes of the current palette.
    void compare_table(TablePreview& table, const std::string& name, const std::vector<std::uint8_t>& bytes,
                       TableKind kind) {
        LookupTable expected;
        switch (kind) {
            case TableKind::kTranslucency: {
                if (preview_.dithered) {
                    table.status = "not compared: the folder is dithered";
                    note(name,
                         "is not compared with the palette: with dithering its cells depend on everything "
                         "matched before it in the run",
                         table.anchor);
                    return;
                }
                DitherState off;
                WeightedMatcher matcher(palette_);
                expected = build_translucency_table(matcher, off);
                break;
            }
            case TableKind::kAlpha: expected = build_alpha_table(palette_); break;
            case TableKind::kLuminance: {
                const std::optional<Rgb> fog = fog_colour();
                expected = fog ? build_fog_luminance_table(palette_, *fog) : build_black_luminance_table(palette_);
                break;
            }
        }
        size_t differ = 0;
        for (size_t i = 0; i < kTableBytes; ++i) differ += bytes[i] != expected[i];
        if (differ == 0) {
            table.status = "as the current palette gives it";
            return;
        }
        table.status = std::to_string(differ) + " of " + std::to_string(kTableCells) + " cells differ from what the current palette gives";
        finding(name,
                kind == TableKind::kLuminance ? "made from an older palette or another fog colour"
                                              : "made from an older palette",
                "delete it to have it made again", table.anchor);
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
        texture_findings();
    }

    TexturePreview preview_texture(TextureState& t) {
        TexturePreview page;
        page.anchor = t.anchor;
        SourceImage image;
        read_source(t, image);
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
        image = SourceImage{};

        const TextureNames made = texture_names(t.source, source_extension(t.kind),
                                                [&](const std::string& name) { return listing_.contains(name); });
        t.auto_mip = made.auto_mip;
        t.halvings = halvings_of(t.width, t.height);
        std::vector<std::string> names{made.level0};
        if (t.auto_mip) names.insert(names.end(), made.levels.begin(), made.levels.end());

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
                draw_map(state, picture, which, t.anchor);
                const auto map_time = fs::last_write_time(platform::file_path(*stored), error);
                state.older = state.read && source_dated && !error && map_time < source_time;
            } else {
                picture.caption = which + "missing";
            }
            page.maps.push_back(std::move(picture));
            t.levels.push_back(std::move(state));
        }
        return page;
    }

    // Reads a .map and draws it as the game shows it: first row at the top,
    // indices through the palette, ARGB4444 over the checkerboard. The
    // caption starts with prefix; the PNG's name with stem.
    void draw_map(LevelState& state, Picture& picture, const std::string& prefix, const std::string& stem) {
        const auto bytes = read_regular_file(state.stored, kMaxMapFileBytes);
        if (!bytes) {
            picture.caption = prefix + "not a file that can be read";
            return;
        }
        state.read = true;
        state.map = decode_map(*bytes);
        if (!state.map.ok) {
            picture.caption = prefix + "damaged, " + state.map.problem;
            return;
        }
        MapImage& map = state.map.image;
        picture.caption = prefix + (map.sixteen_bit ? "ARGB4444, " : "8-bit, ") + size_text(map.width, map.height);
        picture.width = map.width;
        picture.height = map.height;
        if (!map.pixels.empty())
            save_png(picture, stem + "-" + file_safe(state.stored) + ".png",
                     map.sixteen_bit ? encode_png(render_argb4444(map.width, map.height, map.pixels))
                                     : encode_indexed_png(map.width, map.height, palette_, map.pixels));
        map.pixels = {};
    }

    // Which texture writes which .map: every level the tool makes, by the
    // name's lower-cased form (names that differ only in case are one file
    // where the game runs).
    std::map<std::string, std::vector<std::pair<size_t, int>>> claims() const {
        std::map<std::string, std::vector<std::pair<size_t, int>>> made;
        for (size_t i = 0; i < states_.size(); ++i) {
            const TextureState& t = states_[i];
            if (!converted(t)) continue;
            for (const LevelState& level : t.levels)
                if (level.level == 0 || level.level <= t.halvings)
                    made[lower_ascii(level.name)].emplace_back(i, level.level);
        }
        return made;
    }

    void texture_findings() {
        const auto made = claims();
        const auto shared = [&](const std::string& name) { return made.at(lower_ascii(name)).size() > 1; };
        for (const TextureState& t : states_) {
            const LevelState& first = t.levels.front();
            if (!t.read) {
                std::string text = std::string("cannot be converted: ") + describe_refusal(t.read.refusal);
                if (!first.stored.empty()) text += " (" + first.stored + " is left from an earlier version)";
                finding(t.source, text, advice_for(t.read.refusal), t.anchor);
                continue;
            }
            if (t.too_wide) {
                finding(t.source,
                        "cannot be converted: " + std::to_string(t.width) + " pixels wide, more than a .map holds (" +
                            std::to_string(t.bytes_per_pixel == 4 ? kMaxMap16Width : kMaxMap8Width) + ")",
                        "make it narrower", t.anchor);
                continue;
            }
            if (t.read.bits == 8)
                note(t.source,
                     "is an 8-bit bitmap: the game's old tools store it upside down relative to a 24-bit one; "
                     "the preview shows both as converted",
                     t.anchor);
            std::vector<std::string> missing;
            for (const LevelState& level : t.levels) {
                const bool made_by_tool = level.level == 0 || level.level <= t.halvings;
                if (level.stored.empty()) {
                    if (made_by_tool) missing.push_back(level.name);
                    continue;
                }
                if (!made_by_tool || shared(level.name)) continue;
                check_level(t, level);
            }
            if (first.stored.empty()) {
                finding(t.source, "has no .map (" + first.name + (missing.size() > 1 ? ", nor its levels)" : ")"),
                        "run quorl on the folder", t.anchor);
            } else if (!missing.empty())
                finding(t.source, "is a mip texture without " + joined(missing), "run quorl on the folder",
                        t.anchor);
            if (t.auto_mip && t.halvings < 3) {
                static const char* const kHalves[3] = {"cannot be halved: levels 1 to 3 are",
                                                       "halves only once: levels 2 and 3 are",
                                                       "halves only twice: level 3 is"};
                finding(t.source,
                        "is a mip texture of " + size_text(t.width, t.height) + ", which " +
                            kHalves[t.halvings] + " never made",
                        "make its width and height multiples of 8", t.anchor);
            }
        }
        for (const auto& [name, makers] : made) {
            if (makers.size() < 2) continue;
            std::vector<std::string> who;
            for (const auto& [index, level] : makers)
                who.push_back(states_[index].source + " (level " + std::to_string(level) + ")");
            const LevelState& level = states_[makers.front().first].levels[static_cast<size_t>(makers.front().second)];
            finding(level.stored.empty() ? level.name : level.stored,
                    "is made by both " + joined(who) + ": the one converted later overwrites the other",
                    "rename one of the sources", states_[makers.front().first].anchor);
        }
    }

    void check_level(const TextureState& t, const LevelState& level) {
        const std::string& file = level.stored;
        if (!level.read) {
            finding(file, "is not a file that can be read", "remove it; " + std::string(kRunTheTool), t.anchor);
            return;
        }
        if (!level.map.ok) {
            finding(file, "is damaged: " + level.map.problem, kRunTheTool, t.anchor);
            return;
        }
        const MapImage& map = level.map.image;
        const std::int32_t width = t.width >> level.level, height = t.height >> level.level;
        const bool sixteen = t.bytes_per_pixel == 4;
        if (map.width != width || map.height != height || map.sixteen_bit != sixteen) {
            finding(file,
                    "is " + size_text(map.width, map.height) + (map.sixteen_bit ? " ARGB4444" : " 8-bit") +
                        " where " + t.source + " gives " + size_text(width, height) +
                        (sixteen ? " ARGB4444" : " 8-bit") + ": made from an earlier version of it",
                    kRunTheTool, t.anchor);
        } else if (level.older) {
            finding(file, "is older than " + t.source, kRunTheTool, t.anchor);
        }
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
            draw_map(state, picture, "", page.anchor);
            page.maps.push_back(std::move(picture));
            note(name, "is made by no texture of the folder", page.anchor);
            preview_.other_maps.push_back(std::move(page));
        }
    }

    void preview_trn() {
        const std::string fragment = full_fragment(preview_.folder, fog_.found);
        const auto stored = listing_.find("trn.txt");
        const auto bytes = stored ? read_regular_file(*stored, 1 << 20) : std::nullopt;
        if (!bytes) {
            note("trn.txt", "is missing; the terrain's settings need these lines", "trn", fragment);
            return;
        }
        preview_.has_trn = true;
        for (const std::uint8_t c : *bytes)
            if (c != '\r') preview_.trn_text += static_cast<char>(c);
        std::vector<std::string> unnamed;
        for (const TableKind kind : kTableKinds) {
            const std::string table = preview_.folder + table_extension(kind);
            if (listing_.contains(table) && preview_.trn_text.find(table_line(kind, table)) == std::string::npos)
                unnamed.push_back(table);
        }
        if (!unnamed.empty())
            note(*stored,
                 "does not name " + joined(unnamed) + (unnamed.size() == 1 ? ", which" : ", which all") +
                     " existed when quorl last ran; the terrain's settings need these lines",
                 "trn", fragment);
    }

    const Palette& palette_;
    Console& console_;
    const SaveFile& save_;
    Listing listing_;
    const Fog fog_ = read_fog();
    FolderPreview preview_;
    std::vector<TextureState> states_;
};

}  // namespace

FolderPreview build_preview(const std::string& folder, const Palette& palette, Console& console,
                            const SaveFile& save) {
    return Builder(folder, palette, console, save).run();
}

}  // namespace quorl::view
