// Reading a texture source as the tool takes it. The palette pass and the
// texture stage take different files (the pass counts the colours of
// bitmaps and 24-bit TGA files only; the stage converts 32-bit TGA files
// too, and only what fits a .map): both rules live here, and quorl-view
// reads by the stage's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/decoding.hpp"
#include "formats/source_image.hpp"
#include "formats/source_names.hpp"

namespace quorl {

// No valid source needs more bytes than its largest image plus headers:
// a run-length TGA spends at most one extra byte per 1..128 pixels, and
// bytes past what an image needs are never looked at.
inline constexpr std::uint64_t kMaxSourceFileBytes = 2 * kMaxImageBytes;

// Which files a reader of sources takes.
enum class TextureRule : std::uint8_t {
    // The palette pass: a bitmap, or a 24-bit TGA, of any width; a whole
    // 32-bit TGA is decoded too, so that it can be told apart from a file
    // that is refused, but its colours are not counted.
    kPalettePass,
    // The texture stage: a bitmap; a TGA as 24-bit, and when that is
    // refused as 32-bit; and the width must fit a .map of the form it
    // becomes (8-bit indices for 3-byte pixels, ARGB4444 for 4-byte ones).
    kTextureStage,
};

// What a source came to.
struct TextureRead {
    // The decoding: its bits (24 or 8 for a bitmap, 24 or 32 for a TGA)
    // or its refusal. For a TGA the stage refuses at both depths, the
    // 24-bit decoder's reason, unless that one only objected to the depth.
    Decoded decoded;
    // Of the image: 4 when it is a 32-bit TGA. A TGA the 24-bit decoder
    // refuses is taken for a 4-byte one, read or not.
    int bytes_per_pixel = 3;
    // Decoded, but wider than its .map can state (texture stage only).
    bool too_wide = false;

    // Whether the texture stage converts it.
    bool converts() const { return static_cast<bool>(decoded) && !too_wide; }
};

// Why a source the texture stage does not convert is not converted: the
// decoder's refusal, or its width (empty when it is converted).
std::string failure_reason(const TextureRead& read);

// Decodes a source of that kind by the rule into image. file holds the
// whole file as read (read_regular_file), or is null when it could not be
// read (refused as unreadable). The decoders may take file's memory for
// the image and leave the image's previous memory in file, to read the
// next source into (decode_bmp_reusing, decode_tga_reusing). When the
// decoding is refused, image is left as it was.
TextureRead read_texture(SourceKind kind, std::vector<std::uint8_t>* file, TextureRule rule, SourceImage& image);

// The source's file read into file (its memory used again from source to
// source), then read_texture.
TextureRead read_texture_file(const TextureSource& source, TextureRule rule, std::vector<std::uint8_t>& file,
                              SourceImage& image);

// A whole file read by name, then decoded by one decoder.
Decoded read_bmp(const std::string& name, SourceImage& image);
Decoded read_tga24(const std::string& name, SourceImage& image);
Decoded read_tga32(const std::string& name, SourceImage& image);

}  // namespace quorl
