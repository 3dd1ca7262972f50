// Decoders for the two source formats. Bitmaps and TGA files in the layout
// the game's tools always wrote (54-byte header, 24 bits, or 8 bits with a
// 256-entry colour table at 54 and the indices at 1078; an 18-byte TGA
// header straight before the pixels) decode exactly as they always did,
// row order included. Beyond that the decoders honour what standard files
// carry, and refuse what they cannot decode completely.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "formats/formats.hpp"
#include "platform/platform.hpp"

namespace quorl {
namespace {

std::uint32_t u16_at(std::span<const std::uint8_t> d, size_t at) {
    return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8));
}

std::uint32_t u32_at(std::span<const std::uint8_t> d, size_t at) {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d[at + 2]) << 16) |
           (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

constexpr size_t kBmpFileHeader = 14;
constexpr size_t kBmpInfoHeader = 40;  // BITMAPINFOHEADER; V4 and V5 are longer
constexpr size_t kBmpFixedData24 = 54;
constexpr size_t kBmpFixedData8 = 54 + 256 * 4;  // 1078: header and a full colour table


Decoded refused(Refusal why) { return Decoded{0, why}; }

}  // namespace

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

namespace {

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
    // OS/2 core headers (12 bytes) are not taken.
    if (info_size < kBmpInfoHeader) return refused(Refusal::kUnsupportedKind);
    const auto raw_width = static_cast<std::int32_t>(u32_at(file, 18));
    const auto raw_height = static_cast<std::int32_t>(u32_at(file, 22));
    const std::uint32_t bit_count = u16_at(file, 28);
    const std::uint32_t compression = u32_at(file, 30);
    const std::uint32_t colours_used = u32_at(file, 46);
    if (bit_count != 24 && bit_count != 8) return refused(Refusal::kUnsupportedDepth);
    // Pixel data stored as it is (BI_RGB), or 8-bit indices run-length
    // encoded (BI_RLE8); every other compression is refused.
    const bool run_length = compression == 1 && bit_count == 8;
    if (compression != 0 && !run_length) return refused(Refusal::kCompressed);
    if (raw_width < 0 || raw_height == INT32_MIN) return refused(Refusal::kMalformed);

    // A negative height marks a file stored top-down; run-length data is
    // only ever stored bottom-up.
    const bool top_down = raw_height < 0;
    if (top_down && run_length) return refused(Refusal::kMalformed);
    const std::uint64_t width = static_cast<std::uint64_t>(raw_width);
    const std::uint64_t height = static_cast<std::uint64_t>(top_down ? -raw_height : raw_height);
    if (width * height * 3 >= kMaxImageBytes) return refused(Refusal::kTooLarge);

    const bool fixed_layout =
        info_size == kBmpInfoHeader &&
        ((bit_count == 24 && data_offset == kBmpFixedData24) ||
         (bit_count == 8 && data_offset == kBmpFixedData8));

