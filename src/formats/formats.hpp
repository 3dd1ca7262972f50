// Reading the source textures and palette files, writing the tool's files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/source_image.hpp"

namespace quorl {

class Console;

// No decoded image may reach this many bytes (256 MiB): larger headers
// are refused, whatever they claim.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 28;

// Decoders of a whole file held in memory. They never read past the span
// and refuse (0) what they cannot decode completely.
// decode_bmp: 24 for a 24-bit bitmap, 8 for an 8-bit one (expanded to 3
// bytes per pixel), 0 when refused.
int decode_bmp(std::span<const std::uint8_t> file, SourceImage& image);
// decode_tga: 1 when the file is a TGA of the given pixel depth (24 or 32)
// and was decoded to that many bits per pixel, 0 otherwise.
int decode_tga(std::span<const std::uint8_t> file, int depth, SourceImage& image);

// The contents of a regular file, or nothing (missing, a folder, unreadable).
// At most max_bytes are read.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& name,
                                                           std::uint64_t max_bytes);

// The file readers the pipeline uses. read_bmp prints the red notice for
// an 8-bit bitmap after decoding it, as the tool always has.
int read_bmp(Console& console, const std::string& name, SourceImage& image);
int read_tga24(const std::string& name, SourceImage& image);
int read_tga32(const std::string& name, SourceImage& image);

// Writes data to a temporary file in the same folder and renames it over
// name, so that name only ever holds a complete file. False on failure
// (nothing is left behind).
bool write_file_replacing(const std::string& name, std::span<const std::uint8_t> data);

// The .map forms: a 32-bit little-endian value (width for the 8-bit form,
// width × 2 + 65536 for the 16-bit form), the height as a 32-bit value,
// then the pixels.
std::vector<std::uint8_t> encode_map(std::int32_t width, std::int32_t height, bool sixteen_bit,
                                     std::span<const std::uint8_t> pixels);

// Writers that report on the console: "saved %s" (white) after a
// successful write, the red "could not write %s" otherwise.
bool write_map8(Console& console, const std::string& name, std::int32_t width,
                std::int32_t height, std::span<const std::uint8_t> pixels);
bool write_map16(Console& console, const std::string& name, std::int32_t width,
                 std::int32_t height, std::span<const std::uint8_t> pixels);
// Announces "saving data to %s" in white before writing and leaves the
// console white (the table builders switch back to green).
bool write_table(Console& console, const std::string& name, std::span<const std::uint8_t> table);

// Prints the red "could not write %s" line and goes back to green.
void report_write_failure(Console& console, const std::string& name);

}  // namespace quorl
