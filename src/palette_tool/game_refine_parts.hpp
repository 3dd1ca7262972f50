// What the last stage of choosing for the game takes of the tool's rules,
// one cell or colour at a time: the target of a luminance cell, the entry
// the tables and the textures give, and a generator of random numbers of
// its own.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "formats/game_layout.hpp"
#include "palette/colour.hpp"
#include "rules/colour_rules.hpp"
#include "tables/tables.hpp"

namespace quorl::palette_tool {

inline CellTarget cell_target(const Palette& palette, const std::optional<Rgb>& fog, int row, int entry) {
    return fog ? fog_luminance_target(palette, *fog, row, entry) : black_luminance_target(palette, row, entry);
}

// A generator of our own (splitmix64), so that every system draws the same
// numbers.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// The nearest entry 0..254 by the tables' Euclidean distance, ties to the
// lower entry, as the tool's table code matches a cell.
inline std::pair<std::uint8_t, std::int32_t> nearest_euclid(const Palette& palette, const CellTarget& t) {
    std::int32_t best_distance = 0x7FFFFFFF;
    int best = 0;
    for (int e = 0; e < kMatchableEntries; ++e) {
        const std::int32_t d = table_distance(palette[static_cast<size_t>(e)], t.red, t.green, t.blue);
        if (d < best_distance) {
            best_distance = d;
            best = e;
        }
    }
    return {static_cast<std::uint8_t>(best), best_distance};
}

// The tool's entry for a colour and its weighted distance.
inline std::pair<std::uint8_t, std::int32_t> nearest_tool(const Palette& palette, Rgb x) {
    std::int32_t best_distance = 0x7FFFFFFF;
    int best = 0;
    for (int e = 0; e < kMatchableEntries; ++e) {
        const std::int32_t d = tool_distance(palette[static_cast<size_t>(e)], x);
        if (d < best_distance) {
            best_distance = d;
            best = e;
        }
    }
    return {static_cast<std::uint8_t>(best), best_distance};
}

inline bool before(std::int32_t distance, int entry, std::int32_t other_distance, int other_entry) {
    return distance < other_distance || (distance == other_distance && entry < other_entry);
}

}  // namespace quorl::palette_tool
