// A source refused by the reader of its extension is named as what its
// bytes show it to be, by both reading rules; a file that is what its name
// says keeps its own reason, and nothing is read differently.
#include <gtest/gtest.h>

#include <string>

#include "formats/texture_read.hpp"
#include "support/image_files.hpp"

namespace quorl::testing {
namespace {

Bytes with_tail(std::string start, size_t size = 64) {
    Bytes out(start.begin(), start.end());
    out.resize(size, 0x5a);
    return out;
}

Bytes footer(Bytes file) {
    const std::string tail(26 - 18, '\0');
    file.insert(file.end(), tail.begin(), tail.end());
    const char kFooter[] = "TRUEVISION-XFILE.";
    file.insert(file.end(), kFooter, kFooter + sizeof kFooter);
    return file;
}

Bytes short_by_one(Bytes file) {
    file.pop_back();
    return file;
}

std::string reason_of(SourceKind kind, Bytes file, TextureRule rule) {
    SourceImage image;
    const TextureRead read = read_texture(kind, &file, rule, image);
    return read.decoded ? "read" : refusal_reason(read.decoded);
}

TEST(Signatures, MisnamedSourcesAreNamedAsWhatTheyAre) {
    constexpr SourceKind kBmp = SourceKind::kBitmap, kTga = SourceKind::kTarga;
    const std::string save_bmp = "; save it as a 24-bit BMP", save_tga = "; save it as a 24- or 32-bit TGA";
    struct Case {
        const char* what;
        SourceKind named;
        Bytes file;
        std::string reason;
    };
    const Bytes rows12 = counting_bytes(2 * 2 * 3), rows16 = counting_bytes(2 * 2 * 4);
    const Case cases[] = {
        {"PNG", kBmp, with_tail("\x89PNG\r\n\x1a\n"), "a PNG picture named .bmp" + save_bmp},
        {"JPEG", kBmp, with_tail("\xff\xd8\xff\xe0"), "a JPEG picture named .bmp" + save_bmp},
        {"GIF", kBmp, with_tail("GIF89a"), "a GIF picture named .bmp" + save_bmp},
        {"WebP", kBmp, with_tail(std::string("RIFF\x20\0\0\0WEBP", 12)), "a WebP picture named .bmp" + save_bmp},
        {"TIFF", kBmp, with_tail(std::string("MM\0*", 4)), "a TIFF picture named .bmp" + save_bmp},
        {"DDS", kTga, with_tail("DDS |"), "a DDS texture named .tga" + save_tga},
        {"PSD", kTga, with_tail("8BPS"), "a PSD picture named .tga" + save_tga},
        {"XCF", kBmp, with_tail("gimp xcf v011"), "a GIMP XCF picture named .bmp" + save_bmp},
        {"QOI", kTga, with_tail("qoif"), "a QOI picture named .tga" + save_tga},
        {"PNG as .tga", kTga, with_tail("\x89PNG\r\n\x1a\n"), "a PNG picture named .tga" + save_tga},
        {"24-bit BMP as .tga", kTga, make_bmp24(2, 2, rows12), "a BMP picture named .tga; rename it to .bmp"},
        {"32-bit BMP as .tga", kTga, bmp_file({.width = 2, .height = 2, .bits = 32}, {}, rows16),
         "a BMP picture named .tga, of a kind the tool does not read" + save_tga},
        {"24-bit TGA as .bmp", kBmp, make_tga(2, 2, 24, rows12), "a TGA picture named .bmp; rename it to .tga"},
        {"grey TGA as .bmp", kBmp, tga_file({.image_type = 3, .width = 2, .height = 2, .depth = 8}, {}, Bytes(4, 9)),
         "a TGA picture named .bmp, of a kind the tool does not read" + save_bmp},
        {"run-length TGA with a footer as .bmp", kBmp,
         footer(tga_file({.image_type = 10, .width = 300, .height = 1, .depth = 24}, {}, Bytes{0xff, 1, 2, 3})),
         "a TGA picture named .bmp; rename it to .tga"},
        // What its name says, refused for its own reasons.
        {"32-bit BMP", kBmp, bmp_file({.width = 2, .height = 2, .bits = 32}, {}, rows16),
         "32-bit bitmap; save it with 24 bits per pixel (or as a 32-bit TGA to keep its alpha)"},
        {"16-bit TGA", kTga, make_tga(2, 2, 16, counting_bytes(8)), "16-bit TGA; save it with 24 or 32 bits per pixel"},
        // A TGA header whose sizes do not fit the file is no TGA.
        {"TGA header one byte short", kBmp, short_by_one(make_tga(2, 2, 24, rows12)), ""},
        {"noise", kBmp, with_tail("\x01\x07zz"), ""},
        // A bitmap named .bmp, a TGA named .tga: read as ever.
        {"24-bit BMP", kBmp, make_bmp24(2, 2, rows12), "read"},
        {"24-bit TGA", kTga, make_tga(2, 2, 24, rows12), "read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const TextureRule rule : {TextureRule::kPalettePass, TextureRule::kTextureStage}) {
            const std::string got = reason_of(c.named, c.file, rule);
            if (c.reason.empty()) {
                // Not recognised: the reader's own reason, which names no picture.
                EXPECT_EQ(got.find(" named ."), std::string::npos) << got;
                EXPECT_NE(got, "read");
            } else {
                EXPECT_EQ(got, c.reason);
            }
        }
    }
}

}  // namespace
}  // namespace quorl::testing
