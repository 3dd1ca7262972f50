// What the decoders of the two source formats give back: a decoded image's
// depth, or why there is none.
#pragma once

#include <cstdint>
#include <string>

#include "formats/signatures.hpp"

namespace quorl {

// No decoded image may reach this many bytes (256 MiB): larger headers
// are refused, whatever they claim.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 28;

// Why a decoder or reader gave no image; in plain words, as the tool
// prints it and quorl-view shows it, by refusal_reason below.
enum class Refusal : std::uint8_t {
    kNone,
    kUnreadable,        // missing, not a regular file, or could not be read
    kTruncated,         // ends before its header, colour table or pixels do
    kCompressed,        // bitmap compression other than none or 8-bit run-length
    kUnsupportedDepth,  // a pixel depth the reader does not take
    kUnsupportedKind,   // TGA colour-mapped, black-and-white or unknown; OS/2 bitmap header
    kTooLarge,          // its pixels would reach kMaxImageBytes
    kMalformed,         // header fields that contradict each other (top-down run-length data too)
};

// What a file's header says it is, as far as it was read.
enum class StoredKind : std::uint8_t {
    kUnknown,          // not read that far
    kBitmap,           // a Windows bitmap header (40 bytes or more)
    kOs2Bitmap,        // the 12-byte OS/2 core header
    kOtherBitmap,      // a bitmap header of another size under 40 bytes
    kTgaTrueColour,    // TGA types 2 and 10
    kTgaColourMapped,  // TGA types 1 and 9
    kTgaGrey,          // TGA types 3 and 11
    kTgaNoPicture,     // TGA type 0
    kTgaOther,         // any other TGA type
};

// What a decoder made of a file: the bits per pixel it was stored with
// (24 or 8 for a bitmap, the asked depth for a TGA), or the refusal. A
// refusal also carries what the header said, where it got that far: the
// kind of file, its depth, and a bitmap's compression (or a TGA's type).
struct Decoded {
    int bits = 0;
    Refusal refusal = Refusal::kNone;
    StoredKind stored = StoredKind::kUnknown;
    int header_bits = 0;
    std::uint32_t method = 0;  // bitmap compression, TGA image type
    bool top_down = false;     // a bitmap stored top-down
    // Of a refused source: what its bytes show it really is, where that is
    // not what its name says, and the kind its name says (read_texture).
    Signature actual = Signature::kNone;
    SourceKind named = SourceKind::kBitmap;
    explicit operator bool() const { return refusal == Refusal::kNone; }
};

// Why a file was refused, in plain words with what to do about it, as
// the tool prints it after "Failed." and quorl-view shows it: "8-bit grey
// TGA; save it with 24 or 32 bits per pixel". The file's own kind is named
// where its header tells it; a file of another kind than its name says is
// named as what it is ("a PNG picture named .bmp; save it as a 24-bit BMP").
std::string refusal_reason(const Decoded& decoded);

// Why a texture that was read is not converted: it is wider than a .map
// can state.
inline constexpr const char* kTooWideReason = "too wide for a .map: over 65535 pixels, 32767 with alpha";

}  // namespace quorl
