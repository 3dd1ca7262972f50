// The files of a terrain folder that the tool knows by a fixed name, and
// the fixed counts of what it makes there. Names are matched with letter
// case ignored.
#pragma once

namespace quorl {

// An entry of this name (of any kind) switches dithering on for the folder.
inline constexpr char kDitherMarker[] = "dither";
// The fog bitmap: its first pixel is the colour the luminance table fades to.
inline constexpr char kFogBitmap[] = "fog.bmp";
// The objects colours (palette entries 0..95 and 224..255).
inline constexpr char kObjectsPalette[] = "objects.act";
// The lines the terrain's settings file needs, written by every run.
inline constexpr char kFragmentFile[] = "trn.txt";
// A palette file: 256 colours of red, green and blue. The folder's own is
// named after the folder.
inline constexpr char kPaletteExtension[] = ".act";

// The most levels a mip chain has: level 0 and three halvings.
inline constexpr int kMipLevels = 4;

// The luminance table's rows that hold data, one a light level; the game
// reads no others, and the rest of the table is zero.
inline constexpr int kLuminanceRows = 32;

}  // namespace quorl
