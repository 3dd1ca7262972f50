// What quorl-view finds in a folder: the pictures it made of the folder's
// palette, textures and tables, and what is stale or wrong.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "palette/colour.hpp"
#include "view/findings.hpp"
#include "view/quality.hpp"

namespace quorl {
class Console;
class Folder;
}

namespace quorl::view {

// One picture of the page. png is its file in the output folder, empty
// when there is nothing to draw (a missing or unreadable file, 0 pixels).
struct Picture {
    std::string title;    // the file it shows
    std::string caption;  // what it is: kind and size, or why it is not drawn
    std::string png;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t row_height = 1;  // how many pixels high each of its rows is shown
    // When it is shown smaller than it is: its copy shrunk to that size by
    // area averaging (png stays the exact picture).
    std::string small_png;
    std::int32_t small_width = 0;
    std::int32_t small_height = 0;
};

// A source beside its .map levels (level 0 first), or a .map that no
// source makes (source_picture.title empty).
struct TexturePreview {
    std::string anchor;
    Picture source_picture;
    std::vector<Picture> maps;
    Picture difference;  // level 0's ΔE from the source; no title when there is none
    double zoom = 1;     // the scale every picture of it is shown at
    Picture entries;     // the palette entries level 0 uses; no png when it has no indices
    Picture thumbnail;   // a small picture for its folded line
};

// A palette texture at 8 of the light levels, the source faded alike below.
struct LightLevels {
    std::string anchor;  // the texture's place on the page
    std::string source;
    Picture picture;
};

struct TablePreview {
    std::string anchor;
    Picture picture;
    std::string status;  // how it compares with what the palette gives
};

// What quorl-palette's note says of the palette it chose, when the note
// names the folder's palette; each value empty when the note does not
// record it.
struct PaletteChoice {
    std::string note;         // the note's name
    std::string chosen_at;    // "YYYY-MM-DD HH:MM UTC"
    std::string mean_before;  // the mean ΔE under the palette before, as quorl-palette measured it
    std::string mean_chosen;  // and under the one it chose
    std::string before;       // what the palette before was
};

struct FolderPreview {
    std::string folder;  // the folder's name: the tool's file names start with it
    bool dithered = false;
    Picture palette;
    Palette colours{};    // the palette's entries, for the chart's hover text
    Picture heat_legend;  // the scale of the difference pictures
    std::vector<TexturePreview> textures;
    std::vector<TexturePreview> other_maps;
    std::vector<TablePreview> tables;
    bool has_trn = false;
    std::string trn_text;
    std::vector<Message> findings;
    std::vector<Message> notes;
    std::vector<Message> details;  // what only informs: on the page alone
    QualityReport quality;
    std::optional<PaletteChoice> palette_choice;  // when the palette is quorl-palette's
    bool fog = false;                       // the luminance table fades to a fog colour
    std::vector<LightLevels> light_levels;  // in the quality table's order
    Picture row_chart;                      // the folder's figure at each of the 32 rows
    std::vector<std::string> unwritten;  // pictures that could not be saved
};

// Saves one file of the preview (a name in the output folder); false when
// it cannot be written.
using SaveFile = std::function<bool(const std::string& name, std::span<const std::uint8_t> bytes)>;

// Looks at the folder files, called folder, whose palette file holds
// palette: draws every picture through save and gathers the
// findings and notes. Prints progress for a folder of many textures.
FolderPreview build_preview(const Folder& files, const std::string& folder, const Palette& palette, Console& console,
                            const SaveFile& save);

}  // namespace quorl::view
