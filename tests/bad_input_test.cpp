// Bad input, end to end through the built tool: broken and hostile
// textures, entries of the wrong kind under the tool's names, odd names,
// odd arguments. Whatever the folder holds, the run reports, goes on to
// the end and leaves no damaged file under a final name.
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "formats/formats.hpp"
#include "platform/platform.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// ---------------------------------------------------------------- files

// Bytes that are not all alike, so that a picture has several colours.
Bytes pattern(size_t count, unsigned seed = 1) {
    Bytes out(count);
    std::uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : out) {
        x = x * 1103515245u + 12345;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

Bytes cut(Bytes bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

Bytes minus(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// A 24-bit bitmap in the old tools' layout: rows of width × 3 bytes,
// unpadded when the width needs no padding or the rows are given unpadded.
Bytes bmp24(int width, int height) {
    const size_t rows = static_cast<size_t>(width) * 3 * static_cast<size_t>(std::abs(height));
    return make_bmp24(width, height, pattern(rows));
}

// A header that claims the given size and depth over only `data` bytes.
Bytes bmp_claiming(std::int32_t width, std::int32_t height, unsigned bits, size_t data = 0) {
    return bmp_file({.width = width, .height = height, .bits = bits}, {}, pattern(data));
}

Bytes bmp8(int width, int height) {
    return make_bmp8(width, height, pattern(768, 2), pattern(static_cast<size_t>(width) * static_cast<size_t>(height), 3));
}

Bytes tga(int width, int height, int depth) {
    return make_tga(width, height, depth,
                    pattern(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth / 8)));
}

// A run-length TGA header followed by the given packets.
Bytes tga_rle(int width, int height, int depth, const Bytes& packets) {
    return tga_file({.image_type = 10,
                     .width = static_cast<std::uint16_t>(width),
                     .height = static_cast<std::uint16_t>(height),
                     .depth = static_cast<std::uint8_t>(depth),
                     .descriptor = static_cast<std::uint8_t>(depth == 32 ? 8 : 0)},
                    {}, packets);
}

// Another image type or depth in an otherwise plain header.
Bytes tga_typed(int width, int height, std::uint8_t type, std::uint8_t depth) {
    return tga_file({.image_type = type,
                     .width = static_cast<std::uint16_t>(width),
                     .height = static_cast<std::uint16_t>(height),
                     .depth = depth},
                    {}, pattern(static_cast<size_t>(width * height * 4)));
}

// A terrain palette: with it the tool takes its colours from the file and
// does not count the textures' colours (a faster run).
Bytes terrain_act() { return pattern(768, 9); }

// ---------------------------------------------------------------- rows

enum class Kind { File, Folder, Fifo, Symlink };

struct Entry {
    std::string name;
    Bytes bytes;
    Kind kind = Kind::File;
    std::string link_target;  // Symlink: where it points (relative to the folder)
};

Entry file(std::string name, Bytes bytes) { return {std::move(name), std::move(bytes), Kind::File, {}}; }
Entry folder(std::string name) { return {std::move(name), {}, Kind::Folder, {}}; }
#ifndef _WIN32
Entry fifo(std::string name) { return {std::move(name), {}, Kind::Fifo, {}}; }
Entry link_to(std::string name, std::string target) { return {std::move(name), {}, Kind::Symlink, std::move(target)}; }
#endif
Entry terrain() { return file("t.act", terrain_act()); }

struct Row {
    std::string title;
    std::vector<Entry> entries;            // laid out in the folder F
    std::vector<std::string> expected;     // output fragments, in this order
    std::vector<std::string> present = {}; // files of F after the run
    std::vector<std::string> absent = {};  // names that must not exist in F
    std::vector<std::string> red = {};     // text the terminal shows in red
    bool small_memory = false;             // refused before any large buffer is made
    friend void PrintTo(const Row& row, std::ostream* out) { *out << row.title; }
};

std::string long_name(size_t length, char fill, const std::string& ending) {
    return std::string(length - ending.size(), fill) + ending;
}

std::vector<Row> rows() {
    const std::string name245 = long_name(245, 'a', "0.bmp");
    const std::string stem245 = name245.substr(0, 240);
    const std::string name255 = long_name(255, 'b', ".bmp");
    const std::string map255 = long_name(255, 'b', ".map");
    return {
        // Bitmaps cut short.
        {"BmpHeaderCutShort", {file("x.bmp", cut(bmp24(4, 4), 30))},
         {"Loading x.bmp...Failed. the file ends before its picture does (cut short)\n", "loading x.bmp...Failed. the file ends before its picture does (cut short)\n"}, {}, {"x.map"}, {"Failed."}},
        {"BmpHeaderWithoutRows", {file("x.bmp", cut(bmp24(4, 4), 54))},
         {"Loading x.bmp...Failed. the file ends before its picture does (cut short)\n", "loading x.bmp...Failed. the file ends before its picture does (cut short)\n"}, {}, {"x.map"}},
        {"BmpRowsCutShort", {file("x.bmp", minus(bmp24(8, 8), 5))},
         {"Loading x.bmp...Failed. the file ends before its picture does (cut short)\n", "loading x.bmp...Failed. the file ends before its picture does (cut short)\n"}, {}, {"x.map"}},
        {"EightBitBmpColourTableCutShort", {file("x.bmp", cut(bmp8(4, 4), 600))},
         {"loading x.bmp...Failed. the file ends before its picture does (cut short)\n"}, {}, {"x.map"}},
        {"EightBitBmpRowsCutShort", {file("x.bmp", minus(bmp8(4, 4), 3))},
         {"loading x.bmp...Failed. the file ends before its picture does (cut short)\n"}, {}, {"x.map"}},
        // TGA files cut short or running past the image.
        {"TgaHeaderCutShort", {file("x.tga", cut(tga(4, 4, 24), 10))},
         {"Loading x.tga\nFailed. the file ends before its picture does (cut short)\n", "loading x.tga...Failed. the file ends before its picture does (cut short)\n"}, {}, {"x.map"}},
        {"TgaRowsCutShort", {file("x.tga", minus(tga(4, 4, 24), 1)), file("y.tga", minus(tga(4, 4, 32), 4))},
         {"loading x.tga...Failed. the file ends before its picture does (cut short)\n", "loading y.tga...Failed. the file ends before its picture does (cut short)\n"}, {}, {"x.map", "y.map"}},
        {"TgaRunPastTheImage",
         // A run of 5 pixels in a 2 x 2 picture, then a raw packet of 5.
         {file("x.tga", tga_rle(2, 2, 24, {0x84, 1, 2, 3})),
          file("y.tga", tga_rle(2, 2, 32, Bytes{0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                18, 19, 20})),
          terrain()},
         {"loading x.tga...Failed. its header contradicts itself; save it again with an image editor\n", "loading y.tga...Failed. its header contradicts itself; save it again with an image editor\n"}, {}, {"x.map", "y.map"}},
        {"TgaRunLengthDataEndsEarly", {file("x.tga", tga_rle(4, 4, 24, {0x81, 1, 2, 3, 0x02, 4, 5})), terrain()},
         {"loading x.tga...Failed. the file ends before its picture does (cut short)\n"}, {}, {"x.map"}},
        // Sizes at the edges.
        {"ZeroWidthOrHeight",
         {file("w.bmp", make_bmp24(0, 8, {})), file("h.bmp", make_bmp24(8, 0, {})),
          file("z0.bmp", make_bmp24(0, 4, {})), file("t.tga", make_tga(0, 5, 24, {}))},
         {"Loading h.bmp... OK \n", "Loading w.bmp... OK \n", "loading h.bmp...OK\nsaved h.map\n",
          "loading w.bmp...OK\nsaved w.map\n",
          "loading z0.bmp... auto-mipping enabled...OK\nsaved z0.map\nmip chain stopped: 0 x 4 cannot be halved\n",
          "loading t.tga...OK\nsaved t.map\n"},
         {"w.map", "h.map", "z0.map", "t.map"}, {"z1.map"}},
        // No pixels but two billion rows: must not take seconds per read.
        {"ZeroWidthWithTwoBillionRows",
         {file("tall.bmp", bmp_claiming(0, 0x7fffffff, 24)), file("top.bmp", bmp_claiming(0, -0x7fffffff, 24))},
         {"loading tall.bmp...OK\nsaved tall.map\n", "loading top.bmp...OK\nsaved top.map\n"},
         {"tall.map", "top.map"}},
        {"OnePixel", {file("one0.bmp", bmp24(1, 1)), file("one.tga", tga(1, 1, 32)), terrain()},
         {"loading one0.bmp... auto-mipping enabled...OK\nsaved one0.map\nmip chain stopped: 1 x 1 cannot be halved\n",
          "loading one.tga...32 bit tga OK\nsaved 16 bit one.map\n"},
         {"one0.map", "one.map"}, {"one1.map"}},
        {"OddSizes", {file("odd0.bmp", bmp24(6, 10)), file("odd.tga", tga(3, 5, 24)), terrain()},
         {"loading odd0.bmp... auto-mipping enabled...OK\nsaved odd0.map\nsaved odd1.map\n"
          "mip chain stopped: 3 x 5 cannot be halved\n",
          "loading odd.tga...OK\nsaved odd.map\n"},
         {"odd0.map", "odd1.map", "odd.map"}, {"odd2.map"}},
        {"WidestBitmaps",
         {file("w65535.bmp", bmp8(65535, 1)), file("w65536.bmp", bmp8(65536, 1)),
          file("h65535.bmp", bmp24(1, 65535)), terrain()},
         {"loading h65535.bmp...OK\nsaved h65535.map\n",
          "loading w65535.bmp... WARNING! 8 bit source image... OK\nsaved w65535.map\n",
          "loading w65536.bmp... WARNING! 8 bit source image... Failed. too wide for a .map: over 65535 pixels, 32767 with alpha\n"},
         {"h65535.map", "w65535.map"}, {"w65536.map"}},
        {"WidestTgaFiles",
         // A 16-bit .map row holds at most 32767 pixels.
         {file("a.tga", tga(65535, 1, 24)), file("b.tga", tga(65535, 1, 32)), file("c.tga", tga(32767, 1, 32)),
          file("d.tga", tga(32768, 1, 32)), file("e.tga", tga(1, 65535, 24)), terrain()},
         {"loading a.tga...OK\nsaved a.map\n", "loading b.tga...Failed. too wide for a .map: over 65535 pixels, 32767 with alpha\n",
          "loading c.tga...32 bit tga OK\nsaved 16 bit c.map\n", "loading d.tga...Failed. too wide for a .map: over 65535 pixels, 32767 with alpha\n",
          "loading e.tga...OK\nsaved e.map\n"},
         {"a.map", "c.map", "e.map"}, {"b.map", "d.map"}},
        // Headers promising 2^28 bytes or more are refused from the header.
        {"HugeClaimsAreRefused",
         {file("a.bmp", bmp_claiming(9460, 9460, 24, 12)), file("b.bmp", bmp_claiming(16384, 16384, 8, 1024)),
          file("c.bmp", bmp_claiming(1, 0x7fffffff, 24, 12)), file("d.bmp", bmp_claiming(0x7fffffff, 1, 24, 12)),
          file("e.tga", tga_rle(65535, 65535, 24, {0xff, 1, 2, 3})), file("f.tga", make_tga(8192, 8192, 32, pattern(64))),
          file("g.tga", tga_rle(65535, 65535, 32, {0xff, 1, 2, 3, 4})), terrain()},
         {"loading a.bmp...Failed. the picture is too large (256 MiB of pixels or more)\n", "loading b.bmp...Failed. the picture is too large (256 MiB of pixels or more)\n", "loading c.bmp...Failed. the picture is too large (256 MiB of pixels or more)\n",
          "loading d.bmp...Failed. the picture is too large (256 MiB of pixels or more)\n", "loading e.tga...Failed. the picture is too large (256 MiB of pixels or more)\n", "loading f.tga...Failed. the picture is too large (256 MiB of pixels or more)\n",
          "loading g.tga...Failed. the picture is too large (256 MiB of pixels or more)\n"},
         {}, {"a.map", "b.map", "c.map", "d.map", "e.map", "f.map", "g.map"}, {}, true},
        {"NegativeHeights",
         {file("down.bmp", bmp24(4, -4)), file("min.bmp", bmp_claiming(1, INT32_MIN, 24, 12)),
          file("most.bmp", bmp_claiming(1, -0x7fffffff, 24, 12)), terrain()},
         {"loading down.bmp...OK\nsaved down.map\n", "loading min.bmp...Failed. its header contradicts itself; save it again with an image editor\n", "loading most.bmp...Failed. the picture is too large (256 MiB of pixels or more)\n"},
         {"down.map"}, {"min.map", "most.map"}, {}, true},
        // Depths and kinds the readers do not take.
        {"UnsupportedBitmaps",
         {file("b1.bmp", bmp_claiming(8, 8, 1, 64)), file("b4.bmp", bmp_claiming(8, 8, 4, 64)),
          file("b16.bmp", bmp_claiming(8, 8, 16, 256)), file("b32.bmp", bmp_claiming(8, 8, 32, 256)),
          // Run-length data: 24 bits, stored top-down, cut inside a literal block.
          file("rle24.bmp", bmp_file({.width = 2, .height = 2, .compression = 1}, {}, {2, 1, 0, 0, 2, 1})),
          file("rledown.bmp", bmp_file({.width = 2, .height = -2, .bits = 8, .data_offset = 1078, .compression = 1},
                                       bmp_colour_table(pattern(768, 2)), {2, 1, 0, 0, 2, 1})),
          file("rlecut.bmp", bmp_file({.width = 8, .height = 8, .bits = 8, .data_offset = 1078, .compression = 1},
                                      bmp_colour_table(pattern(768, 2)), {8, 1, 0, 0, 0, 8, 1, 2, 3}))},
         {"Loading b1.bmp...Failed. 1-bit bitmap; save it with 24 bits per pixel\n", "loading b1.bmp...Failed. 1-bit bitmap; save it with 24 bits per pixel\n", "loading b16.bmp...Failed. 16-bit bitmap; save it with 24 bits per pixel\n",
          "loading b32.bmp...Failed. 32-bit bitmap; save it with 24 bits per pixel (or as a 32-bit TGA to keep its alpha)\n", "loading b4.bmp...Failed. 4-bit bitmap; save it with 24 bits per pixel\n", "loading rle24.bmp...Failed. 24-bit RLE8-compressed bitmap; save it uncompressed with 24 bits per pixel\n",
          "loading rlecut.bmp...Failed. the file ends before its picture does (cut short)\n", "loading rledown.bmp...Failed. top-down RLE8 bitmap, which the format does not allow; save it uncompressed\n"},
         {}, {"b1.map", "b4.map", "b16.map", "b32.map", "rle24.map", "rlecut.map", "rledown.map"}},
        {"Os2Bitmap", {file("os2.bmp", bmp_file({.width = 4, .height = 4, .info_size = 12, .data_offset = 26}, {},
                                                 pattern(48))),
                       terrain()},
         {"loading os2.bmp...Failed. OS/2 bitmap header; save it as a Windows BMP\n"}, {}, {"os2.map"}},
        // The palette pass skips only a TGA that the texture stage reads
        // whole as a 32-bit one; any other TGA it cannot read has failed.
        {"PalettePassTgaFiles",
         {file("cut32.tga", minus(tga(4, 4, 32), 4)), file("g8.tga", tga_typed(4, 4, 3, 8)),
          file("hi16.tga", tga_typed(4, 4, 2, 16)), file("t32.tga", tga(4, 4, 32)), file("z.bmp", bmp24(2, 2))},
         {"Loading cut32.tga\nFailed. the file ends before its picture does (cut short)\n",
          "Loading g8.tga\nFailed. 8-bit grey TGA; save it with 24 or 32 bits per pixel\n",
          "Loading hi16.tga\nFailed. 16-bit TGA; save it with 24 or 32 bits per pixel\n",
          "Loading t32.tga\nskipped: 32 bit file.\n", "loading t32.tga...32 bit tga OK\nsaved 16 bit t32.map\n"},
         {"t32.map"}, {"cut32.map", "g8.map", "hi16.map"}, {"Failed. 8-bit grey TGA"}},
        {"UnsupportedTgaFiles",
         {file("g8.tga", tga_typed(4, 4, 3, 8)), file("m8.tga", tga_typed(4, 4, 1, 8)),
          file("t15.tga", tga_typed(4, 4, 2, 15)), file("t16.tga", tga_typed(4, 4, 2, 16)),
          file("t16rle.tga", tga_typed(4, 4, 10, 16)), terrain()},
         {"loading g8.tga...Failed. 8-bit grey TGA; save it with 24 or 32 bits per pixel\n", "loading m8.tga...Failed. 8-bit colour-mapped TGA; save it with 24 or 32 bits per pixel\n", "loading t15.tga...Failed. 15-bit TGA; save it with 24 or 32 bits per pixel\n",
          "loading t16.tga...Failed. 16-bit TGA; save it with 24 or 32 bits per pixel\n", "loading t16rle.tga...Failed. 16-bit TGA; save it with 24 or 32 bits per pixel\n"},
         {}, {"g8.map", "m8.map", "t15.map", "t16.map", "t16rle.map"}},
        // Empty files under every name the tool reads.
        {"EmptyTextures", {file("x.bmp", {}), file("y.tga", {})},
         {"Loading x.bmp...Failed. the file ends before its picture does (cut short)\n", "loading x.bmp...Failed. the file ends before its picture does (cut short)\n", "loading y.tga...Failed. the file ends before its picture does (cut short)\n"},
         {"F.act", "F.tbl", "F.alb", "F.lum", "trn.txt"}, {"x.map", "y.map"}},
        {"EmptyPalettesFogAndMarker",
         // An empty palette replaces nothing: the terrain colours are 128
         // zero entries, which look like filler and are shifted.
         {file("t.act", {}), file("objects.act", {}), file("fog.bmp", {}), file("dither", {}),
          file("x.bmp", bmp24(2, 2))},
         {"dither enabled\n", "loading objects palette: objects.act\n",
          "Loading palette t.act\n\nscanning palette...\ncorrecting terrain palette, shifting index 0 to 96\n",
          "fog.bmp found and loaded.\nfog.bmp could not be read; using black fog.\n", "saved x.map\n"},
         {"F.act", "F.lum", "x.map"}, {}, {"fog.bmp could not be read; using black fog."}},
        // Folders under the names of textures, palettes and outputs.
        {"FolderNamedLikeATexture", {folder("x.bmp"), folder("y.tga"), file("z.bmp", bmp24(2, 2))},
         {"Loading x.bmp...Failed. it could not be read as a file (a folder of that name, or not allowed)\n", "Loading z.bmp... OK \n", "loading x.bmp...Failed. it could not be read as a file (a folder of that name, or not allowed)\n",
          "loading z.bmp...OK\nsaved z.map\n", "loading y.tga...Failed. it could not be read as a file (a folder of that name, or not allowed)\n"},
         {"z.map"}, {"x.map", "y.map"}},
        {"FolderNamedLikeThePalette", {folder("t.act"), file("z.bmp", bmp24(2, 2))},
         {"Loading t.act\ncould not read t.act" + kFolderInTheWay + "\n", "Creating F terrain palette from textures\n", "saving F.act\n"},
         {"F.act", "z.map"}, {}, {"could not read t.act"}},
        {"FolderBeforeAReadablePalette", {folder("s.act"), file("t.act", terrain_act())},
         {"Loading s.act\ncould not read s.act" + kFolderInTheWay + "\n", "Loading palette t.act\n\nscanning palette...\n"},
         {"F.act"}, {}, {}},
        {"FolderNamedFogBmp", {folder("fog.bmp"), terrain()},
         {"fog.bmp found and loaded.\nfog.bmp could not be read; using black fog.\n"
          "generating fog direction 1 (coloured)\n",
          "loading fog.bmp...Failed. it could not be read as a file (a folder of that name, or not allowed)\n"},
         {"F.lum"}, {"fog.map"}, {"fog.bmp could not be read; using black fog."}},
        {"FolderNamedTrnTxt", {folder("trn.txt"), terrain()},
         {"could not write trn.txt" + kFolderInTheWay + "\n"}, {"F.act", "F.tbl", "F.alb", "F.lum"}, {}, {"could not write trn.txt"}},
        {"FoldersNamedLikeTheTables", {folder("F.tbl"), folder("f.ALB"), folder("F.lum"), terrain()},
         {"F.tbl exists, skipping translucency table creation\n", "F.alb exists, skipping alpha blend table creation\n",
          "F.lum exists, skipping luminance table creation\n"},
         {"F.act", "trn.txt"}},
        {"FoldersWhereOutputsGo", {folder("F.act"), folder("x.map"), file("x.bmp", bmp24(2, 2)), terrain()},
         {"saving F.act\ncould not write F.act" + kFolderInTheWay + "\n",
          "loading x.bmp...OK\ncould not write x.map" + kFolderInTheWay + "\n"},
         {"F.tbl", "trn.txt"}, {}, {"could not write F.act", "could not write x.map"}},
        // Names the file system allows.
        {"NamesWithSpacesAndOtherCharacters",
         {file("my tex.bmp", bmp24(2, 2)), file("caf\xc3\xa9.bmp", bmp24(2, 2)), file("\xe8\x8d\x89 x.tga", tga(2, 2, 24)),
          terrain()},
         {"loading caf\xc3\xa9.bmp...OK\nsaved caf\xc3\xa9.map\n", "loading my tex.bmp...OK\nsaved my tex.map\n",
          "loading \xe8\x8d\x89 x.tga...OK\nsaved \xe8\x8d\x89 x.map\n"},
         {"my tex.map", "caf\xc3\xa9.map", "\xe8\x8d\x89 x.map"}},
#ifndef _WIN32
        // Bytes that are no UTF-8 at all: a POSIX name is any bytes.
        {"NamesOfBytesThatAreNoText", {file("\xff\xfe x.tga", tga(2, 2, 24)), terrain()},
         {"loading \xff\xfe x.tga...OK\nsaved \xff\xfe x.map\n"}, {"\xff\xfe x.map"}},
#endif
        {"LongNames", {file(name245, bmp24(8, 8)), file(name255, bmp24(2, 2)), terrain()},
         {"saved " + stem245 + "0.map\nsaved " + stem245 + "1.map\nsaved " + stem245 + "2.map\nsaved " + stem245 +
              "3.map\n",
          "loading " + name255 + "...OK\nsaved " + map255 + "\n"},
         {stem245 + "0.map", stem245 + "3.map", map255}},
#ifndef _WIN32
        // Entries that are neither files nor folders.
        {"FifoAndBrokenLinks",
         {fifo("pipe.bmp"), fifo("fog.bmp"), fifo("objects.act"), link_to("gone.bmp", "nowhere.bmp"),
          link_to("loop.tga", "loop.tga"), file("real.bmp", bmp24(2, 2)), link_to("link.bmp", "real.bmp"),
          terrain()},
         {"could not read objects.act; it is not an ordinary file (a pipe or a device?): move it out of the folder "
          "and run quorl again\n",
          "fog.bmp could not be read; using black fog.\n",
          "loading gone.bmp...Failed. it could not be read as a file (a folder of that name, or not allowed)\n", "loading link.bmp...OK\nsaved link.map\n", "loading pipe.bmp...Failed. it could not be read as a file (a folder of that name, or not allowed)\n",
          "loading real.bmp...OK\nsaved real.map\n", "loading loop.tga...Failed. it could not be read as a file (a folder of that name, or not allowed)\n"},
         {"link.map", "real.map"}, {"pipe.map", "gone.map", "loop.map"}},
#endif
    };
}

// ---------------------------------------------------------------- checks

void lay_out(const fs::path& dir, const std::vector<Entry>& entries) {
    fs::create_directory(dir);
    for (const auto& e : entries) {
        const fs::path path = dir / platform::file_path(e.name);
        switch (e.kind) {
            case Kind::File: write_file(path, e.bytes); break;
            case Kind::Folder: fs::create_directory(path); break;
#ifndef _WIN32
            case Kind::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; break;
            case Kind::Symlink: fs::create_symlink(e.link_target, path); break;
#else
            default: FAIL() << "no FIFOs or symbolic links in the Windows run";
#endif
        }
    }
}

// Every regular file in dir that the run wrote is complete, and no
// temporary file is left anywhere below root.
void expect_outputs_whole(const fs::path& root, const fs::path& dir, const std::vector<Entry>& laid_out,
                          const std::string& folder_name) {
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_EQ(name_of(entry.path().filename()).rfind(".quorl-", 0), std::string::npos)
            << "temporary file left: " << name_of(entry.path());
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = name_of(entry.path().filename());
        bool ours = false;
        for (const auto& e : laid_out) ours = ours || e.name == name;
        if (ours || !entry.is_regular_file()) continue;
        const std::string damage = damage_of_output(folder_name, name, read_file(entry.path()));
        EXPECT_EQ(damage, "") << name;
    }
}

// The fragments appear in this order (each after the end of the one
// before).
void expect_in_order(const std::string& output, const std::vector<std::string>& fragments) {
    size_t from = 0;
    for (const auto& f : fragments) {
        const size_t at = output.find(f, from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "missing (or out of order): \"" << f << "\"\n---- output:\n" << output;
            return;
        }
        from = at + f.size();
    }
}

// Whether the output holds a line that reports a failure: the messages a
// script's exit status 1 stands for (warnings and notices are not).
bool failure_printed(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto ends_with = [&](const std::string& end) {
            return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
        };
        if (line.find("Failed.") != std::string::npos || ends_with(" ignored; not a folder.") || line.rfind("could not write ", 0) == 0 ||
            line.rfind("could not read ", 0) == 0 || line == "fog.bmp could not be read; using black fog.")
            return true;
    }
    return false;
}

