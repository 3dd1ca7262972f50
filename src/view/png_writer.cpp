#include "view/png_writer.hpp"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace quorl::view {
namespace {

void append_to_buffer(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void nothing_to_flush(png_structp) {}

// Previews are written once and looked at once: speed first. Run-length
// matching only (no search for earlier strings) at the fastest level
// deflates a folder's pictures in about half the time of the default at
// files about a quarter larger. Truecolour rows are stored as differences
// from the row above, which suits photographed textures; palette indices
// are not numbers to take differences of, so they go in as they are.
constexpr int kDeflateLevel = 1;
constexpr int kDeflateStrategy = Z_RLE;

// Encodes rows of bytes_per_row bytes into out (left empty on failure);
// colour_type and the palette (for PNG_COLOR_TYPE_PALETTE) describe them.
// out belongs to the caller: libpng leaves this function by a long jump
// on failure, after which its own locals changed since setjmp are lost.
void encode(std::vector<std::uint8_t>& out, std::int32_t width, std::int32_t height,
            int colour_type, const Palette* palette, const std::uint8_t* rows,
            size_t bytes_per_row) {
    out.clear();
    if (width < 1 || height < 1) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return;
    }
    // Nothing between here and a jump back owns anything that needs a
    // destructor run.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return;
    }
    png_set_write_fn(png, &out, append_to_buffer, nothing_to_flush);
    png_set_compression_level(png, kDeflateLevel);
    png_set_compression_strategy(png, kDeflateStrategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, palette != nullptr ? PNG_FILTER_NONE : PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    if (palette != nullptr) {
        for (size_t e = 0; e < 256; ++e)
            entries[e] = png_color{(*palette)[e].red, (*palette)[e].green, (*palette)[e].blue};
        png_set_PLTE(png, info, entries, 256);
    }
    png_write_info(png, info);
    for (std::int32_t y = 0; y < height; ++y)
        png_write_row(png, rows + static_cast<size_t>(y) * bytes_per_row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

}  // namespace

std::vector<std::uint8_t> encode_png(const RgbImage& image) {
    std::vector<std::uint8_t> out;
    encode(out, image.width, image.height, PNG_COLOR_TYPE_RGB, nullptr, image.pixels.data(),
           static_cast<size_t>(image.width) * 3);
    return out;
}

std::vector<std::uint8_t> encode_indexed_png(std::int32_t width, std::int32_t height,
                                             const Palette& palette,
                                             std::span<const std::uint8_t> indices) {
    std::vector<std::uint8_t> out;
    encode(out, width, height, PNG_COLOR_TYPE_PALETTE, &palette, indices.data(),
           static_cast<size_t>(width));
    return out;
}

}  // namespace quorl::view
