// What the folder run decides around its steps, as values: whether the
// folder is dithered, its fog, and for each file the run saves (the
// palette, the tables) its name, what is said before it is written and
// the lines trn.txt gains once it is. Nothing here prints or writes.
#pragma once

#include <string>

#include "formats/fog.hpp"
#include "formats/source_names.hpp"
#include "formats/texture_read.hpp"
#include "rules/events.hpp"
#include "rules/folder.hpp"
#include "rules/table_rules.hpp"

namespace quorl {

// The red notice that an 8-bit bitmap was read, written right after such
// a file is decoded.
inline constexpr char kEightBitNotice[] = " WARNING! 8 bit source image... ";

// Whether the folder holds the dither marker, and the line that says so.
struct DitherChoice {
    bool enabled = false;
    Event event;
};
DitherChoice dither_choice(const Folder& folder);

// The folder's fog bitmap, by the name the folder stores (FOG.BMP, say),
// read through the folder. Its first pixel is the bitmap decoder's first:
// the top row of a 24-bit file, the bottom row of an 8-bit one.
Fog read_fog(const Folder& folder);

// One file the run saves.
struct SaveStep {
    std::string name;      // as written: FolderName plus its extension
    Events before;         // said before it is written
    std::string fragment;  // what trn.txt gains once it is written
};

// The folder's palette, FolderName.act.
SaveStep palette_save(const std::string& folder_name);
// A table the plan makes: the translucency or alpha blend table, or the
// luminance table for the folder's fog (fog.bmp found or not, readable or
// not, an 8-bit bitmap).
SaveStep table_save(const TablePlan& plan, const Fog& fog);

// What the palette pass says of one source around its counting: before
// (its name; the notice for an 8-bit bitmap), whether its colours are
// counted, and after (" OK ", a 32-bit TGA skipped, or "Failed." and why).
struct PassLines {
    Events before;
    bool counted = false;
    Events after;
};
PassLines palette_pass_lines(const TextureSource& source, const TextureRead& read);

}  // namespace quorl
