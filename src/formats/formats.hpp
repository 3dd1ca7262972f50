// Reading the source textures and palette files, writing the tool's files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/map_file.hpp"
#include "formats/source_image.hpp"

namespace quorl {

// No decoded image may reach this many bytes (256 MiB): larger headers
// are refused, whatever they claim.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 28;

// Why a decoder or reader gave no image. The pipeline prints its own
// fixed words for any refusal; the reason is for the viewer and the tests.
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

// Decoders of a whole file held in memory. They never read past the span
// and refuse what they cannot decode completely. An 8-bit bitmap is
// expanded to 3 bytes per pixel; a TGA is taken only when its pixel depth
// is the asked one (24 or 32).
Decoded decode_bmp(std::span<const std::uint8_t> file, SourceImage& image);
Decoded decode_tga(std::span<const std::uint8_t> file, int depth, SourceImage& image);
// The same decodings of a file held in a buffer of its own, which they
// may take for the image: the pixels are then moved into place inside it
// (24-bit bitmaps, uncompressed TGA files) and the image's previous memory
// is left in file, to read the next file into. Otherwise file is left as
// it was. The image and the result are exactly the span decoders'.
Decoded decode_bmp_reusing(std::vector<std::uint8_t>& file, SourceImage& image);
Decoded decode_tga_reusing(std::vector<std::uint8_t>& file, int depth, SourceImage& image);

// The contents of a regular file, or nothing (missing, a folder, unreadable).
// At most max_bytes are read.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& name,
                                                           std::uint64_t max_bytes);
// The same into data, whose memory is used again from file to file. False
// (data then undefined) when the file is missing, not a regular file or
// cannot be read.
bool read_regular_file(const std::string& name, std::uint64_t max_bytes, std::vector<std::uint8_t>& data);

// No valid source needs more bytes than its largest image plus headers:
// a run-length TGA spends at most one extra byte per 1..128 pixels, and
// bytes past what an image needs are never looked at.
inline constexpr std::uint64_t kMaxSourceFileBytes = 2 * kMaxImageBytes;

// The file readers the pipeline uses: the file read whole, then decoded.
Decoded read_bmp(const std::string& name, SourceImage& image);
Decoded read_tga24(const std::string& name, SourceImage& image);
Decoded read_tga32(const std::string& name, SourceImage& image);

// How far a written file has gone when write_file_replacing returns.
enum class Durability : std::uint8_t {
    // Renamed into place whole; its bytes may still be in the system's
    // cache, so a power cut may leave the name holding an empty or partly
    // written file. Right for files that every run writes again.
    kRenamed,
    // Its bytes on the disk before the rename, and the folder flushed after
    // it where the system allows: for files that are kept once made.
    kOnDisk,
};

// Writes data to a temporary file in the same folder and renames it over
// name, so that name only ever holds a complete file. False on failure
// (nothing is left behind), and at once when a file of that name exists
// that this process may not write (marked read-only): it is kept as it is.
bool write_file_replacing(const std::string& name, std::span<const std::uint8_t> data,
                          Durability durability = Durability::kRenamed);

}  // namespace quorl
