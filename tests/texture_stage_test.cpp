// The texture stage: whole conversions of files in a scratch folder, with
// the .map files and mip levels written and what the console shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <random>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "matching/matching.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/stage_lines.hpp"
#include "pipeline/texture_stage.hpp"
#include "rules/folder.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"
#include "textures/textures.hpp"
#include "formats/directory.hpp"
#include "reference/reference.hpp"

namespace quorl {

namespace {
namespace fs = std::filesystem;
using testing::Bytes;
using Segments = std::vector<CaptureConsole::Segment>;

// Entry i is grey i, so a grey source pixel of level v (below 255) matches
// entry v exactly.
Palette grey_palette() {
    Palette palette;
    // The counter is an int because a std::uint8_t one would wrap from 255 to 0 and the loop would
    // not end.
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        palette[static_cast<size_t>(i)] = {v, v, v};
    }
    return palette;
}

// Gives each test a scratch folder, a capturing console and a run context of its own. A test
// writes its source files into dir_, calls convert for each, then looks at the folder and at the
// console's segments. The context outlives a single convert, so the palette and the dither errors
// left by one file are what the next one starts from.
class Conversion : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so dir_ exists before folder_
    // asks for its path and console_ before context_ takes it. folder_ is made here, before a test
    // has written any file.
    Conversion() : folder_(*Folder::at(dir_.path().string())), context_(console_) {
        use_palette(grey_palette());
        console_.set_colour(kGreen, kBlack);  // as the pipeline leaves it before the textures
    }

    // The folder's final palette (its matcher is made on first use).
    void use_palette(const Palette& palette) {
        // A test that wants other colours than the greys calls this before its first convert, when
        // no matcher has yet been made from the grey palette.
        context_.state.folder.palette = palette;
    }

    // Runs the stage on a list of one texture. The lowered copy only chooses the kind, and a name
    // that does not end in .bmp counts as a TGA. The stage gets the name as written, which is why
    // WALL.BMP gives WALL.map and not wall.map.
    void convert(const std::string& name) {
        const std::string lowered = [&] {
            std::string s = name;
            // std::tolower is undefined for negative values other than EOF, which a plain char
            // above 127 can be, hence the cast to unsigned char first.
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        }();
        // As the stage does, it reads the folder as listed now.
        const Folder found = *Folder::at(dir_.path().string());
        TextureStageStart start;
        // found is taken after the test has written its files, so a grass1.bmp beside grass0.bmp
        // is in it, while folder_ dates from the fixture's construction.
        convert_textures_overlapped(
            context_, found, folder_, {TextureSource{name, lowered.ends_with(".bmp") ? SourceKind::kBitmap : SourceKind::kTarga}},
            start);
    }

    // Names everything in the scratch folder, sources included. The sort is needed because
    // directory_iterator gives its entries in no specified order.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first, so it is also destroyed last, after the members that were built from its
    // path or write into it.
    testing::TempDir dir_;
    Folder folder_;
    CaptureConsole console_;
    RunContext context_;
};

// With no pixels the encoder gives just the 8 bytes of the header. Since these come from the
// encoder itself, the literal bytes in SixteenBitLevelOneHeader are what pins the layout down.
Bytes header_of(std::int32_t width, std::int32_t height, bool sixteen_bit) {
    return encode_map(width, height, sixteen_bit, {});
}

// A 32-bit TGA of the given size with varied pixels.
Bytes tga32(int width, int height) {
    Bytes rows;
    // 37 is odd, so the bytes run 5, 42, 79 and so on through all 256 values before they repeat.
    for (int i = 0; i < width * height * 4; ++i) rows.push_back(static_cast<std::uint8_t>(i * 37 + 5));
    return testing::make_tga(width, height, 32, rows);
}

// One .map a conversion must leave. sixteen_bit decides both the form stated in the header and the
// pixel size, 2 bytes instead of 1.
struct ExpectedMap {
    std::string name;
    std::int32_t width, height;
    bool sixteen_bit;
};

