#include "textures/textures.hpp"

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "matching/matching.hpp"
#include "pipeline/directory.hpp"
#include "pipeline/pipeline.hpp"

namespace quorl {

bool rewrite_name(std::string& name, const std::string& from, const std::string& to) {
    const size_t at = name.find(from);
    if (at == std::string::npos) return false;
    name.resize(at);
    name += to;
    return true;
}

std::vector<std::uint8_t> pack_argb4444(const SourceImage& image) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<std::uint8_t> words(count * 2);
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &image.pixels[4 * i];
        words[2 * i] = static_cast<std::uint8_t>((p[1] & 0xF0) | (p[0] >> 4));      // green, blue
        words[2 * i + 1] = static_cast<std::uint8_t>((p[3] & 0xF0) | (p[2] >> 4));  // alpha, red
    }
    return words;
}

void halve_image(SourceImage& image, int bytes_per_pixel) {
    const size_t w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
    const size_t p = static_cast<size_t>(bytes_per_pixel);
    const size_t half_w = w / 2, half_h = h / 2;
    std::vector<std::uint8_t> half(half_w * half_h * p);
    for (size_t i = 0; i + 1 < h; i += 2) {
        for (size_t j = 0; j + 1 < w; j += 2) {
            for (size_t k = 0; k < p; ++k) {
                const unsigned sum = image.pixels[(i * w + j) * p + k] +
                                     image.pixels[(i * w + j + 1) * p + k] +
                                     image.pixels[((i + 1) * w + j) * p + k] +
                                     image.pixels[((i + 1) * w + j + 1) * p + k];
                half[((i / 2) * half_w + j / 2) * p + k] = static_cast<std::uint8_t>(sum >> 2);
            }
        }
    }
    image.pixels = std::move(half);
    image.width = static_cast<std::int32_t>(half_w);
    image.height = static_cast<std::int32_t>(half_h);
}

namespace {

// The largest width each .map form can state: the row length in bytes is
// a 16-bit field.
constexpr std::int32_t kMaxMap8Width = 65535;
constexpr std::int32_t kMaxMap16Width = 32767;

// Converts the current image as level 0 or a mip level is converted and
// writes it under name.
bool convert_and_write(RunContext& context, const SourceImage& image, const std::string& name,
                       int bytes_per_pixel) {
    if (bytes_per_pixel == 3)
        return write_map8(context.console, name, image.width, image.height,
                          context.kernels->quantise(context, image));
    return write_map16(context.console, name, image.width, image.height, pack_argb4444(image));
}

void print_failed(Console& console) { console.line_in(kRed, "Failed."); }

// Level-0 output name: the source's own ".bmp"/".tga" becomes ".map". A
// name whose extension is not in lower case (WALL.BMP) has its first
// occurrence in any case rewritten, so it gives WALL.map.
std::string level0_name(const std::string& source, const std::string& extension) {
    std::string name = source;
    if (rewrite_name(name, extension, ".map")) return name;
    const size_t at = lower_ascii(source).find(extension);
    if (at != std::string::npos) name.resize(at);
    return name + ".map";
}

// The shared road of both converters once the source has been read.
void finish_texture(RunContext& context, SourceImage& image, const std::string& source,
                    const std::string& extension, bool auto_mip, std::string level_name,
                    int bytes_per_pixel) {
    // The levels follow even when level 0 could not be written: their
    // matches continue the carried dither errors all the same.
    convert_and_write(context, image, level0_name(source, extension), bytes_per_pixel);
    if (auto_mip) {
        // grass1.bmp, lowered, becomes the chain's start grass0.map.
        rewrite_name(level_name, "1" + extension, "0.map");
        make_mip_levels(context, image, level_name, bytes_per_pixel);
    }
}

// Prints the "loading" text and runs the auto-mip test: a name holding
// "0.bmp" (or "0.tga") whose "1" sibling does not exist gets levels 1..3.
bool start_conversion(RunContext& context, const std::string& name, const std::string& extension,
                      std::string& lowered) {
    Console& console = context.console;
    lowered = lower_ascii(name);
    console.write("\nloading " + name + "...");
    const auto exists = [&](const std::string& level1) {
        return context.texture_listing ? context.texture_listing->contains(level1) : entry_exists(level1);
    };
    if (rewrite_name(lowered, "0" + extension, "1" + extension) && !exists(lowered)) {
        console.set_colour(kYellow);
        console.write(" auto-mipping enabled...");
        console.set_colour(kGreen);
        return true;
    }
    return false;
}

}  // namespace

void make_mip_levels(RunContext& context, SourceImage& image, std::string name, int bytes_per_pixel) {
    static const char* const kLevelNames[4] = {"0.map", "1.map", "2.map", "3.map"};
    for (int level = 1; level <= 3; ++level) {
        // The box filter reads 2 × 2 blocks: only even, non-zero sizes halve.
        if (image.width == 0 || image.height == 0 || image.width % 2 != 0 || image.height % 2 != 0) {
            context.console.line_in(kYellow, "mip chain stopped: " + std::to_string(image.width) +
                                                 " x " + std::to_string(image.height) +
                                                 " cannot be halved");
            return;
        }
        rewrite_name(name, kLevelNames[level - 1], kLevelNames[level]);
        halve_image(image, bytes_per_pixel);
        convert_and_write(context, image, name, bytes_per_pixel);
    }
}

void convert_bmp_texture(RunContext& context, const std::string& name) {
    std::string lowered;
    const bool auto_mip = start_conversion(context, name, ".bmp", lowered);
    SourceImage image;
    if (read_bmp(context.console, name, image) == 0 || image.width > kMaxMap8Width) {
        print_failed(context.console);
        return;
    }
    context.console.line("OK");
    finish_texture(context, image, name, ".bmp", auto_mip, lowered, 3);
}

void convert_tga_texture(RunContext& context, const std::string& name) {
    std::string lowered;
    const bool auto_mip = start_conversion(context, name, ".tga", lowered);
    SourceImage image;
    if (read_tga24(name, image) != 0) {
        context.console.line("OK");
        finish_texture(context, image, name, ".tga", auto_mip, lowered, 3);
        return;
    }
    if (read_tga32(name, image) != 0 && image.width <= kMaxMap16Width) {
        context.console.line("32 bit tga OK");
        finish_texture(context, image, name, ".tga", auto_mip, lowered, 4);
        return;
    }
    print_failed(context.console);
}

}  // namespace quorl
