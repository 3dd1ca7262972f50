#include "formats/texture_read.hpp"

#include "formats/bmp.hpp"
#include "formats/file_io.hpp"
#include "formats/map_file.hpp"
#include "formats/tga.hpp"

namespace quorl {

namespace {

// A refused file is looked at once more, for its words only: what its
// bytes show it to be where its name says otherwise. The decoders left it
// as it was read.
TextureRead& name_what_it_is(TextureRead& read, SourceKind kind, const std::vector<std::uint8_t>* file) {
    if (read.decoded || file == nullptr) return read;
    read.decoded.actual = foreign_signature(kind, *file);
    read.decoded.named = kind;
    return read;
}

}  // namespace

TextureRead read_texture(SourceKind kind, std::vector<std::uint8_t>* file, TextureRule rule, SourceImage& image) {
    TextureRead read;
    const bool stage = rule == TextureRule::kTextureStage;
    if (kind == SourceKind::kBitmap) {
        read.decoded = file ? decode_bmp_reusing(*file, image) : Decoded{0, Refusal::kUnreadable};
        read.too_wide = stage && read.decoded && !map_width_fits(image.width, false);
        return name_what_it_is(read, kind, file);
    }
    // A 24-bit TGA always fits: its width field has 16 bits.
    read.decoded = file ? decode_tga_reusing(*file, 24, image) : Decoded{0, Refusal::kUnreadable};
    if (read.decoded) return read;
    // The 24-bit decoder left file and image as they were. The palette pass
    // skips a TGA only when it is a whole 32-bit one, as the stage reads it.
    read.bytes_per_pixel = 4;
    const Decoded deep = file ? decode_tga_reusing(*file, 32, image) : read.decoded;
    read.too_wide = stage && deep && !map_width_fits(image.width, true);
    if (deep || read.decoded.refusal == Refusal::kUnsupportedDepth) read.decoded = deep;
    return name_what_it_is(read, kind, file);
}

std::string failure_reason(const TextureRead& read) {
    if (!read.decoded) return refusal_reason(read.decoded);
    return read.too_wide ? kTooWideReason : "";
}

TextureRead read_texture_file(const TextureSource& source, TextureRule rule, std::vector<std::uint8_t>& file,
                              SourceImage& image) {
    const bool readable = read_regular_file(source.name, kMaxSourceFileBytes, file);
    // A failed read passes null, so whatever the buffer holds is not decoded.
    return read_texture(source.kind, readable ? &file : nullptr, rule, image);
}

Decoded read_bmp(const std::string& name, SourceImage& image) {
    const auto file = read_regular_file(name, kMaxSourceFileBytes);
    return file ? decode_bmp(*file, image) : Decoded{0, Refusal::kUnreadable};
}

Decoded read_tga24(const std::string& name, SourceImage& image) {
    const auto file = read_regular_file(name, kMaxSourceFileBytes);
    return file ? decode_tga(*file, 24, image) : Decoded{0, Refusal::kUnreadable};
}

Decoded read_tga32(const std::string& name, SourceImage& image) {
    const auto file = read_regular_file(name, kMaxSourceFileBytes);
    return file ? decode_tga(*file, 32, image) : Decoded{0, Refusal::kUnreadable};
}

}  // namespace quorl
