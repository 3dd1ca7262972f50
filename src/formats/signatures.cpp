/*
 * Recognises, from bytes alone, a picture whose content is not what its extension claims, and
 * words the refusal for it. The tests run from strong evidence to weak: fixed signatures first,
 * then the one headed format that the name does not claim, checked by whether its header agrees
 * with the file's length. The resulting Signature goes with the named kind into the message
 * builder, which offers a rename where the content is readable as it is and a new save otherwise.
 * Nothing is decoded and no state is kept between calls.
 */
#include "formats/signatures.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace quorl {
namespace {

// The length is tested before the compare, so a short or empty file simply fails to match. The
// count is passed rather than measured because some signatures hold zero bytes.
bool starts_with(std::span<const std::uint8_t> file, const char* bytes, size_t count, size_t at = 0) {
    return file.size() >= at + count && std::memcmp(file.data() + at, bytes, count) == 0;
}

// No bounds check here or in little32: callers must first make sure that the bytes are there.
std::uint32_t little16(std::span<const std::uint8_t> file, size_t at) {
    return static_cast<std::uint32_t>(file[at] | (file[at + 1] << 8));
}

std::uint32_t little32(std::span<const std::uint8_t> file, size_t at) {
    return little16(file, at) | (little16(file, at + 2) << 16);
}

// The formats an editor saves that carry a signature at their start.
Signature picture_signature(std::span<const std::uint8_t> file) {
    if (starts_with(file, "\x89PNG\r\n\x1a\n", 8)) return Signature::kPng;
    if (starts_with(file, "\xff\xd8\xff", 3)) return Signature::kJpeg;
    if (starts_with(file, "GIF87a", 6) || starts_with(file, "GIF89a", 6)) return Signature::kGif;
    // RIFF is a container shared with other formats, so the tag at byte 8, after the four size
    // bytes, has to match too.
    if (starts_with(file, "RIFF", 4) && starts_with(file, "WEBP", 4, 8)) return Signature::kWebp;
    if (starts_with(file, "II*\0", 4) || starts_with(file, "MM\0*", 4)) return Signature::kTiff;
    if (starts_with(file, "DDS ", 4)) return Signature::kDds;
    if (starts_with(file, "8BPS", 4)) return Signature::kPsd;
    if (starts_with(file, "gimp xcf", 8)) return Signature::kXcf;
    if (starts_with(file, "qoif", 4)) return Signature::kQoi;
    return Signature::kNone;
}

// "BM" and a header that fits the file: the size it states is the file's,
// or it states a header size a bitmap has and pixels that start inside.
Signature bitmap_signature(std::span<const std::uint8_t> file) {
    // 30 bytes cover every field read up to the bit depth at 28 and 29.
    if (!starts_with(file, "BM", 2) || file.size() < 30) return Signature::kNone;
    const std::uint32_t info = little32(file, 14);
    const bool known_header = info == 12 || info == 16 || info == 40 || info == 52 || info == 56 || info == 64 ||
                              info == 108 || info == 124;
    // Either proof is enough: a file of 1000 bytes that states size 0 still passes with a 40-byte
    // info header and pixels at 54.
    const bool fits = little32(file, 2) == file.size() || (known_header && little32(file, 10) < file.size());
    if (!fits) return Signature::kNone;
    // Headers shorter than 40 bytes lay their fields out differently, and the compression field
    // read below ends at byte 33.
    if (info < 40 || file.size() < 34) return Signature::kOtherBitmap;
    const std::uint32_t bits = little16(file, 28);
    const std::uint32_t compression = little32(file, 30);
    const bool read = (bits == 24 && compression == 0) || (bits == 8 && (compression == 0 || compression == 1));
    return read ? Signature::kBitmap : Signature::kOtherBitmap;
}

// A TGA has no signature: its header is taken for one when every field
// is one a TGA can hold and the sizes fit the file's length, or when the
// file ends in the footer of the format's second version.
Signature tga_signature(std::span<const std::uint8_t> file) {
    if (file.size() < 18) return Signature::kNone;
    static const char kFooter[] = "TRUEVISION-XFILE.";  // with its closing zero byte
    // The last 18 bytes are 17 characters and the zero; 44 bytes leave room for header and footer
    // both.
    const bool footer = file.size() >= 18 + 26 && std::memcmp(file.data() + file.size() - 18, kFooter, 18) == 0;
    const unsigned map_type = file[1], type = file[2], depth = file[16];
    // Held in 64 bits because the largest width times height times 4 bytes would overflow 32.
    const std::uint64_t width = little16(file, 12), height = little16(file, 14);
    const std::uint64_t map_length = little16(file, 5), map_bits = file[7];
    const bool known_type = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool known_depth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    // A footer does not excuse these fields; it only replaces the length test below.
    if (map_type > 1 || !known_type || !known_depth || width == 0 || height == 0) return Signature::kNone;
    if (!footer) {
        // Map entries take whole bytes: 256 entries of 24 bits and no ID put the pixels at 18 +
        // 768 = 786.
        const std::uint64_t start = 18 + file[0] + (map_type == 1 ? map_length * ((map_bits + 7) / 8) : 0);
        const std::uint64_t pixel_bytes = (depth + 7) / 8, pixels = width * height;
        // Uncompressed pixels must end exactly at the file's end. Run-length data lies between all
        // full runs of 128 and one packet a pixel: 256 pixels of 3 bytes take from 2 * 4 = 8 to
        // 256 * 4 = 1024 bytes.
        const bool fits = type < 9 ? file.size() == start + pixels * pixel_bytes
                                   : file.size() >= start + (pixels + 127) / 128 * (1 + pixel_bytes) &&
                                         file.size() <= start + pixels * (1 + pixel_bytes);
        if (!fits) return Signature::kNone;
    }
    const bool read = (type == 2 || type == 10) && (depth == 24 || depth == 32);
    return read ? Signature::kTga : Signature::kOtherTga;
}

const char* picture_name(Signature signature) {
    switch (signature) {
        case Signature::kPng: return "a PNG picture";
        case Signature::kJpeg: return "a JPEG picture";
        case Signature::kGif: return "a GIF picture";
        case Signature::kWebp: return "a WebP picture";
        case Signature::kTiff: return "a TIFF picture";
        case Signature::kDds: return "a DDS texture";
        case Signature::kPsd: return "a PSD picture";
        case Signature::kXcf: return "a GIMP XCF picture";
        case Signature::kQoi: return "a QOI picture";
        case Signature::kBitmap:
        case Signature::kOtherBitmap: return "a BMP picture";
        case Signature::kTga:
        case Signature::kOtherTga: return "a TGA picture";
        case Signature::kNone: break;
    }
    return "a picture";
}

}  // namespace

Signature foreign_signature(SourceKind named, std::span<const std::uint8_t> file) {
    const Signature picture = picture_signature(file);
    if (picture != Signature::kNone) return picture;
    // Only the opposite kind is tried, so a damaged bitmap named .bmp is not reported as a bitmap.
    return named == SourceKind::kBitmap ? tga_signature(file) : bitmap_signature(file);
}

std::string misnamed_reason(Signature actual, SourceKind named) {
    const bool bitmap = named == SourceKind::kBitmap;
    const std::string start = std::string(picture_name(actual)) + " named " + source_extension(named);
    const std::string save = bitmap ? "save it as a 24-bit BMP" : "save it as a 24- or 32-bit TGA";
    // The new extension is simply the opposite of the named one, which is right only while actual
    // comes from foreign_signature for the same kind: kTga named .bmp is told to become .tga.
    if (actual == Signature::kBitmap || actual == Signature::kTga)
        return start + "; rename it to " + (bitmap ? ".tga" : ".bmp");
    if (actual == Signature::kOtherBitmap || actual == Signature::kOtherTga)
        return start + ", of a kind the tool does not read; " + save;
    return start + "; " + save;
}

}  // namespace quorl
