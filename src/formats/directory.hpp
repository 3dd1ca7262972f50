// Finding files: every search is of the current directory, by an exact
// name or a "*.ext" pattern, letter case ignored, entries of every kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/source_names.hpp"

namespace quorl {

// Every matching entry of the current directory, as the directory stores
// its name, in listing order. Empty when none matches (or the directory
// cannot be read).
std::vector<std::string> find_entries(std::string_view pattern);

// The folder's textures in the order the tool takes them: every "*.bmp"
// entry, then every "*.tga" entry, each kind in listing order.
std::vector<TextureSource> find_texture_sources();

// Whether an entry of that name (letter case ignored) exists.
bool entry_exists(std::string_view name);

// The names of the current directory as listed once, for many questions
// in a row (each of which would otherwise list the whole folder).
class FolderSnapshot {
public:
    FolderSnapshot();
    // Whether an entry of that name (letter case ignored) was there.
    bool contains(std::string_view name) const;
    // The name the folder stores for an entry of that name, letter case
    // ignored: the exact name when the folder has it, otherwise the first
    // in listing order. Nothing when there is none.
    std::optional<std::string> find(std::string_view name) const;

private:
    std::vector<std::string> names_;  // as stored, in listing order
};

}  // namespace quorl
