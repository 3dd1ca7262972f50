// trn.txt: the lines the terrain's settings file needs to name the
// folder's palette and tables and to say where the fog comes from. The
// fragment is gathered with "\n" line ends and written with CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quorl {

// The three lookup tables, in the order they are made and named.
enum class TableKind : std::uint8_t { kTranslucency, kAlpha, kLuminance };
inline constexpr std::array<TableKind, 3> kTableKinds = {TableKind::kTranslucency, TableKind::kAlpha,
                                                         TableKind::kLuminance};

// The table's file extension with its dot: ".tbl", ".alb", ".lum".
const char* table_extension(TableKind kind);

// "[Color]" and the line naming the palette file.
std::string palette_lines(const std::string& palette_file);
// The line naming a table file ("Alpha = Meadow.alb").
std::string table_line(TableKind kind, const std::string& table_file);
// The fog section after the luminance line: direction 1 when the folder
// has a fog bitmap, 0 (fading to black) when it has none.
std::string fog_direction_lines(bool fog);

// Every line a folder's fragment holds when the run made all three
// tables: the folder's name starts every file name.
std::string full_fragment(const std::string& folder, bool fog);

// The fragment as the game reads it: every line end a CR LF.
std::string fragment_file_text(const std::string& fragment);

}  // namespace quorl
