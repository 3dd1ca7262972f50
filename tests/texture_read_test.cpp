// Reading a texture source by the palette pass's rule and by the texture
// stage's: which files each takes, the depth and width it reports, and
// that the decoded image takes over the file's buffer where it can.
#include <gtest/gtest.h>

#include <ostream>

#include "formats/formats.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl {
namespace {

using testing::Bytes;
using testing::counting_bytes;

Bytes tga_of_width(int width, int depth) {
    return testing::make_tga(width, 1, depth, counting_bytes(static_cast<size_t>(width) * (depth / 8)));
}

Bytes grey_tga() {
    return testing::tga_file({.image_type = 3, .width = 2, .height = 2, .depth = 8}, {}, counting_bytes(4));
}

Bytes cut_tga24() { return testing::tga_file({.width = 2, .height = 2}, {}, counting_bytes(5)); }

struct RuleCase {
    const char* what;
    Bytes (*file)();  // null: the file could not be read
    SourceKind kind;
    TextureRule rule;
    int bits;  // 0: refused
    Refusal refusal;
    int bytes_per_pixel;
    bool too_wide;
    bool takes_buffer;  // the image's pixels are the file's own memory
    friend void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.what; }
};

constexpr auto kPass = TextureRule::kPalettePass;
constexpr auto kStage = TextureRule::kTextureStage;
constexpr auto kBmp = SourceKind::kBitmap;
constexpr auto kTga = SourceKind::kTarga;

Bytes bmp24() { return testing::make_bmp24(3, 2, counting_bytes(18)); }
Bytes bmp8() { return testing::make_bmp8(4, 2, counting_bytes(768), counting_bytes(8)); }
Bytes tga24() { return testing::make_tga(3, 2, 24, counting_bytes(18)); }
Bytes tga32() { return testing::make_tga(3, 2, 32, counting_bytes(24)); }
// One pixel wider than a .map of each form can state.
Bytes wide_bmp24() { return testing::make_bmp24(kMaxMap8Width + 1, 1, counting_bytes((kMaxMap8Width + 1) * 3)); }
Bytes widest_tga32() { return tga_of_width(kMaxMap16Width, 32); }
Bytes wide_tga32() { return tga_of_width(kMaxMap16Width + 1, 32); }
Bytes tga16() { return tga_of_width(2, 16); }
Bytes cut_bmp24() {
    Bytes file = bmp24();
    file.pop_back();
    return file;
}

class ReadTexture : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ReadTexture, TakesWhatItsRuleTakes) {
    const RuleCase& c = GetParam();
    Bytes file = c.file ? c.file() : Bytes{};
    const Bytes original = file;
    const std::uint8_t* file_memory = file.data();
    SourceImage image;
    image.width = 7;
    image.height = 9;
    image.pixels = {1, 2, 3};

    const TextureRead read = read_texture(c.kind, c.file ? &file : nullptr, c.rule, image);

    EXPECT_EQ(read.decoded.bits, c.bits);
    EXPECT_EQ(read.decoded.refusal, c.refusal);
    EXPECT_EQ(read.bytes_per_pixel, c.bytes_per_pixel);
    EXPECT_EQ(read.too_wide, c.too_wide);
    EXPECT_EQ(read.converts(), c.bits != 0 && !c.too_wide);
    if (c.bits == 0) {
        EXPECT_EQ(image.width, 7);
        EXPECT_EQ(image.pixels, (Bytes{1, 2, 3}));
        return;
    }
    // The image is the one the decoder of its depth makes of the bytes.
    SourceImage expected;
    const Decoded direct = c.kind == kBmp ? decode_bmp(original, expected) : decode_tga(original, c.bits, expected);
    ASSERT_TRUE(direct);
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
    EXPECT_EQ(image.pixels, expected.pixels);
    EXPECT_EQ(image.pixels.data() == file_memory, c.takes_buffer);
}

