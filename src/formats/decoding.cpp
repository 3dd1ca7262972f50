#include "formats/decoding.hpp"

#include <algorithm>
#include <cstring>

#include "formats/decoder_support.hpp"

namespace quorl {

const char* describe_refusal(Refusal refusal) {
    switch (refusal) {
        case Refusal::kNone: return "read without trouble";
        case Refusal::kUnreadable: return "the file could not be opened or read";
        case Refusal::kTruncated: return "the file ends before all of its picture is there (cut short or damaged)";
        case Refusal::kCompressed:
            return "the picture is compressed in a way the tool does not read (only 8-bit run-length bitmaps are); "
                   "save it uncompressed";
        case Refusal::kUnsupportedDepth:
            return "its colour depth is not taken; save it as 24-bit (or 8-bit .bmp, 32-bit .tga with alpha)";
        case Refusal::kUnsupportedKind:
            return "it is a kind of file the tool does not read (a colour-mapped or greyscale TGA, or an old OS/2 "
                   "bitmap); save it as a 24-bit picture (or 32-bit TGA with alpha)";
        case Refusal::kTooLarge: return "the picture is too large (256 MiB of pixels or more)";
        case Refusal::kMalformed: return "its header contradicts itself; save it again with an image editor";
    }
    return "unknown";
}

void gather_rows_in_place(std::vector<std::uint8_t>& buffer, std::uint64_t first, std::uint64_t stride,
                          std::uint64_t row_bytes, std::uint64_t rows, bool reverse) {
    std::uint8_t* data = buffer.data();
    for (std::uint64_t r = 0; r < rows; ++r)
        std::memmove(data + r * row_bytes, data + first + r * stride, static_cast<size_t>(row_bytes));
    if (reverse) {
        for (std::uint64_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(data + top * row_bytes, data + (top + 1) * row_bytes, data + bottom * row_bytes);
    }
    buffer.resize(static_cast<size_t>(rows * row_bytes));
}

}  // namespace quorl
