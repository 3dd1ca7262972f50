// Everything quorl-palette takes from the tool itself, in one place: how
// the tool reads a folder's textures and makes their mip levels, which
// .act file it takes as the terrain palette and how, its own choice of
// terrain colours, and its rule for the entry a colour gets. The palette
// is chosen for exactly these rules, so they are the tool's own code, not
// copies of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/source_image.hpp"
#include "palette/colour.hpp"

namespace quorl {
class WeightedMatcher;
}

namespace quorl::palette_tool {

// One texture of the current directory as the tool takes it.
struct FolderTexture {
    std::string source;     // as the folder stores it
    std::string map;        // its level-0 .map
    bool read = false;      // decoded by the tool's readers
    std::string refusal;    // why not, in plain words
    bool palette = false;   // its pixels become palette indices (3-byte pixels, not too wide)
    bool counted = false;   // its level 0 counts toward the tool's own colour choice
    SourceImage level0;     // 3-byte pixels when read as such
};

// The textures in the tool's order (bitmaps, then TGA files); each level
// the tool matches with palette indices (level 0 and the mip levels it
// makes) is handed to each_level once.
std::vector<FolderTexture> read_folder_textures(const std::function<void(const SourceImage&)>& each_level);

// The folder's objects colours: objects.act over the built-in ones.
Palette objects_palette();

// The terrain colours the tool chooses itself for a folder without a
// terrain palette, from the level-0 images it counts, in its order.
Palette tool_choice(const Palette& objects, const std::vector<const SourceImage*>& counted);

// The name of the .act the tool takes as the terrain palette when the
// folder also holds extra (which may not exist yet); nothing when it
// takes none.
std::optional<std::string> terrain_palette_taken(const std::string& extra);

// Whether the tool reads a terrain file as 128 colours to be moved from
// entries 0..127 (entries 129..254 all equal to entry 128).
bool read_as_shifted(const Palette& file);

// The world palette the tool assembles from the objects colours and a
// terrain file.
Palette assembled(const Palette& objects, const Palette& terrain_file);

// Reads the first 768 bytes of a palette file over destination.
bool read_palette(const std::string& name, Palette& destination);

// Whether the folder holds the dither marker.
bool folder_dithered();

// The tool's matching rule: the weighted distance between two colours,
// and the entry 0..254 it gives a colour (ties to the lower entry).
std::int32_t tool_distance(Rgb a, Rgb b);
std::uint8_t tool_match(const Palette& palette, Rgb colour);

// Level 0's palette indices as the tool writes them, undithered, with
// the tool's matcher of one palette.
class Level0Matcher {
public:
    explicit Level0Matcher(const Palette& palette);
    ~Level0Matcher();
    Level0Matcher(const Level0Matcher&) = delete;
    Level0Matcher& operator=(const Level0Matcher&) = delete;
    std::vector<std::uint8_t> indices(const SourceImage& image);

private:
    Palette palette_;  // the matcher refers to it
    std::unique_ptr<WeightedMatcher> matcher_;
};

}  // namespace quorl::palette_tool
