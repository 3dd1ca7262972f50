// What the game fixes about its colours, palettes and lookup tables. Every
// layer that needs one of these numbers takes it from here.
#pragma once

#include <cstdint>

namespace quorl {

// A colour as the game stores it in a palette file: red, green, blue.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// A palette has 256 entries; the terrain's own colours are entries
// 96..223, the objects colours the rest (0..95 and 224..255).
inline constexpr int kPaletteEntries = 256;
inline constexpr int kTerrainFirst = 96;
inline constexpr int kTerrainCount = 128;
inline constexpr int kTerrainEnd = kTerrainFirst + kTerrainCount;  // 224, the first objects entry after them

// A lookup table has a row for every entry and a column for every entry:
// cell (row r, entry e) is byte r × kTableSide + e.
inline constexpr int kTableSide = kPaletteEntries;
inline constexpr int kTableCells = kTableSide * kTableSide;  // 65536

}  // namespace quorl
