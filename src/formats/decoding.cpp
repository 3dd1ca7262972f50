/*
 * Words a decoder's refusal for the user, and packs pixel rows together inside the buffer they
 * were read into. The wording is chosen by the refusal first, then narrowed by the kind of file,
 * depth and method carried in the same Decoded. The row mover shares no state with it and checks
 * no bounds: its caller must already know that every row lies inside the buffer.
 */
#include "formats/decoding.hpp"

#include <algorithm>
#include <cstring>

#include "formats/decoder_support.hpp"

namespace quorl {

namespace {

// The trailing space lets the kind of file follow directly.
std::string bits_text(int bits) { return std::to_string(bits) + "-bit "; }

// A bitmap's compression by its name in the header's field.
std::string compression_name(std::uint32_t method) {
    switch (method) {
        case 1: return "RLE8-compressed";
        case 2: return "RLE4-compressed";
        case 3: return "bit-field";
        case 4: return "JPEG-compressed";
        case 5: return "PNG-compressed";
        case 6: return "alpha bit-field";
    }
    // Methods without a name keep their number: 9 gives "compressed (method 9)".
    return "compressed (method " + std::to_string(method) + ")";
}

const char kSaveBitmap[] = "; save it with 24 bits per pixel";
const char kSaveTga[] = "; save it with 24 or 32 bits per pixel";

std::string unsupported_kind(const Decoded& d) {
    switch (d.stored) {
        case StoredKind::kOs2Bitmap: return "OS/2 bitmap header; save it as a Windows BMP";
        case StoredKind::kOtherBitmap: return "bitmap header of an unknown kind; save it as a Windows BMP";
        case StoredKind::kTgaColourMapped: return bits_text(d.header_bits) + "colour-mapped TGA" + kSaveTga;
        case StoredKind::kTgaGrey: return bits_text(d.header_bits) + "grey TGA" + kSaveTga;
        case StoredKind::kTgaNoPicture: return "TGA without a picture in it";
        case StoredKind::kTgaOther:
            return "TGA of an unknown kind (type " + std::to_string(d.method) + ")" + kSaveTga;
        // Reached by kUnknown, and by the kinds that have no wording of their own here, kBitmap
        // and kTgaTrueColour.
        default: return "a kind of file the tool does not read; save it as a 24-bit BMP or TGA";
    }
}

}  // namespace

std::string refusal_reason(const Decoded& d) {
    // What the bytes really are outranks the refusal itself, since a depth or method taken from
    // another format's header would mean nothing.
    if (d.refusal != Refusal::kNone && d.actual != Signature::kNone) return misnamed_reason(d.actual, d.named);
    // Relies on the order of StoredKind: every TGA kind stands from kTgaTrueColour on, so a bitmap
    // kind added after it would be worded as a TGA.
    const bool tga = d.stored >= StoredKind::kTgaTrueColour;
    switch (d.refusal) {
        case Refusal::kNone: return "read without trouble";
        case Refusal::kUnreadable: return "it could not be read as a file (a folder of that name, or not allowed)";
        case Refusal::kTruncated: return "the file ends before its picture does (cut short)";
        case Refusal::kCompressed:
            // A 24-bit header with method 1 gives "24-bit RLE8-compressed bitmap; ...".
            return bits_text(d.header_bits) + compression_name(d.method) +
                   " bitmap; save it uncompressed with 24 bits per pixel";
        case Refusal::kUnsupportedDepth:
            if (tga) return bits_text(d.header_bits) + "TGA" + kSaveTga;
            if (d.header_bits == 32)
                return "32-bit bitmap; save it with 24 bits per pixel (or as a 32-bit TGA to keep its alpha)";
            return bits_text(d.header_bits) + "bitmap" + kSaveBitmap;
        case Refusal::kUnsupportedKind: return unsupported_kind(d);
        case Refusal::kTooLarge: return "the picture is too large (256 MiB of pixels or more)";
        case Refusal::kMalformed:
            // The kind is tested too because method 1 means RLE8 in a bitmap only; for a TGA the
            // field holds the image type.
            if (d.stored == StoredKind::kBitmap && d.top_down && d.method == 1)
                return "top-down RLE8 bitmap, which the format does not allow; save it uncompressed";
            return "its header contradicts itself; save it again with an image editor";
    }
    return "unknown";
}

void gather_rows_in_place(std::vector<std::uint8_t>& buffer, std::uint64_t first, std::uint64_t stride,
                          std::uint64_t row_bytes, std::uint64_t rows, bool reverse) {
    std::uint8_t* data = buffer.data();
    // Rows go first to last, so each lands before the source of the next. A row may overlap its
    // own old place, hence memmove: with first 54 and 300-byte rows, row 0 moves from 54..353 to
    // 0..299.
    for (std::uint64_t r = 0; r < rows; ++r)
        std::memmove(data + r * row_bytes, data + first + r * stride, static_cast<size_t>(row_bytes));
    // Reversed only once packed, as moving straight to the mirrored place could overwrite rows
    // still waiting. Of 5 rows, 0 and 4 then 1 and 3 change places, and 2 stays. rows must be at
    // least 1, because rows - 1 is unsigned; decode_bmp_reusing sends pictures without pixels
    // another way.
    if (reverse) {
        for (std::uint64_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(data + top * row_bytes, data + (top + 1) * row_bytes, data + bottom * row_bytes);
    }
    // Cut last: until they are moved, rows may lie beyond the new end.
    buffer.resize(static_cast<size_t>(rows * row_bytes));
}

}  // namespace quorl
