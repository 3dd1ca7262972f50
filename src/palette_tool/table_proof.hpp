// The tables quorl makes in a folder from a terrain palette
// file, worked out with the tool's own table code and the folder's fog:
// a table whose bytes equal one of these can be made again and need not
// be kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/folder.hpp"

namespace quorl::palette_tool {

// The translucency, alpha and luminance tables (in that order) quorl
// makes from the palette file's bytes. Nothing for the translucency table
// of a dithered folder: its cells carry the errors of the folders quorl
// ran over before it, so it cannot be worked out from this folder alone.
std::array<std::optional<std::vector<std::uint8_t>>, 3> tables_made_from(const Folder& folder, const std::vector<std::uint8_t>& palette_file);

}  // namespace quorl::palette_tool
