#include "formats/bmp.hpp"

#include <algorithm>
#include <cstring>

#include "formats/decoder_support.hpp"

namespace quorl {
namespace {

constexpr size_t kBmpFileHeader = 14;
constexpr size_t kBmpInfoHeader = 40;  // BITMAPINFOHEADER; V4 and V5 are longer
constexpr size_t kBmpFixedData24 = 54;
constexpr size_t kBmpFixedData8 = 54 + 256 * 4;  // 1078: header and a full colour table

// What a bitmap's header says about its pixels, once it has been found
// decodable.
struct BmpLayout {
    std::uint64_t width = 0, height = 0;
    std::uint64_t data_start = 0, stride = 0;
    bool top_down = false;
    bool run_length = false;  // 8-bit indices run-length encoded
    std::uint32_t bit_count = 0;
    std::uint8_t table[256][3] = {};  // 8 bits: blue, green, red per entry
};

Decoded parse_bmp(std::span<const std::uint8_t> file, BmpLayout& layout) {
    if (file.size() < kBmpFileHeader + kBmpInfoHeader) return refused(Refusal::kTruncated);
    const std::uint64_t data_offset = u32_at(file, 10);
    const std::uint64_t info_size = u32_at(file, 14);
    // What the header says goes with any refusal, so that it can be named.
    Decoded said;
    const auto refuse = [&said](Refusal why) {
        said.refusal = why;
        return said;
    };
    // OS/2 core headers (12 bytes) are not taken.
    said.stored = info_size == 12                 ? StoredKind::kOs2Bitmap
                  : info_size < kBmpInfoHeader ? StoredKind::kOtherBitmap
                                                 : StoredKind::kBitmap;
    if (info_size < kBmpInfoHeader) return refuse(Refusal::kUnsupportedKind);
    const auto raw_width = static_cast<std::int32_t>(u32_at(file, 18));
    const auto raw_height = static_cast<std::int32_t>(u32_at(file, 22));
    const std::uint32_t bit_count = u16_at(file, 28);
    const std::uint32_t compression = u32_at(file, 30);
    const std::uint32_t colours_used = u32_at(file, 46);
    said.header_bits = static_cast<int>(bit_count);
    said.method = compression;
    said.top_down = raw_height < 0;
    if (bit_count != 24 && bit_count != 8) return refuse(Refusal::kUnsupportedDepth);
    // Pixel data stored as it is (BI_RGB), or 8-bit indices run-length
    // encoded (BI_RLE8); every other compression is refused.
    const bool run_length = compression == 1 && bit_count == 8;
    if (compression != 0 && !run_length) return refuse(Refusal::kCompressed);
    if (raw_width < 0 || raw_height == INT32_MIN) return refuse(Refusal::kMalformed);

    // A negative height marks a file stored top-down; run-length data is
    // only ever stored bottom-up.
    const bool top_down = raw_height < 0;
    if (top_down && run_length) return refuse(Refusal::kMalformed);
    const std::uint64_t width = static_cast<std::uint64_t>(raw_width);
    const std::uint64_t height = static_cast<std::uint64_t>(top_down ? -raw_height : raw_height);
    if (width * height * 3 >= kMaxImageBytes) return refuse(Refusal::kTooLarge);

    const bool fixed_layout =
        info_size == kBmpInfoHeader &&
        ((bit_count == 24 && data_offset == kBmpFixedData24) ||
         (bit_count == 8 && data_offset == kBmpFixedData8));

    // The 8-bit colour table: blue, green, red and an unused byte per entry.
    const std::uint64_t table_start = kBmpFileHeader + info_size;
    if (data_offset < table_start) return refuse(Refusal::kMalformed);  // pixels cannot overlap the header
    std::uint64_t data_start = data_offset;
    if (bit_count == 8) {
        std::uint64_t entries = 256;
        if (!fixed_layout) {
            const std::uint64_t room = data_offset > table_start ? (data_offset - table_start) / 4 : 0;
            if (room == 0 && colours_used != 0 && colours_used <= 256) {
                // Some writers point bfOffBits at the colour table instead
                // of past it. With a believable count, the table is there
                // as declared and the pixels follow it.
                entries = colours_used;
                data_start = table_start + entries * 4;
            } else {
                // Otherwise the offset is what tells: an absurd count (a
                // damaged or never-filled field) is bounded by the room
                // the table has before the pixels.
                if (colours_used != 0 && colours_used < entries) entries = colours_used;
                if (room < entries) entries = room;
            }
        }
        if (table_start + entries * 4 > file.size()) return refuse(Refusal::kTruncated);
        for (std::uint64_t e = 0; e < entries; ++e) {
            const size_t at = static_cast<size_t>(table_start + e * 4);
            layout.table[e][0] = file[at];
            layout.table[e][1] = file[at + 1];
            layout.table[e][2] = file[at + 2];
        }
    }

    const std::uint64_t row_bytes = width * (bit_count / 8);
    const std::uint64_t padded_row = (row_bytes + 3) & ~std::uint64_t{3};
    std::uint64_t stride = padded_row;
    if (run_length) {
        // The commands run from the stated offset to the end of the file;
        // rows have no fixed length there.
        if (data_start > file.size()) return refuse(Refusal::kTruncated);
        stride = width;
    } else if (height > 0 && row_bytes > 0) {
        // The old tools wrote rows without alignment bytes; such a file is
        // too short to hold padded rows, which tells the two apart.
        const std::uint64_t padded_need = data_start + padded_row * (height - 1) + row_bytes;
        if (fixed_layout && file.size() < padded_need) stride = row_bytes;
        if (file.size() < data_start + stride * (height - 1) + row_bytes) return refuse(Refusal::kTruncated);
    }
    layout.width = width;
    layout.height = height;
    layout.data_start = data_start;
    layout.stride = stride;
    layout.top_down = top_down;
    layout.bit_count = bit_count;
    layout.run_length = run_length;
    return Decoded{static_cast<int>(bit_count), Refusal::kNone};
}

// Pixels [first, first + count) of a 3-byte buffer all take one colour:
// the first is set, then what is done is copied on, doubling each time.
void fill_with_colour(std::uint8_t* pixels, std::uint64_t first, std::uint64_t count, const std::uint8_t* colour) {
    if (count == 0) return;
    std::uint8_t* out = pixels + first * 3;
    std::memcpy(out, colour, 3);
    for (std::uint64_t done = 1; done < count;) {
        const std::uint64_t more = std::min(done, count - done);
        std::memcpy(out + done * 3, out, static_cast<size_t>(more * 3));
        done += more;
    }
}

// Run-length encoded indices (BI_RLE8) from the layout's data start to the
// end of the file, expanded through the colour table into pixels (3 bytes
// each, file row r in row r as for uncompressed 8-bit rows). Commands are
// byte pairs: a count of 1..255 and the index to repeat; or 0 and 0 (end
// of line), 0 and 1 (end of bitmap), 0 and 2 followed by a move right and
// a move up, or 0 and n >= 3 followed by n indices and a pad byte when n
// is odd. Pixels the data passes over take index 0. What a command puts
// past the end of its row or past the last row is dropped, not wrapped:
// writers run over the padded row. Data that ends between two commands
// ends the bitmap (the pad byte of a last odd literal run may be missing); data
// that ends inside one is refused.
//
// A few bytes may stand for a large picture of index 0: only the pixels
// that commands name are expanded one by one, the rest is filled in bulk.
Decoded unpack_rle8(std::span<const std::uint8_t> file, const BmpLayout& layout, std::vector<std::uint8_t>& pixels) {
    const std::uint64_t width = layout.width, height = layout.height;
    pixels.resize(static_cast<size_t>(width * height * 3));
    fill_with_colour(pixels.data(), 0, width * height, layout.table[0]);
    // Where the next pixel goes; no command moves either by more than 255,
    // and there are fewer commands than bytes, so neither can overflow.
    std::uint64_t x = 0, y = 0;
    // The part of count pixels from (x, y) on that lies inside the picture.
    auto inside = [&](std::uint64_t count) -> std::uint64_t {
        if (y >= height || x >= width) return 0;
        return std::min(count, width - x);
    };
    const size_t end = file.size();
    size_t at = static_cast<size_t>(layout.data_start);
    while (at < end) {
        if (end - at < 2) return refused(Refusal::kTruncated);
        const std::uint8_t count = file[at], value = file[at + 1];
        at += 2;
        if (count > 0) {
            fill_with_colour(pixels.data(), y * width + x, inside(count), layout.table[value]);
            x += count;
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (end - at < 2) return refused(Refusal::kTruncated);
            x += file[at];
            y += file[at + 1];
            at += 2;
        } else {
            if (end - at < value) return refused(Refusal::kTruncated);
            const std::uint64_t kept = inside(value);
            for (std::uint64_t i = 0; i < kept; ++i)
                std::memcpy(pixels.data() + (y * width + x + i) * 3, layout.table[file[at + i]], 3);
            x += value;
            at += value;
            if ((value & 1) != 0 && at < end) ++at;  // the pad byte
        }
    }
    return Decoded{8, Refusal::kNone};
}

void copy_bmp_pixels(std::span<const std::uint8_t> file, const BmpLayout& layout, SourceImage& image) {
    const std::uint64_t width = layout.width, height = layout.height;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.pixels.assign(static_cast<size_t>(width * height * 3), 0);
    // No pixels, no rows to copy: a width of 0 may come with two billion
    // rows, and an empty buffer has no address to copy to.
    if (image.pixels.empty()) return;
    const size_t out_row = static_cast<size_t>(width * 3);
    for (std::uint64_t r = 0; r < height; ++r) {
        const std::uint8_t* source = file.data() + layout.data_start + layout.stride * r;
        std::uint64_t target_row;
        if (layout.bit_count == 24) {
            // The file stores the bottom row first; buffer row 0 is the top.
            target_row = layout.top_down ? r : height - 1 - r;
            std::memcpy(image.pixels.data() + target_row * out_row, source, out_row);
        } else {
            // 8-bit rows keep the file's order: buffer row 0 is the bottom
            // of the picture. Stored textures rely on this.
            target_row = layout.top_down ? height - 1 - r : r;
            std::uint8_t* out = image.pixels.data() + target_row * out_row;
            for (std::uint64_t x = 0; x < width; ++x) {
                const std::uint8_t* entry = layout.table[source[x]];
                out[x * 3] = entry[0];
                out[x * 3 + 1] = entry[1];
                out[x * 3 + 2] = entry[2];
            }
        }
    }
}

// The pixels of a parsed bitmap into image; image is left alone when the
// run-length data turns out to be cut short.
Decoded fill_bmp_image(std::span<const std::uint8_t> file, const BmpLayout& layout, SourceImage& image) {
    if (!layout.run_length) {
        copy_bmp_pixels(file, layout, image);
        return Decoded{static_cast<int>(layout.bit_count), Refusal::kNone};
    }
    std::vector<std::uint8_t> pixels;
    const Decoded unpacked = unpack_rle8(file, layout, pixels);
    if (!unpacked) return unpacked;
    image.width = static_cast<std::int32_t>(layout.width);
    image.height = static_cast<std::int32_t>(layout.height);
    image.pixels = std::move(pixels);
    return unpacked;
}

}  // namespace

Decoded decode_bmp(std::span<const std::uint8_t> file, SourceImage& image) {
    BmpLayout layout;
    const Decoded decoded = parse_bmp(file, layout);
    return decoded ? fill_bmp_image(file, layout, image) : decoded;
}

Decoded decode_bmp_reusing(std::vector<std::uint8_t>& file, SourceImage& image) {
    BmpLayout layout;
    const Decoded decoded = parse_bmp(file, layout);
    if (!decoded) return decoded;
    if (layout.bit_count != 24 || layout.width * layout.height == 0) return fill_bmp_image(file, layout, image);
    // 24-bit rows are the pixels as they stand: moved into place in the
    // file's own memory, bottom row first unless the file is top-down.
    gather_rows_in_place(file, layout.data_start, layout.stride, layout.width * 3, layout.height, !layout.top_down);
    image.width = static_cast<std::int32_t>(layout.width);
    image.height = static_cast<std::int32_t>(layout.height);
    std::swap(file, image.pixels);
    return decoded;
}

}  // namespace quorl