struct ConversionCase {
    const char* label;
    std::string source;
    // A function rather than the bytes, so the image is built when its test runs and not when the
    // table of cases is set up.
    Bytes (*contents)();
    std::vector<std::string> already_there;  // other files in the folder (copies of the source)
    // One segment holds a whole stretch of text in one colour, so the four "saved" lines of a full
    // mip chain are expected as a single white segment.
    Segments console;
    // Empty when the source is refused. The folder listing is compared exactly, so then no .map at
    // all may appear.
    std::vector<ExpectedMap> maps;
    // Test names show the case, not its bytes.
    friend void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.label; }
};

// Conversion is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ConversionOf : public Conversion, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionOf, WritesTheExpectedMapsAndMessages) {
    const ConversionCase& c = GetParam();
    const Bytes source = c.contents();
    testing::write_file(dir_ / c.source, source);
    for (const auto& other : c.already_there) testing::write_file(dir_ / other, source);

    convert(c.source);

    EXPECT_EQ(console_.segments(), c.console);
    // The expected listing is the source, the files put beside it and the maps, nothing else. An
    // extra mip level therefore fails the test just as a missing one does.
    std::vector<std::string> expected_entries = c.already_there;
    expected_entries.push_back(c.source);
    for (const auto& map : c.maps) expected_entries.push_back(map.name);
    std::sort(expected_entries.begin(), expected_entries.end());
    // Not an ASSERT, so that after a wrong listing the maps that do exist are still checked.
    EXPECT_EQ(entries(), expected_entries);
    for (const auto& map : c.maps) {
        if (!fs::is_regular_file(dir_ / map.name)) continue;  // reported by the listing
        const Bytes file = testing::read_file(dir_ / map.name);
        // The cast comes first so that the whole product is computed as size_t. A 64 x 64 map of
        // 16-bit pixels has 64 · 64 · 2 = 8192 pixel bytes, so its file must be 8200 long.
        const size_t pixel_bytes = static_cast<size_t>(map.width) * map.height * (map.sixteen_bit ? 2 : 1);
        // This must stop the test on failure, because the next check reads up to begin() + 8, past
        // the end of a shorter file.
        ASSERT_EQ(file.size(), 8 + pixel_bytes) << map.name;
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), header_of(map.width, map.height, map.sixteen_bit))
            << map.name;
    }
}

// The sizes choose how a chain ends: 64 halves to 32, 16 and 8, the full four levels, while 12
// reaches the odd 3 after two halvings. One colour is enough, as these cases check names, headers
// and messages but no pixel values.
Bytes solid64() { return testing::solid_bmp24(64, 64, 90, 120, 60); }
Bytes solid12() { return testing::solid_bmp24(12, 12, 90, 120, 60); }
Bytes solid4() { return testing::solid_bmp24(4, 4, 90, 120, 60); }
Bytes tga32_64() { return tga32(64, 64); }
Bytes tga24_4() { return testing::make_tga(4, 4, 24, Bytes(48, 77)); }
Bytes tga16_4() { return testing::make_tga(4, 4, 16, Bytes(32, 77)); }
// The colour table has a single entry, and all sixteen pixels use index 0.
Bytes bmp8_4() { return testing::make_bmp8(4, 4, {50, 50, 50}, Bytes(16, 0)); }

