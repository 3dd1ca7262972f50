// The tool's colour rules as plain functions: the weighted distance and
// the entry it gives a colour, level 0's indices as it writes them
// undithered, and its own choice of terrain colours from the images it
// counts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/source_image.hpp"
#include "palette/colour.hpp"

namespace quorl {

class WeightedMatcher;

// The weighted distance between two colours, and the entry 0..254 a
// colour gets (ties to the lower entry).
std::int32_t tool_distance(Rgb a, Rgb b);
std::uint8_t tool_match(const Palette& palette, Rgb colour);

// The Euclidean distance the alpha and luminance tables match a cell's
// target by (single-precision channels on the 0..255 scale), truncated
// as the tables' code truncates it, so that the same distances tie.
std::int32_t table_distance(Rgb entry, float red, float green, float blue);

// The terrain colours the tool chooses itself for a folder without a
// terrain palette, from the level-0 images it counts, in its order.
Palette tool_choice(const Palette& objects, const std::vector<const SourceImage*>& counted);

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

}  // namespace quorl
