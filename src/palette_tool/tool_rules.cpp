/*
 * Puts the tool's own rules behind a few calls, so that a palette can be tried against them.
 * read_folder_textures yields the images, and tool_choice makes a palette from the counted ones.
 * terrain_palette_taken, read_as_shifted and assembled tell which terrain file would be used, how
 * it is read and what world palette it gives. tool_match and Level0Matcher then turn colours into
 * entries of such a palette.
 */
#include "palette_tool/tool_rules.hpp"

#include <algorithm>
#include <cstring>

#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/folder_files.hpp"
#include "formats/formats.hpp"
#include "formats/texture_read.hpp"
#include "formats/map_file.hpp"
#include "matching/fast_matching.hpp"
#include "matching/matching.hpp"
#include "palette/palette_generation.hpp"
#include "pipeline/map_levels.hpp"
#include "pipeline/palette_assembly.hpp"
#include "pipeline/zeroed_histogram.hpp"
#include "textures/textures.hpp"

namespace quorl::palette_tool {

std::vector<FolderTexture> read_folder_textures(const std::function<void(const SourceImage&)>& each_level) {
    std::vector<FolderTexture> out;
    const FolderSnapshot listing;
    std::vector<std::uint8_t> file;  // each source read into the memory of the one before
    for (const TextureSource& source : find_texture_sources()) {
        FolderTexture t;
        t.source = source.name;
        const TextureNames names = texture_names(source.name, source_extension(source.kind),
                                                 [&](const std::string& name) { return listing.contains(name); });
        t.map = names.level0;
        // The texture stage's rule: what it converts, and to which form.
        const TextureRead got = read_texture_file(source, TextureRule::kTextureStage, file, t.level0);
        t.read = static_cast<bool>(got.decoded);
        // A 32-bit TGA becomes ARGB4444 words, not palette indices; the
        // palette pass counts bitmaps and 24-bit TGA files of any width.
        t.counted = t.read && got.bytes_per_pixel == 3;
        if (!t.read) {
            t.refusal = refusal_reason(got.decoded);
        } else if (got.bytes_per_pixel == 4) {
            t.level0 = SourceImage{};
        } else if (got.too_wide) {
            // A texture that is too wide stays counted and keeps its pixels, but no level of it
            // reaches each_level.
            t.refusal = kTooWideReason;
        } else {
            t.palette = true;
            each_level(t.level0);
            if (names.auto_mip) {
                // Halving works on a copy, since level0 is returned at full size. The next halving
                // overwrites the image each_level was given, so the callback must copy what it
                // wants to keep.
                SourceImage level = t.level0;
                for (int k = 1; k < kMipLevels && can_halve(level); ++k) {
                    halve_image(level, 3);
                    each_level(level);
                }
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

bool read_palette(const std::string& name, Palette& destination) { return read_palette_file(name, destination); }

Palette objects_palette() {
    Palette world = default_objects_palette();
    const auto objects = find_entries(kObjectsPalette);
    // Only the first entry found is tried. If it cannot be read, the defaults are taken afresh, so
    // nothing a failed read put into world remains.
    if (!objects.empty() && !read_palette_file(objects.front(), world)) world = default_objects_palette();
    return world;
}

Palette tool_choice(const Palette& objects, const std::vector<const SourceImage*>& counted) {
    ZeroedHistogram histogram;
    for (const SourceImage* image : counted) accumulate_histogram(*histogram, *image);
    Palette palette = objects;
    choose_colours(*histogram, palette, [] {});
    sort_palette(palette);
    return palette;
}

std::optional<std::string> terrain_palette_taken(const std::string& extra) {
    std::vector<std::string> candidates = find_entries(std::string("*") + kPaletteExtension);
    bool present = false;
    for (const std::string& name : candidates) present = present || name == extra;
    if (!present) {
        candidates.push_back(extra);
        std::stable_sort(candidates.begin(), candidates.end(), listing_order);
    }
    // The rule takes the position as well as the name, so extra has to be in its sorted place by
    // now.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (!passed_over_as_objects(candidates[i], i)) return candidates[i];
    return std::nullopt;
}

// Entry 255 is not compared. One entry that differs from entry 128, say entry 200, is enough for
// false.
bool read_as_shifted(const Palette& file) {
    for (int e = kTerrainCount + 1; e < kMatchableEntries; ++e)
        if (!(file[static_cast<size_t>(e)] == file[kTerrainCount])) return false;
    return true;
}

Palette assembled(const Palette& objects, const Palette& terrain_file) {
    CaptureConsole quiet;
    Palette world = objects;
    splice_terrain_palette(quiet, terrain_file, world);
    return world;
}

bool folder_dithered() { return entry_exists(kDitherMarker); }

std::int32_t tool_distance(Rgb a, Rgb b) {
    return weighted_distance(a.red - b.red, a.green - b.green, a.blue - b.blue);
}

std::uint8_t tool_match(const Palette& palette, Rgb colour) {
    return scan_weighted(palette, colour.red, colour.green, colour.blue);
}

// The matcher is built on the member, not the parameter, so the caller's palette may go away.
// palette_ must stay declared before matcher_, to be built first and destroyed last.
Level0Matcher::Level0Matcher(const Palette& palette)
    : palette_(palette), matcher_(std::make_unique<WeightedMatcher>(palette_)) {}
// Defined here because unique_ptr needs the whole WeightedMatcher to delete it, and the header
// only declares that class.
Level0Matcher::~Level0Matcher() = default;

// A fresh DitherState for each call carries nothing over from one image to the next.
std::vector<std::uint8_t> Level0Matcher::indices(const SourceImage& image) {
    DitherState off;
    return matcher_->quantise(off, image);
}

}  // namespace quorl::palette_tool
