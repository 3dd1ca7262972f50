// The order in which quorl-palette lays out the terrain colours it chose,
// so that the palette chart reads: greys first, dark to light, then the
// colours by hue family (red, orange, yellow, ... round to magenta), each
// family dark to light. Integer maths only: the same bytes on every system.
#pragma once

#include "palette/colour.hpp"

namespace quorl::palette_tool {

// Which family a colour belongs to: 0 for a grey (its channels within
// kGreyChroma of each other), else 1 + its hue in twelfths of the circle.
inline constexpr int kGreyChroma = 24;
int hue_family(Rgb colour);

// The palette with entries 96..223 put in that order; the others as they
// are. The same colours, so a texture matched with it loses as much.
Palette ordered_terrain(const Palette& palette);

}  // namespace quorl::palette_tool