// The run reached its end without waiting, its status 1 exactly when it
// reported a failure.
void expect_finished(const RunResult& run) {
    EXPECT_EQ(run.exit_status, failure_printed(run.output) ? 1 : 0) << run.output;
    const std::string end = "All Done\nAny key to exit...\n";
    EXPECT_TRUE(run.output.size() >= end.size() &&
                run.output.compare(run.output.size() - end.size(), end.size(), end) == 0)
        << "the run did not reach its end:\n" << run.output;
}

#ifndef _WIN32
// The red text of a run in a terminal, one stretch per line.
std::string red_text(const std::string& terminal_output) {
    const std::string transcript = colour_transcript_from_escapes(terminal_output);
    std::string red;
    size_t at = 0;
    while (at < transcript.size()) {
        const size_t end = transcript.find('\n', at);
        const std::string line = transcript.substr(at, end - at);
        if (line.rfind("red\t", 0) == 0) red += line.substr(4) + "\n";
        at = end == std::string::npos ? transcript.size() : end + 1;
    }
    return red;
}
#endif

#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
long largest_child_rss_kib() {
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}
#endif

class BadInput : public ::testing::TestWithParam<Row> {};

TEST_P(BadInput, IsReportedAndTheRunGoesOn) {
    const Row& row = GetParam();
    TempDir root;
    lay_out(root / "F", row.entries);
    const RunResult run = run_tool_detached({"F"}, root.path());
    expect_finished(run);
    expect_in_order(run.output, row.expected);
    for (const auto& name : row.present)
        EXPECT_TRUE(fs::is_regular_file(root / "F" / platform::file_path(name))) << "missing " << name;
    for (const auto& name : row.absent)
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "F" / platform::file_path(name)))) << "unexpected " << name;
    expect_outputs_whole(root.path(), root / "F", row.entries, "F");
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
    // No buffer of the claimed size was made: every run of this suite
    // stays far below the 256 MiB that the refused headers claim.
    if (row.small_memory) {
        EXPECT_LT(largest_child_rss_kib(), 160 * 1024);
    }