INSTANTIATE_TEST_SUITE_P(
    BothRules, ReadTexture,
    ::testing::Values(
        RuleCase{"pass_bmp24", bmp24, kBmp, kPass, 24, Refusal::kNone, 3, false, true},
        RuleCase{"stage_bmp24", bmp24, kBmp, kStage, 24, Refusal::kNone, 3, false, true},
        RuleCase{"pass_bmp8", bmp8, kBmp, kPass, 8, Refusal::kNone, 3, false, false},
        RuleCase{"stage_bmp8", bmp8, kBmp, kStage, 8, Refusal::kNone, 3, false, false},
        RuleCase{"pass_tga24", tga24, kTga, kPass, 24, Refusal::kNone, 3, false, true},
        RuleCase{"stage_tga24", tga24, kTga, kStage, 24, Refusal::kNone, 3, false, true},
        // Both take 32-bit files after the 24-bit refusal, into the file's
        // own memory (the pass only to tell them from refused files).
        RuleCase{"pass_tga32", tga32, kTga, kPass, 32, Refusal::kNone, 4, false, true},
        RuleCase{"pass_wide_tga32", wide_tga32, kTga, kPass, 32, Refusal::kNone, 4, false, true},
        RuleCase{"stage_tga32", tga32, kTga, kStage, 32, Refusal::kNone, 4, false, true},
        // Only the stage asks whether the width fits the .map.
        RuleCase{"pass_wide_bmp24", wide_bmp24, kBmp, kPass, 24, Refusal::kNone, 3, false, true},
        RuleCase{"stage_wide_bmp24", wide_bmp24, kBmp, kStage, 24, Refusal::kNone, 3, true, true},
        RuleCase{"stage_widest_tga32", widest_tga32, kTga, kStage, 32, Refusal::kNone, 4, false, true},
        RuleCase{"stage_wide_tga32", wide_tga32, kTga, kStage, 32, Refusal::kNone, 4, true, true},
        // Refusals: a TGA refused at both depths keeps the 24-bit reason
        // unless that one was only about the depth.
        RuleCase{"pass_cut_tga24", cut_tga24, kTga, kPass, 0, Refusal::kTruncated, 4, false, false},
        RuleCase{"pass_tga16", tga16, kTga, kPass, 0, Refusal::kUnsupportedDepth, 4, false, false},
        RuleCase{"stage_cut_tga24", cut_tga24, kTga, kStage, 0, Refusal::kTruncated, 4, false, false},
        RuleCase{"stage_grey_tga", grey_tga, kTga, kStage, 0, Refusal::kUnsupportedKind, 4, false, false},
        RuleCase{"stage_tga16", tga16, kTga, kStage, 0, Refusal::kUnsupportedDepth, 4, false, false},
        RuleCase{"stage_cut_bmp24", cut_bmp24, kBmp, kStage, 0, Refusal::kTruncated, 3, false, false},
        // An unreadable TGA is taken, and refused, as a 4-byte one
        // ("Failed." either way).
        RuleCase{"pass_unreadable_bmp", nullptr, kBmp, kPass, 0, Refusal::kUnreadable, 3, false, false},
        RuleCase{"pass_unreadable_tga", nullptr, kTga, kPass, 0, Refusal::kUnreadable, 4, false, false},
        RuleCase{"stage_unreadable_tga", nullptr, kTga, kStage, 0, Refusal::kUnreadable, 4, false, false}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.what); });

// By name: the file is read into the buffer given, then decoded by the rule.
TEST(ReadTextureFile, ReadsTheFileThenAppliesTheRule) {
    testing::TempDir dir;
    testing::write_file(dir / "deep.tga", tga32());
    std::vector<std::uint8_t> file;
    SourceImage image;
    const std::string name = testing::name_of(dir / "deep.tga");
    const TextureRead stage = read_texture_file({name, kTga}, kStage, file, image);
    EXPECT_EQ(stage.decoded.bits, 32);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.pixels.size(), 24u);
    EXPECT_EQ(failure_reason(stage), "");
    const TextureRead pass = read_texture_file({name, kTga}, kPass, file, image);
    EXPECT_EQ(pass.decoded.bits, 32);
    EXPECT_EQ(pass.bytes_per_pixel, 4);
    const TextureRead missing = read_texture_file({testing::name_of(dir / "none.tga"), kTga}, kStage, file, image);
    EXPECT_EQ(missing.decoded.refusal, Refusal::kUnreadable);
    EXPECT_EQ(missing.bytes_per_pixel, 4);
    EXPECT_EQ(failure_reason(missing), refusal_reason(missing.decoded));
    testing::write_file(dir / "wide.tga", wide_tga32());
    const TextureRead wide = read_texture_file({testing::name_of(dir / "wide.tga"), kTga}, kStage, file, image);
    EXPECT_EQ(failure_reason(wide), kTooWideReason);
}

}  // namespace
}  // namespace quorl
