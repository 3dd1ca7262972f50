// quorl-palette: chooses a folder's 128 terrain colours for its own
// textures and writes them as FOLDER.act, keeping what was there before
// so that --undo can put it back.
#pragma once

#include <string>
#include <vector>

#include "formats/folder_files.hpp"

namespace quorl {
class Console;
}

namespace quorl::palette_tool {

inline constexpr int kDone = 0;
inline constexpr int kSomethingFailed = 1;
inline constexpr int kBadInput = 2;

// The whole command over its arguments (the program name not included).
// Returns the exit status; the current directory is never changed.
int run_palette_tool(const std::vector<std::string>& args, Console& console);

// The names quorl-palette keeps the earlier state under, beside FOLDER.act:
// NAME + kKeptSuffix for each file kept, and the note that a backup is held.
inline constexpr const char* kKeptSuffix = kPaletteKeptSuffix;
std::string backup_note_name(const std::string& folder);

}  // namespace quorl::palette_tool