#endif
#ifndef _WIN32  // the colours are seen through a pseudo-terminal
    if (!row.red.empty()) {
        TempDir again;
        lay_out(again / "F", row.entries);
        const RunResult shown = run_tool_in_pty({"F"}, again.path(), "Any key to exit...", "q");
        const std::string red = red_text(shown.output);
        for (const auto& text : row.red) EXPECT_NE(red.find(text), std::string::npos) << text << "\nred was:\n" << red;
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Folders, BadInput, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.title; });

// ---------------------------------------------------------------- arguments

TEST(BadArguments, FilesMissingFoldersAndOverlongPathsAreIgnored) {
    TempDir root;
    write_file(root / "plain.bmp", bmp24(2, 2));
    const std::string overlong = root.path().string() + "/" + std::string(5000, 'p');
    std::string many_steps;
    for (int i = 0; i < 1500; ++i) many_steps += "../";
    many_steps += "x";
    const RunResult run = run_tool_detached({"plain.bmp", "missing", "", overlong, many_steps}, root.path());
    expect_finished(run);
    expect_in_order(run.output, {"plain.bmp ignored; not a folder.\n", "missing ignored; not a folder.\n",
                                 " ignored; not a folder.\n", overlong + " ignored; not a folder.\n",
                                 many_steps + " ignored; not a folder.\n"});
    EXPECT_EQ(run.output.find("Processing folder"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "trn.txt"));
}

