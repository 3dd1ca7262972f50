// The files of a terrain folder that the tool knows by a fixed name, and
// the fixed counts of what it makes there. Names are matched with letter
// case ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// What quorl-palette leaves in a folder: the palette and tables that were
// there before it, kept aside as NAME + kPaletteKeptSuffix (names the tool
// never reads), and a note that it holds them (FOLDER + kPaletteNoteSuffix),
// which names the palette it wrote on a line that starts kPaletteNoteLine
// and ends with the palette's fingerprint.
inline constexpr char kPaletteKeptSuffix[] = ".before-palette";
inline constexpr char kPaletteNoteSuffix[] = ".before-palette.txt";
inline constexpr char kPaletteNoteLine[] = "palette written: ";
// Other "key: value" lines of the note say when the palette was chosen
// ("YYYY-MM-DD HH:MM UTC"), the pixel-weighted mean colour difference of
// the palette textures at level 0 under the palette before and under the
// one chosen (two decimals), and what the palette before was.
inline constexpr char kPaletteChosenKey[] = "chosen";
inline constexpr char kPaletteMeanBeforeKey[] = "mean delta E before";
inline constexpr char kPaletteMeanChosenKey[] = "mean delta E chosen";
inline constexpr char kPaletteBeforeKey[] = "palette before";

// A palette file's fingerprint: FNV-1a of its bytes, 64 bits, as sixteen
// hex digits.
inline std::string palette_fingerprint(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t hash = 14695981039346656037u;
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = digits[hash & 15];
    return out;
}

// The most levels a mip chain has: level 0 and three halvings.
inline constexpr int kMipLevels = 4;

// The luminance table's rows that hold data, one a light level; the game
// reads no others, and the rest of the table is zero.
inline constexpr int kLuminanceRows = 32;

}  // namespace quorl
