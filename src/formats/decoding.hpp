// What the decoders of the two source formats give back: a decoded image's
// depth, or why there is none.
#pragma once

#include <cstdint>

namespace quorl {

// No decoded image may reach this many bytes (256 MiB): larger headers
// are refused, whatever they claim.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 28;

// Why a decoder or reader gave no image. The tool prints its own fixed
// words for any refusal; the reason is for the viewer and the tests.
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

// A plain sentence for a modder: what is wrong with the file.
const char* describe_refusal(Refusal refusal);

// What a decoder made of a file: the bits per pixel it was stored with
// (24 or 8 for a bitmap, the asked depth for a TGA), or the refusal.
struct Decoded {
    int bits = 0;
    Refusal refusal = Refusal::kNone;
    explicit operator bool() const { return refusal == Refusal::kNone; }
};

}  // namespace quorl