#ifndef _WIN32
// A tree whose full path is longer than PATH_MAX, made and removed one
// step at a time through folder descriptors.
class DeepTree {
public:
    DeepTree(const fs::path& root, const std::string& step, int depth) : root_(root), step_(step), depth_(depth) {
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            if (mkdirat(fd, step.c_str(), 0755) != 0) break;
            const int next = openat(fd, step.c_str(), O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
            ++made_;
        }
        bottom_ = fd;
    }
    ~DeepTree() {
        if (bottom_ >= 0) close(bottom_);
        remove_below(open(root_.c_str(), O_RDONLY | O_DIRECTORY), 0);
    }
    int made() const { return made_; }
    // Writes a file into the deepest folder.
    bool put(const std::string& name, const Bytes& bytes) {
        const int fd = openat(bottom_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
        return ok;
    }
    // The names in the deepest folder.
    std::vector<std::string> bottom_names() const {
        std::vector<std::string> names;
        DIR* dir = fdopendir(dup(bottom_));
        if (dir == nullptr) return names;
        rewinddir(dir);
        while (const dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    // Empties the folder open as fd (its level below root given) and
    // closes fd; the step folder inside is removed after its contents.
    void remove_below(int fd, int level) {
        if (fd < 0) return;
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            close(fd);
            return;
        }
        std::vector<std::string> names;
        while (const dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        for (const auto& name : names) {
            if (name == step_ && level < depth_) {
                remove_below(openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY), level + 1);
                unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR);
            } else {
                unlinkat(dirfd(dir), name.c_str(), 0);
            }
        }
        closedir(dir);
    }

    fs::path root_;
    std::string step_;
    int depth_;
    int made_ = 0;
    int bottom_ = -1;
};

TEST(BadArguments, FolderDeeperThanPathMaxIsReachedStepByStep) {
    TempDir root;
    const std::string step(200, 'd');
    constexpr int kDepth = 25;  // about 5000 bytes of path below root
    DeepTree tree(root.path(), step, kDepth);
    ASSERT_EQ(tree.made(), kDepth) << "the file system would not make the tree";
    ASSERT_TRUE(tree.put("w.bmp", bmp24(2, 2)));
    ASSERT_TRUE(tree.put("t.act", terrain_act()));
    // Relative arguments follow the folder processed before: each one
    // goes a step deeper.
    const RunResult run = run_tool_detached(std::vector<std::string>(kDepth, step), root.path());
    expect_finished(run);
    size_t processed = 0;
    for (size_t at = 0; (at = run.output.find("Processing folder: " + step + "\n", at)) != std::string::npos; ++at) {
        ++processed;
    }
    EXPECT_EQ(processed, static_cast<size_t>(kDepth)) << run.output.substr(0, 2000);
    EXPECT_NE(run.output.rfind("loading w.bmp...OK\nsaved w.map\n"), std::string::npos);
    const std::vector<std::string> expected = {step + ".act", step + ".alb", step + ".lum", step + ".tbl",
                                               "t.act",       "trn.txt",     "w.bmp",        "w.map"};
    EXPECT_EQ(tree.bottom_names(), expected);
}
#endif  // _WIN32

// A folder whose own name leaves no room for ".act": the outputs named
// after it cannot be made; each is reported and the run goes on.
TEST(BadArguments, FolderNameTooLongForItsOutputs) {
    TempDir root;
    const std::string name(252, 'L');
    lay_out(root / name, {file("w.bmp", bmp24(2, 2)), terrain()});
    const RunResult run = run_tool_detached({name}, root.path());
    expect_finished(run);
    const std::string too_long = "; the name or its path is too long for the system: move the folder nearer the top of "
                                 "the drive or give it a shorter name and run quorl again\n";
    expect_in_order(run.output, {"saving " + name + ".act\ncould not write " + name + ".act" + too_long,
                                 "saving data to " + name + ".tbl\ncould not write " + name + ".tbl" + too_long,
                                 "saving data to " + name + ".alb\ncould not write " + name + ".alb" + too_long,
                                 "saving data to " + name + ".lum\ncould not write " + name + ".lum" + too_long,
                                 "loading w.bmp...OK\nsaved w.map\n"});
    // Tables that could not be written are not named in trn.txt.
    const std::string text = read_text(root / name / "trn.txt");
    EXPECT_EQ(text.find("Translucency"), std::string::npos);
    EXPECT_EQ(text.find("Alpha"), std::string::npos);
    EXPECT_EQ(text.find("Luma"), std::string::npos);
#ifndef _WIN32  // the C runtime's folder listing stops at 260 characters of path
    expect_outputs_whole(root.path(), root / name, {file("w.bmp", {}), terrain()}, name);
#endif
}

// ---------------------------------------------------------------- decoders

// Inputs that the fuzzers found: images without pixels but with rows.
// They decode to an empty image at once (under UndefinedBehaviorSanitizer
// the row copies into the empty buffer were reported).
TEST(DecodersFoundByFuzzing, ZeroWidthImagesWithManyRowsDecodeToNothing) {
    SourceImage image;
    EXPECT_EQ(bmp_result(decode_bmp(bmp_claiming(0, 2048, 24), image)), 24);
    EXPECT_EQ(image.height, 2048);
    EXPECT_TRUE(image.pixels.empty());

    // Top-down, two billion rows.
    const Bytes eight = bmp_file({.width = 0, .height = -0x7fffffff, .bits = 8, .data_offset = 1078},
                                 bmp_colour_table({}), {});
    SourceImage tall;
    EXPECT_EQ(bmp_result(decode_bmp(eight, tall)), 8);
    EXPECT_EQ(tall.height, 0x7fffffff);
    EXPECT_TRUE(tall.pixels.empty());

    SourceImage run_length;
    EXPECT_EQ(tga_result(decode_tga(tga_rle(0, 1024, 24, {}), 24, run_length)), 1);
    EXPECT_EQ(run_length.height, 1024);
    EXPECT_TRUE(run_length.pixels.empty());
}

}  // namespace
}  // namespace quorl::testing
