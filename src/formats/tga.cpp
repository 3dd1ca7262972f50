/*
 * Decodes TGA pictures in two steps. parse_tga checks the header against the file's size and fills
 * a TgaLayout; the decoders then place the pixels from that layout alone. decode_tga copies rows
 * into the image, unpacking run-length data first, while decode_tga_reusing rearranges
 * uncompressed pixels inside the file's own buffer and hands the other cases to decode_tga. Both
 * write to the image only once nothing can be refused any more.
 */
#include "formats/tga.hpp"

#include <algorithm>
#include <cstring>

#include "formats/decoder_support.hpp"

namespace quorl {
namespace {

// Meaningful only after parse_tga succeeds. offset is where the pixel data starts in the file,
// total the size of the decoded pixels in bytes, whatever the packed size.
struct TgaLayout {
    std::uint64_t width = 0, height = 0, bytes_per_pixel = 0, offset = 0, total = 0;
    bool run_length = false, top_origin = false, right_to_left = false;
};

Decoded parse_tga(std::span<const std::uint8_t> file, int depth, TgaLayout& layout) {
    constexpr size_t kHeader = 18;
    // Makes every header read below, up to byte 17, fall inside the file. This refusal carries no
    // header details, as none have been read.
    if (file.size() < kHeader) return refused(Refusal::kTruncated);
    const std::uint32_t id_length = file[0];
    const std::uint32_t colour_map_type = file[1];
    const std::uint32_t image_type = file[2];
    const std::uint32_t colour_map_length = u16_at(file, 5);
    const std::uint32_t colour_map_entry_bits = file[7];
    const std::uint64_t width = u16_at(file, 12);
    const std::uint64_t height = u16_at(file, 14);
    const int pixel_depth = file[16];
    const std::uint32_t descriptor = file[17];
    // What the header says goes with any refusal, so that it can be named.
    Decoded said;
    said.header_bits = pixel_depth;
    said.method = image_type;
    switch (image_type) {
        case 2: case 10: said.stored = StoredKind::kTgaTrueColour; break;
        case 1: case 9: said.stored = StoredKind::kTgaColourMapped; break;
        case 3: case 11: said.stored = StoredKind::kTgaGrey; break;
        case 0: said.stored = StoredKind::kTgaNoPicture; break;
        default: said.stored = StoredKind::kTgaOther;
    }
    const auto refuse = [&said](Refusal why) {
        said.refusal = why;
        return said;
    };
    // 2: uncompressed true-colour; 10: run-length-encoded true-colour. The
    // kind is asked first, so a colour-mapped file is called what it is.
    if (image_type != 2 && image_type != 10) return refuse(Refusal::kUnsupportedKind);
    // Asked before any size check, so a file of the other depth gets this refusal even when cut
    // short; read_texture relies on that to choose which reason to report.
    if (pixel_depth != depth) return refuse(Refusal::kUnsupportedDepth);
    if (colour_map_type > 1) return refuse(Refusal::kMalformed);

    const std::uint64_t bytes_per_pixel = static_cast<std::uint64_t>(depth / 8);
    // Two 16-bit sizes at 4 bytes a pixel can reach about 17 thousand million, more than 32 bits
    // hold, hence the 64-bit values.
    if (width * height * bytes_per_pixel >= kMaxImageBytes) return refuse(Refusal::kTooLarge);
    std::uint64_t offset = kHeader + id_length;
    // Entry bits round up to whole bytes: 15 bits take (15 + 7) / 8 = 2. With no ID field, 256
    // entries of 24 bits put the pixels at 18 + 768 = 786.
    if (colour_map_type == 1) offset += colour_map_length * ((colour_map_entry_bits + 7) / 8);
    // Must come before the subtraction below, which is unsigned and would wrap. A run-length
    // file's packed length is unknown here, so its data is checked packet by packet while
    // unpacking.
    if (offset > file.size()) return refuse(Refusal::kTruncated);
    const std::uint64_t total = width * height * bytes_per_pixel;
    if (image_type == 2 && file.size() - offset < total) return refuse(Refusal::kTruncated);
    layout.width = width;
    layout.height = height;
    layout.bytes_per_pixel = bytes_per_pixel;
    layout.offset = offset;
    layout.total = total;
    layout.run_length = image_type == 10;
    // Bottom-up is the usual order; buffer row 0 is the top of the picture.
    layout.top_origin = (descriptor & 0x20) != 0;
    layout.right_to_left = (descriptor & 0x10) != 0;
    return Decoded{depth, Refusal::kNone};
}

}  // namespace

Decoded decode_tga(std::span<const std::uint8_t> file, int depth, SourceImage& image) {
    TgaLayout layout;
    const Decoded parsed = parse_tga(file, depth, layout);
    if (!parsed) return parsed;
    const std::uint64_t width = layout.width, height = layout.height, bytes_per_pixel = layout.bytes_per_pixel;
    const std::uint64_t total = layout.total;
    std::vector<std::uint8_t> unpacked;  // a run-length file's pixels in file order
    std::span<const std::uint8_t> stream;
    if (!layout.run_length) {
        stream = file.subspan(static_cast<size_t>(layout.offset), static_cast<size_t>(total));
    } else {
        // A packet of one header byte and one pixel stands for at most
        // kMaxPacketPixels pixels: no more than that can come out of the
        // bytes there are.
        constexpr std::uint64_t kMaxPacketPixels = 128;
        // Keeps a small file with a huge stated size from reserving the whole image: 10 bytes left
        // at 3 bytes a pixel reserve at most 10 * 128 * 3 = 3840.
        const std::uint64_t possible = (file.size() - layout.offset) * kMaxPacketPixels * bytes_per_pixel;
        unpacked.reserve(static_cast<size_t>(std::min(total, possible)));
        size_t at = static_cast<size_t>(layout.offset);
        while (unpacked.size() < total) {
            if (at >= file.size()) return refused(Refusal::kTruncated);
            const std::uint32_t packet = file[at++];
            // The low seven bits hold the count less one, the top bit the packet's kind: 0x82
            // repeats one pixel three times, 0x02 is followed by three pixels of its own.
            const std::uint64_t count = (packet & 0x7f) + 1;
            const std::uint64_t bytes = count * bytes_per_pixel;
            // Checked before appending, so the loop ends with exactly total bytes. A packet may
            // run on from one row into the next.
            if (unpacked.size() + bytes > total) return refused(Refusal::kMalformed);  // a packet past the image
            if (packet & 0x80) {
                // at never passes file.size(), so this subtraction cannot wrap.
                if (file.size() - at < bytes_per_pixel) return refused(Refusal::kTruncated);
                for (std::uint64_t i = 0; i < count; ++i)
                    unpacked.insert(unpacked.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                                    file.begin() + static_cast<std::ptrdiff_t>(at + bytes_per_pixel));
                at += static_cast<size_t>(bytes_per_pixel);
            } else {
                if (file.size() - at < bytes) return refused(Refusal::kTruncated);
                unpacked.insert(unpacked.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                                file.begin() + static_cast<std::ptrdiff_t>(at + bytes));
                at += static_cast<size_t>(bytes);
            }
        }
        stream = unpacked;
    }

    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.pixels.assign(static_cast<size_t>(total), 0);
    // A zero width or height is a success with no pixels, and the sizes are still stored.
    if (image.pixels.empty()) return parsed;  // nothing to copy, nowhere to copy it to
    const size_t row = static_cast<size_t>(width * bytes_per_pixel);
    const size_t bpp = static_cast<size_t>(bytes_per_pixel);
    for (std::uint64_t r = 0; r < height; ++r) {
        // In a bottom-up file of 4 rows, file row 0 lands in buffer row 3.
        const std::uint64_t target_row = layout.top_origin ? r : height - 1 - r;
        const std::uint8_t* source = stream.data() + r * row;
        std::uint8_t* out = image.pixels.data() + target_row * row;
        if (!layout.right_to_left) {
            std::memcpy(out, source, row);
        } else {
            // Moves whole pixels, so the channel order inside each one stays.
            for (std::uint64_t x = 0; x < width; ++x)
                std::memcpy(out + (width - 1 - x) * bpp, source + x * bpp, bpp);
        }
    }
    return parsed;
}

Decoded decode_tga_reusing(std::vector<std::uint8_t>& file, int depth, SourceImage& image) {
    TgaLayout layout;
    const Decoded parsed = parse_tga(file, depth, layout);
    if (!parsed) return parsed;
    // Unpacking needs a second buffer, so it is left to decode_tga. Sending empty images there too
    // keeps width - 1 below from wrapping.
    if (layout.run_length || layout.total == 0) return decode_tga(file, depth, image);
    const std::uint64_t row = layout.width * layout.bytes_per_pixel;
    // Every refusal is behind us, so a refused file is never left half moved. From here the rows
    // lie one after another from the buffer's first byte, as the loop below expects.
    gather_rows_in_place(file, layout.offset, row, row, layout.height, !layout.top_origin);
    if (layout.right_to_left) {
        const size_t bpp = static_cast<size_t>(layout.bytes_per_pixel);
        for (std::uint64_t r = 0; r < layout.height; ++r) {
            std::uint8_t* line = file.data() + r * row;
            // Swaps pixels from both ends inwards: width 5 swaps 0 with 4 and 1 with 3, and pixel
            // 2 stays.
            for (std::uint64_t x = 0, y = layout.width - 1; x < y; ++x, --y)
                std::swap_ranges(line + x * bpp, line + (x + 1) * bpp, line + y * bpp);
        }
    }
    image.width = static_cast<std::int32_t>(layout.width);
    image.height = static_cast<std::int32_t>(layout.height);
    std::swap(file, image.pixels);
    return parsed;
}

}  // namespace quorl