    // The 8-bit colour table: blue, green, red and an unused byte per entry.
    const std::uint64_t table_start = kBmpFileHeader + info_size;
    if (data_offset < table_start) return refused(Refusal::kMalformed);  // pixels cannot overlap the header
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
        if (table_start + entries * 4 > file.size()) return refused(Refusal::kTruncated);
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
        if (data_start > file.size()) return refused(Refusal::kTruncated);
        stride = width;
    } else if (height > 0 && row_bytes > 0) {
        // The old tools wrote rows without alignment bytes; such a file is
        // too short to hold padded rows, which tells the two apart.
        const std::uint64_t padded_need = data_start + padded_row * (height - 1) + row_bytes;
        if (fixed_layout && file.size() < padded_need) stride = row_bytes;
        if (file.size() < data_start + stride * (height - 1) + row_bytes) return refused(Refusal::kTruncated);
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
// ends the bitmap (the pad byte of a last odd block may be missing); data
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

// Rows of row_bytes each, the first at first and every stride bytes after
// (stride >= row_bytes, first >= 0), become the buffer's rows without gaps
// from its start, in the order they had (or reversed); the buffer is then
// cut to them. Each row moves toward the start, so none is overwritten
// before it has moved.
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

namespace {

struct TgaLayout {
    std::uint64_t width = 0, height = 0, bytes_per_pixel = 0, offset = 0, total = 0;
    bool run_length = false, top_origin = false, right_to_left = false;
};

Decoded parse_tga(std::span<const std::uint8_t> file, int depth, TgaLayout& layout) {
    constexpr size_t kHeader = 18;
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
    // 2: uncompressed true-colour; 10: run-length-encoded true-colour. The
    // kind is asked first, so a colour-mapped file is called what it is.
    if (image_type != 2 && image_type != 10) return refused(Refusal::kUnsupportedKind);
    if (pixel_depth != depth) return refused(Refusal::kUnsupportedDepth);
    if (colour_map_type > 1) return refused(Refusal::kMalformed);

    const std::uint64_t bytes_per_pixel = static_cast<std::uint64_t>(depth / 8);
    if (width * height * bytes_per_pixel >= kMaxImageBytes) return refused(Refusal::kTooLarge);
    std::uint64_t offset = kHeader + id_length;
    if (colour_map_type == 1) offset += colour_map_length * ((colour_map_entry_bits + 7) / 8);
    if (offset > file.size()) return refused(Refusal::kTruncated);
    const std::uint64_t total = width * height * bytes_per_pixel;
    if (image_type == 2 && file.size() - offset < total) return refused(Refusal::kTruncated);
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
        const std::uint64_t possible = (file.size() - layout.offset) * kMaxPacketPixels * bytes_per_pixel;
        unpacked.reserve(static_cast<size_t>(std::min(total, possible)));
        size_t at = static_cast<size_t>(layout.offset);
        while (unpacked.size() < total) {
            if (at >= file.size()) return refused(Refusal::kTruncated);
            const std::uint32_t packet = file[at++];
            const std::uint64_t count = (packet & 0x7f) + 1;
            const std::uint64_t bytes = count * bytes_per_pixel;
            if (unpacked.size() + bytes > total) return refused(Refusal::kMalformed);  // a packet past the image
            if (packet & 0x80) {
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
    if (image.pixels.empty()) return parsed;  // nothing to copy, nowhere to copy it to
    const size_t row = static_cast<size_t>(width * bytes_per_pixel);
    const size_t bpp = static_cast<size_t>(bytes_per_pixel);
    for (std::uint64_t r = 0; r < height; ++r) {
        const std::uint64_t target_row = layout.top_origin ? r : height - 1 - r;
        const std::uint8_t* source = stream.data() + r * row;
        std::uint8_t* out = image.pixels.data() + target_row * row;
        if (!layout.right_to_left) {
            std::memcpy(out, source, row);
        } else {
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
    if (layout.run_length || layout.total == 0) return decode_tga(file, depth, image);
    const std::uint64_t row = layout.width * layout.bytes_per_pixel;
    gather_rows_in_place(file, layout.offset, row, row, layout.height, !layout.top_origin);
    if (layout.right_to_left) {
        const size_t bpp = static_cast<size_t>(layout.bytes_per_pixel);
        for (std::uint64_t r = 0; r < layout.height; ++r) {
            std::uint8_t* line = file.data() + r * row;
            for (std::uint64_t x = 0, y = layout.width - 1; x < y; ++x, --y)
                std::swap_ranges(line + x * bpp, line + (x + 1) * bpp, line + y * bpp);
        }
    }
    image.width = static_cast<std::int32_t>(layout.width);
    image.height = static_cast<std::int32_t>(layout.height);
    std::swap(file, image.pixels);
    return parsed;
}

namespace {

// Buffers from this size on may come straight from the system (the C
// library's first threshold for that); for memory already in use, asking
// costs a call and no more.
constexpr size_t kAnnouncedReadBytes = size_t{128} << 10;

}  // namespace

bool read_regular_file(const std::string& name, std::uint64_t max_bytes, std::vector<std::uint8_t>& data) {
    std::error_code error;
    const std::filesystem::path path = platform::file_path(name);
    if (!std::filesystem::is_regular_file(path, error)) return false;
    // The size the file has now: read in one go. A file that changes while
    // it is read is read to its end all the same, in chunks.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::FILE* in = platform::open_file(name, "rb");
    if (in == nullptr) return false;
    const auto whole = static_cast<size_t>(error ? 0 : std::min<std::uint64_t>(size, max_bytes));
    if (whole > data.capacity() && whole >= kAnnouncedReadBytes) {
        // A new large buffer comes from the system untouched: its pages
        // are asked for in one call rather than a fault each as the bytes
        // are zeroed and read in. Its old bytes are not kept.
        data.clear();
        data.reserve(whole);
        platform::prepare_for_writing(data.data(), whole);
    }
    data.resize(whole);
    size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), in);
    constexpr size_t kChunk = 1 << 16;
    std::uint8_t probe;
    while (got == data.size() && got < max_bytes && std::fread(&probe, 1, 1, in) == 1) {
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(kChunk, max_bytes - got));
        data.resize(got + want);
        data[got++] = probe;
        got += std::fread(data.data() + got, 1, want - 1, in);
    }
    data.resize(got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    return !failed;
}

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& name,
                                                           std::uint64_t max_bytes) {
    std::vector<std::uint8_t> data;
    if (!read_regular_file(name, max_bytes, data)) return std::nullopt;
    return data;
}

Decoded read_bmp(const std::string& name, SourceImage& image) {
    const auto file = read_regular_file(name, kMaxSourceFileBytes);
    return file ? decode_bmp(*file, image) : refused(Refusal::kUnreadable);
}

Decoded read_tga24(const std::string& name, SourceImage& image) {
    const auto file = read_regular_file(name, kMaxSourceFileBytes);
    return file ? decode_tga(*file, 24, image) : refused(Refusal::kUnreadable);
}

Decoded read_tga32(const std::string& name, SourceImage& image) {
    const auto file = read_regular_file(name, kMaxSourceFileBytes);
    return file ? decode_tga(*file, 32, image) : refused(Refusal::kUnreadable);
}

}  // namespace quorl