// A chain starts only when the name ends in 0 before its extension and level 1 is not there yet.
// Only that last digit changes, so tile10 goes on to tile11. Level 0 keeps the letter case of the
// source and the further levels are in lower case: Grass0.map, then grass1.map. A chain that
// reaches level 3 ends without a message; one cut short by an odd size adds a yellow line.
INSTANTIATE_TEST_SUITE_P(
    Files, ConversionOf,
    ::testing::Values(
        ConversionCase{"plain", "wall.bmp", solid4, {},
                       {{kGreen, "\nloading wall.bmp...OK\n"}, {kWhite, "saved wall.map\n"}},
                       {{"wall.map", 4, 4, false}}},
        ConversionCase{"upper_case_extension", "WALL.BMP", solid4, {},
                       {{kGreen, "\nloading WALL.BMP...OK\n"}, {kWhite, "saved WALL.map\n"}},
                       {{"WALL.map", 4, 4, false}}},
        ConversionCase{"auto_mip", "Grass0.bmp", solid64, {},
                       {{kGreen, "\nloading Grass0.bmp..."},
                        {kYellow, " auto-mipping enabled..."},
                        {kGreen, "OK\n"},
                        {kWhite, "saved Grass0.map\nsaved grass1.map\nsaved grass2.map\nsaved grass3.map\n"}},
                       {{"Grass0.map", 64, 64, false},
                        {"grass1.map", 32, 32, false},
                        {"grass2.map", 16, 16, false},
                        {"grass3.map", 8, 8, false}}},
        ConversionCase{"level_one_already_there", "grass0.bmp", solid64, {"grass1.bmp"},
                       {{kGreen, "\nloading grass0.bmp...OK\n"}, {kWhite, "saved grass0.map\n"}},
                       {{"grass0.map", 64, 64, false}}},
        ConversionCase{"digit_before_the_zero", "tile10.bmp", solid64, {},
                       {{kGreen, "\nloading tile10.bmp..."},
                        {kYellow, " auto-mipping enabled..."},
                        {kGreen, "OK\n"},
                        {kWhite, "saved tile10.map\nsaved tile11.map\nsaved tile12.map\nsaved tile13.map\n"}},
                       {{"tile10.map", 64, 64, false},
                        {"tile11.map", 32, 32, false},
                        {"tile12.map", 16, 16, false},
                        {"tile13.map", 8, 8, false}}},
        ConversionCase{"chain_stops_at_odd_size", "tile0.bmp", solid12, {},
                       {{kGreen, "\nloading tile0.bmp..."},
                        {kYellow, " auto-mipping enabled..."},
                        {kGreen, "OK\n"},
                        {kWhite, "saved tile0.map\nsaved tile1.map\nsaved tile2.map\n"},
                        {kYellow, "mip chain stopped: 3 x 3 cannot be halved\n"}},
                       {{"tile0.map", 12, 12, false}, {"tile1.map", 6, 6, false}, {"tile2.map", 3, 3, false}}},
        ConversionCase{"tga32_auto_mip", "sky0.tga", tga32_64, {},
                       {{kGreen, "\nloading sky0.tga..."},
                        {kYellow, " auto-mipping enabled..."},
                        {kGreen, "32 bit tga OK\n"},
                        {kWhite,
                         "saved 16 bit sky0.map\nsaved 16 bit sky1.map\nsaved 16 bit sky2.map\n"
                         "saved 16 bit sky3.map\n"}},
                       {{"sky0.map", 64, 64, true},
                        {"sky1.map", 32, 32, true},
                        {"sky2.map", 16, 16, true},
                        {"sky3.map", 8, 8, true}}},
        ConversionCase{"tga24", "stone.tga", tga24_4, {},
                       {{kGreen, "\nloading stone.tga...OK\n"}, {kWhite, "saved stone.map\n"}},
                       {{"stone.map", 4, 4, false}}},
        ConversionCase{"tga16_refused", "pic.tga", tga16_4, {},
                       {{kGreen, "\nloading pic.tga..."}, {kRed, "Failed. 16-bit TGA; save it with 24 or 32 bits per pixel\n"}}, {}},
        ConversionCase{"bmp8_warning", "pic.bmp", bmp8_4, {},
                       {{kGreen, "\nloading pic.bmp..."},
                        {kRed, " WARNING! 8 bit source image... "},
                        {kGreen, "OK\n"},
                        {kWhite, "saved pic.map\n"}},
                       {{"pic.map", 4, 4, false}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The level-1 header of a 64 x 64 32-bit source: 32 · 2 bytes a row, and 1 for the 16-bit form.
TEST_F(Conversion, SixteenBitLevelOneHeader) {
    testing::write_file(dir_ / "sky0.tga", tga32(64, 64));
    convert("sky0.tga");
    const Bytes level1 = testing::read_file(dir_ / "sky1.map");
    ASSERT_GE(level1.size(), 8u);
    // Little-endian fields: 0x40, 0x00 is 64 bytes a row, 0x01, 0x00 the 16-bit form, and 0x20 is
    // 32, the size left after halving 64 once.
    EXPECT_EQ(Bytes(level1.begin(), level1.begin() + 8), (Bytes{0x40, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00}));
}

// The min keeps the start inside the file: one shorter than 8 bytes gives no pixels instead of an
// iterator past the end.
Bytes map_pixels(const fs::path& file_name) {
    const Bytes file = testing::read_file(file_name);
    return Bytes(file.begin() + std::min<size_t>(8, file.size()), file.end());
}

// Row order in the .map: grey rows stored 10, 20, 30 (first stored row
// first) in a 2 x 3 picture. A 24-bit bitmap's and a TGA's first stored
// row is the bottom of the picture and the .map starts at the top; an
// 8-bit bitmap's rows stay as stored.
TEST_F(Conversion, MapRowsFollowTheReadersRowOrder) {
    // Two pixels of three bytes make each row six bytes. Under the grey palette a pixel of grey 30
    // becomes the .map byte 30, so the expected bytes can be read straight off the source rows.
    const Bytes rows24{10, 10, 10, 10, 10, 10, 20, 20, 20, 20, 20, 20, 30, 30, 30, 30, 30, 30};
    testing::write_file(dir_ / "a.bmp", testing::make_bmp24(2, 3, rows24));
    testing::write_file(dir_ / "b.tga", testing::make_tga(2, 3, 24, rows24));
    // The indices are 0, 1 and 2 but the .map must hold 10, 20 and 30: the stage matches the
    // colour an index stands for and does not copy the index.
    testing::write_file(dir_ / "c.bmp", testing::make_bmp8(2, 3, {10, 10, 10, 20, 20, 20, 30, 30, 30}, {0, 0, 1, 1, 2, 2}));
    for (const char* name : {"a.bmp", "b.tga", "c.bmp"}) convert(name);
    EXPECT_EQ(map_pixels(dir_ / "a.map"), (Bytes{30, 30, 20, 20, 10, 10}));
    EXPECT_EQ(map_pixels(dir_ / "b.map"), (Bytes{30, 30, 20, 20, 10, 10}));
    EXPECT_EQ(map_pixels(dir_ / "c.map"), (Bytes{10, 10, 20, 20, 30, 30}));
}

// ImageMagick's run-length 8-bit bitmaps (tools/make_reader_fixtures.sh)
// convert to the .map of the same picture stored uncompressed, with the
// 8-bit warning.
TEST_F(Conversion, RunLengthBitmapsGiveTheMapsOfTheirUncompressedTwins) {
    std::mt19937 random(11);
    Palette palette;
    // Draws inside braces are evaluated left to right, and std::mt19937 gives the same sequence
    // for a seed everywhere, so every compiler builds the same palette.
    for (Rgb& entry : palette)
        entry = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random())};
    use_palette(palette);
    const std::pair<const char*, const char*> twins[] = {
        {"t3x2_8_rle_magick.bmp", "t3x2_8_netpbm.bmp"},
        {"u17x5_8_rle_v5_magick.bmp", "u17x5_8_magick.bmp"},
    };
    for (const auto& [packed, plain] : twins) {
        // Both pairs are copied to the same two names, so the second pass has to overwrite the
        // first. Neither name ends in 0, so each conversion writes a single level.
        fs::copy_file(testing::fixture_dir() / packed, dir_ / "packed.bmp", fs::copy_options::overwrite_existing);
        fs::copy_file(testing::fixture_dir() / plain, dir_ / "plain.bmp", fs::copy_options::overwrite_existing);
        // The console gathers segments over the whole test. Counting them first lets said hold
        // only what this conversion printed, so a warning from the uncompressed twin cannot stand
        // in for a missing one.
        const size_t before = console_.segments().size();
        convert("packed.bmp");
        const Segments said(console_.segments().begin() + static_cast<std::ptrdiff_t>(before),
                            console_.segments().end());
        convert("plain.bmp");
        EXPECT_EQ(testing::read_file(dir_ / "packed.map"), testing::read_file(dir_ / "plain.map")) << packed;
        // Two maps without pixels would also compare equal; this rules that out.
        EXPECT_GT(map_pixels(dir_ / "packed.map").size(), 0u) << packed;
        EXPECT_NE(std::find_if(said.begin(), said.end(),
                               [](const auto& s) { return s.text == " WARNING! 8 bit source image... "; }),
                  said.end())
            << packed;
    }
}

// With dithering the errors run through level 0 and every mip level in
// turn, so each level's pixels are the weighted matches of the decoded and
// halved image continuing the errors of the level before.
TEST_F(Conversion, MapPixelsAreTheWeightedMatchesOfEachLevel) {
    std::mt19937 random(7);
    Palette palette;
    for (Rgb& entry : palette)
        entry = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random())};
    use_palette(palette);
    // All four values are non-zero, so the errors carried into the file from before are tested
    // too, not just those that arise within it.
    context_.state.dither = {1, 5, -7, 2};
    Bytes rows;
    for (int i = 0; i < 8 * 6 * 3; ++i) rows.push_back(static_cast<std::uint8_t>(random()));
    const Bytes file = testing::make_bmp24(8, 6, rows);
    testing::write_file(dir_ / "rock0.bmp", file);

    SourceImage image;
    ASSERT_EQ(bmp_result(decode_bmp(file, image)), 24);
    // A copy, so that working out the expected pixels leaves the context's own state where convert
    // has to start. It must be taken before convert, which moves that state on.
    DitherState dither = context_.state.dither;
    Bytes expected0 = reference::quantise_image(palette, dither, image);
    // Halves in place, 8 x 6 to 4 x 3, so level 0 must be matched before this line. dither is not
    // reset in between: level 1 goes on from the errors level 0 ended with.
    halve_image(image, 3);
    Bytes expected1 = reference::quantise_image(palette, dither, image);

    convert("rock0.bmp");
    EXPECT_EQ(map_pixels(dir_ / "rock0.map"), expected0);
    EXPECT_EQ(map_pixels(dir_ / "rock1.map"), expected1);
    EXPECT_FALSE(fs::exists(dir_ / "rock2.map"));  // 4 x 3 cannot be halved
    // The stage must also leave the final errors in the context, where the next texture picks them
    // up, and the halving that fails at 4 x 3 must add nothing to them.
    EXPECT_EQ(context_.state.dither.error_red, dither.error_red);
    EXPECT_EQ(context_.state.dither.error_green, dither.error_green);
    EXPECT_EQ(context_.state.dither.error_blue, dither.error_blue);
}

TEST_F(Conversion, SixteenBitPixelsArePackedFromTheTopRow) {
    // 2 x 2, bottom row stored first; alpha is the fourth byte.
    const Bytes rows{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,   // bottom row
                     0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x00};  // top row
    testing::write_file(dir_ / "glass.tga", testing::make_tga(2, 2, 32, rows));
    convert("glass.tga");
    // A 32-bit source bypasses the palette. Each pixel's four bytes, blue, green, red and alpha,
    // give four bits each, with alpha highest and blue lowest. The first top pixel 90 A0 B0 C0
    // becomes 0xCBA9, stored low byte first as A9 CB; the second, with alpha 0, becomes 0x0FED,
    // stored as ED 0F. The bottom row follows, starting with 0x4321 as 21 43.
    EXPECT_EQ(map_pixels(dir_ / "glass.map"), (Bytes{0xA9, 0xCB, 0xED, 0x0F, 0x21, 0x43, 0x65, 0x87}));
}

}  // namespace
}  // namespace quorl
