// The image readers: BMP and TGA files made field by field, files written
// by other tools, and the readers that take a file by its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <ostream>
#include <random>

#include "formats/formats.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl {

namespace {
namespace fs = std::filesystem;
using testing::BmpHeader;
using testing::Bytes;
using testing::TgaHeader;
using testing::bmp_file;
using testing::counting_bytes;
using testing::tga_file;

// An image no decoder produced, to see that a refusal leaves it alone.
SourceImage untouched_image() {
    SourceImage image;
    image.width = 7;
    image.height = 9;
    image.pixels = {1, 2, 3};
    return image;
}

std::uint32_t u32_of(const Bytes& file, size_t at) {
    return file.size() < at + 4 ? 0xFFFFFFFFu
                                : static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                                             static_cast<std::uint32_t>(file[at + 3]) << 24);
}

void expect_untouched(const SourceImage& image) {
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 9);
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3}));
}

// ---------------------------------------------------------------------------
// Bitmaps made field by field.

// A full 256-entry table in file form (blue, green, red, unused); entry e
// holds blue e, green 255 - e, red e ^ 0x5a so that every entry differs in
// every channel.
Bytes test_table() {
    Bytes table;
    for (unsigned e = 0; e < 256; ++e) {
        table.push_back(static_cast<std::uint8_t>(e));
        table.push_back(static_cast<std::uint8_t>(255 - e));
        table.push_back(static_cast<std::uint8_t>(e ^ 0x5a));
        table.push_back(0x99);
    }
    return table;
}

std::array<std::uint8_t, 3> test_table_colour(std::uint8_t e) {
    return {e, static_cast<std::uint8_t>(255 - e), static_cast<std::uint8_t>(e ^ 0x5a)};
}

// The buffer expected from rows of file bytes: file row r (stride bytes
// apart from the next) lands in buffer row target(r); 8-bit rows go
// through test_table_colour.
Bytes expected_bmp_buffer(const Bytes& data, int width, int height, int bits, size_t stride,
                          bool reverse_rows) {
    const size_t out_row = static_cast<size_t>(width) * 3;
    Bytes out(out_row * static_cast<size_t>(height));
    for (int r = 0; r < height; ++r) {
        const int target = reverse_rows ? height - 1 - r : r;
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < 3; ++k) {
                std::uint8_t value;
                if (bits == 24) {
                    value = data[stride * r + static_cast<size_t>(x) * 3 + k];
                } else {
                    value = test_table_colour(data[stride * r + static_cast<size_t>(x)])[k];
                }
                out[out_row * target + static_cast<size_t>(x) * 3 + k] = value;
            }
        }
    }
    return out;
}

// Row order: in the old tools' fixed layouts a 24-bit file's rows are
// turned over (buffer row 0 is the top of the picture) and an 8-bit file's
// rows are kept (buffer row 0 is the bottom of the picture). A negative
// height marks a file stored top-down; the buffer rows then follow the
// same picture rows as for the bottom-up file.
struct RowOrderCase {
    const char* label;
    unsigned bits;
    bool top_down;
    std::array<int, 3> file_row_for_buffer_row;
    // Test names show the case, not its bytes.
    friend void PrintTo(const RowOrderCase& c, std::ostream* out) { *out << c.label; }
};

class BmpRowOrder : public ::testing::TestWithParam<RowOrderCase> {};

TEST_P(BmpRowOrder, PutsEachFileRowInItsBufferRow) {
    const RowOrderCase& c = GetParam();
    constexpr int kWidth = 4, kHeight = 3;  // 12 or 4 bytes a row: no padding question
    const size_t row = static_cast<size_t>(kWidth) * (c.bits / 8);
    const Bytes data = counting_bytes(row * kHeight, 40);
    BmpHeader header;
    header.width = kWidth;
    header.height = c.top_down ? -kHeight : kHeight;
    header.bits = c.bits;
    header.data_offset = c.bits == 24 ? 54 : 1078;
    const Bytes file = bmp_file(header, c.bits == 8 ? test_table() : Bytes{}, data);

    SourceImage image;
    ASSERT_EQ(bmp_result(decode_bmp(file, image)), static_cast<int>(c.bits));
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(kWidth * kHeight * 3));
    for (int b = 0; b < kHeight; ++b) {
        const int r = c.file_row_for_buffer_row[static_cast<size_t>(b)];
        const Bytes one_row(data.begin() + static_cast<std::ptrdiff_t>(row * r),
                            data.begin() + static_cast<std::ptrdiff_t>(row * (r + 1)));
        const Bytes expected = expected_bmp_buffer(one_row, kWidth, 1, static_cast<int>(c.bits), row, false);
        const Bytes actual(image.pixels.begin() + b * kWidth * 3, image.pixels.begin() + (b + 1) * kWidth * 3);
        EXPECT_EQ(actual, expected) << "buffer row " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpRowOrder,
    ::testing::Values(RowOrderCase{"bits24_bottom_up", 24, false, {2, 1, 0}},
                      RowOrderCase{"bits24_top_down", 24, true, {0, 1, 2}},
                      RowOrderCase{"bits8_bottom_up", 8, false, {0, 1, 2}},
                      RowOrderCase{"bits8_top_down", 8, true, {2, 1, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DecodeBmp, EightBitEntriesExpandToBlueGreenRed) {
    // An entry stored 10, 20, 30, 99: the fourth byte is not part of the colour.
    BmpHeader header{.width = 2, .height = 1, .bits = 8, .data_offset = 1078};
    Bytes table(1024, 0);
    table[4 * 7 + 0] = 10;
    table[4 * 7 + 1] = 20;
    table[4 * 7 + 2] = 30;
    table[4 * 7 + 3] = 99;
    SourceImage image;
    ASSERT_EQ(bmp_result(decode_bmp(bmp_file(header, table, {7, 0, 0, 0}), image)), 8);
    EXPECT_EQ(image.pixels, (Bytes{10, 20, 30, 0, 0, 0}));
}

TEST(DecodeBmp, EightBitAndTwentyFourBitOfOnePictureDifferOnlyInRowOrder) {
    // 64 different colours, one per pixel; the 8-bit file's table holds them
    // in pixel order so index i is pixel i.
    constexpr int kSide = 8;
    Bytes table(256 * 3, 0), indices, rows24;
    for (int i = 0; i < kSide * kSide; ++i) {
        const std::uint8_t blue = static_cast<std::uint8_t>(i * 4);
        const std::uint8_t green = static_cast<std::uint8_t>(255 - i * 3);
        const std::uint8_t red = static_cast<std::uint8_t>(i * 7 + 1);
        table[static_cast<size_t>(i) * 3] = blue;
        table[static_cast<size_t>(i) * 3 + 1] = green;
        table[static_cast<size_t>(i) * 3 + 2] = red;
        indices.push_back(static_cast<std::uint8_t>(i));
        rows24.insert(rows24.end(), {blue, green, red});
    }
    SourceImage from8, from24;
    ASSERT_EQ(bmp_result(decode_bmp(testing::make_bmp8(kSide, kSide, table, indices), from8)), 8);
    ASSERT_EQ(bmp_result(decode_bmp(testing::make_bmp24(kSide, kSide, rows24), from24)), 24);
    ASSERT_EQ(from8.pixels.size(), 192u);
    ASSERT_EQ(from24.pixels.size(), 192u);
    for (int r = 0; r < kSide; ++r) {
        const auto row8 = from8.pixels.begin() + r * kSide * 3;
        const auto row24 = from24.pixels.begin() + (kSide - 1 - r) * kSide * 3;
        EXPECT_TRUE(std::equal(row8, row8 + kSide * 3, row24)) << "row " << r;
    }
}

TEST(DecodeBmp, ZeroWidthOrHeightGivesAnEmptyImage) {
    struct Case {
        std::int32_t width, height;
        unsigned bits;
    };
    for (const Case c : {Case{0, 5, 24}, Case{5, 0, 24}, Case{0, 3, 8}, Case{4, 0, 8}, Case{0, -3, 24}}) {
        BmpHeader header{.width = c.width, .height = c.height, .bits = c.bits,
                         .data_offset = c.bits == 24 ? 54u : 1078u};
        SourceImage image = untouched_image();
        EXPECT_EQ(bmp_result(decode_bmp(bmp_file(header, c.bits == 8 ? test_table() : Bytes{}, {}), image)),
                  static_cast<int>(c.bits))
            << c.width << " x " << c.height;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height < 0 ? -c.height : c.height);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// Row padding. The old tools wrote rows without alignment bytes, so in the
// fixed layouts the file's length decides: padded rows when the file holds
// them (the last row's padding aside), unpadded rows otherwise. Any other
// layout has padded rows, and a file too short for them is refused.
struct PaddingCase {
    const char* label;
    unsigned bits;
    std::uint32_t info_size;
    std::uint32_t data_offset;
    size_t data_bytes;
    size_t expected_stride;  // 0: refused
    // Test names show the case, not its bytes.
    friend void PrintTo(const PaddingCase& c, std::ostream* out) { *out << c.label; }
};

class BmpRowPadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(BmpRowPadding, ReadsRowsAtTheRightDistance) {
    const PaddingCase& c = GetParam();
    constexpr int kWidth = 5, kHeight = 3;  // rows of 15 (24-bit) or 5 (8-bit) bytes
    BmpHeader header{.width = kWidth, .height = kHeight, .bits = c.bits, .info_size = c.info_size,
                     .data_offset = c.data_offset};
    const Bytes data = counting_bytes(c.data_bytes, 1);
    const Bytes file = bmp_file(header, c.bits == 8 ? test_table() : Bytes{}, data);
    ASSERT_EQ(file.size(), c.data_offset + c.data_bytes);

    SourceImage image = untouched_image();
    const int result = bmp_result(decode_bmp(file, image));
    if (c.expected_stride == 0) {
        EXPECT_EQ(result, 0);
        expect_untouched(image);
        return;
    }
    ASSERT_EQ(result, static_cast<int>(c.bits));
    EXPECT_EQ(image.pixels, expected_bmp_buffer(data, kWidth, kHeight, static_cast<int>(c.bits),
                                                c.expected_stride, c.bits == 24));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpRowPadding,
    ::testing::Values(
        // 24-bit at 54: padded rows need 16 + 16 + 15 bytes.
        PaddingCase{"fixed24_padded_with_last_padding", 24, 40, 54, 48, 16},
        PaddingCase{"fixed24_padded_without_last_padding", 24, 40, 54, 47, 16},
        PaddingCase{"fixed24_one_byte_short_of_padded", 24, 40, 54, 46, 15},
        PaddingCase{"fixed24_unpadded", 24, 40, 54, 45, 15},
        PaddingCase{"fixed24_truncated", 24, 40, 54, 44, 0},
        PaddingCase{"offset60_24_padded", 24, 40, 60, 47, 16},
        PaddingCase{"offset60_24_unpadded_refused", 24, 40, 60, 45, 0},
        PaddingCase{"v4_24_padded", 24, 108, 122, 47, 16},
        PaddingCase{"v4_24_unpadded_refused", 24, 108, 122, 46, 0},
        // 8-bit at 1078: padded rows need 8 + 8 + 5 bytes.
        PaddingCase{"fixed8_padded", 8, 40, 1078, 21, 8},
        PaddingCase{"fixed8_one_byte_short_of_padded", 8, 40, 1078, 20, 5},
        PaddingCase{"fixed8_unpadded", 8, 40, 1078, 15, 5},
        PaddingCase{"fixed8_truncated", 8, 40, 1078, 14, 0},
        PaddingCase{"v5_8_padded", 8, 124, 138 + 1024, 21, 8},
        PaddingCase{"v5_8_unpadded_refused", 8, 124, 138 + 1024, 15, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DecodeBmp, TakesPixelsFromTheStatedOffset) {
    // 24-bit with a gap before the pixels: rows of 6 bytes padded to 8.
    BmpHeader header{.width = 2, .height = 2, .data_offset = 70};
    const Bytes junk(16, 0xEE);
    const Bytes data = counting_bytes(16, 1);
    SourceImage image;
    ASSERT_EQ(bmp_result(decode_bmp(bmp_file(header, junk, data), image)), 24);
    EXPECT_EQ(image.pixels, (Bytes{9, 10, 11, 12, 13, 14, 1, 2, 3, 4, 5, 6}));
}

TEST(DecodeBmp, ShortColourTableOfColoursUsed) {
    // Two entries, pixels straight after them at 62.
    BmpHeader header{.width = 4, .height = 1, .bits = 8, .data_offset = 62, .colours_used = 2};
    const Bytes table{1, 2, 3, 0, 4, 5, 6, 0};
    SourceImage image;
    ASSERT_EQ(bmp_result(decode_bmp(bmp_file(header, table, {0, 1, 1, 0}), image)), 8);
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 4, 5, 6, 4, 5, 6, 1, 2, 3}));
}

TEST(DecodeBmp, EightBitTableAfterALongerHeader) {
    // V5 header: the table starts at 14 + 124.
    BmpHeader header{.width = 4, .height = 1, .bits = 8, .info_size = 124, .data_offset = 138 + 1024};
    SourceImage image;
    ASSERT_EQ(bmp_result(decode_bmp(bmp_file(header, test_table(), {3, 200, 0, 255}), image)), 8);
    EXPECT_EQ(image.pixels, expected_bmp_buffer({3, 200, 0, 255}, 4, 1, 8, 4, false));
}

struct RefusedBmpCase {
    const char* label;
    BmpHeader header;
    Refusal why;
    // Test names show the case, not its bytes.
    friend void PrintTo(const RefusedBmpCase& c, std::ostream* out) { *out << c.label; }
};

class BmpRefused : public ::testing::TestWithParam<RefusedBmpCase> {};

TEST_P(BmpRefused, SaysWhyAndLeavesTheImage) {
    const BmpHeader& header = GetParam().header;
    // More pixel data than any of these headers could need for a small image.
    const Bytes file = bmp_file(header, header.bits <= 8 ? test_table() : Bytes{}, counting_bytes(4096));
    SourceImage image = untouched_image();
    const Decoded decoded = decode_bmp(file, image);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(decoded.refusal, GetParam().why);
    expect_untouched(image);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BmpRefused,
    ::testing::Values(
        RefusedBmpCase{"bits32", {.width = 4, .height = 4, .bits = 32}, Refusal::kUnsupportedDepth},
        RefusedBmpCase{"bits16", {.width = 4, .height = 4, .bits = 16}, Refusal::kUnsupportedDepth},
        RefusedBmpCase{"bits4", {.width = 4, .height = 4, .bits = 4, .data_offset = 118}, Refusal::kUnsupportedDepth},
        RefusedBmpCase{"bits1", {.width = 4, .height = 4, .bits = 1, .data_offset = 62}, Refusal::kUnsupportedDepth},
        // Run-length data is only read for 8 bits, stored bottom-up.
        RefusedBmpCase{"rle8_top_down", {.width = 4, .height = -4, .bits = 8, .data_offset = 1078, .compression = 1},
                       Refusal::kMalformed},
        RefusedBmpCase{"rle8_bits24", {.width = 4, .height = 4, .bits = 24, .compression = 1}, Refusal::kCompressed},
        RefusedBmpCase{"rle4", {.width = 4, .height = 4, .bits = 8, .data_offset = 1078, .compression = 2},
                       Refusal::kCompressed},
        RefusedBmpCase{"bitfields", {.width = 4, .height = 4, .bits = 24, .compression = 3}, Refusal::kCompressed},
        RefusedBmpCase{"core_header", {.width = 4, .height = 4, .info_size = 12, .data_offset = 26},
                       Refusal::kUnsupportedKind},
        RefusedBmpCase{"pixels_inside_header", {.width = 4, .height = 4, .data_offset = 30}, Refusal::kMalformed},
        RefusedBmpCase{"negative_width", {.width = -4, .height = 4}, Refusal::kMalformed},
        RefusedBmpCase{"height_int32_min", {.width = 4, .height = INT32_MIN}, Refusal::kMalformed},
        // 16384 x 5462 x 3 bytes is just over 2^28.
        RefusedBmpCase{"buffer_too_large", {.width = 16384, .height = 5462}, Refusal::kTooLarge},
        RefusedBmpCase{"buffer_too_large_top_down", {.width = 16384, .height = -5462}, Refusal::kTooLarge},
        RefusedBmpCase{"buffer_too_large_8bit", {.width = 5462, .height = 16384, .bits = 8, .data_offset = 1078},
                       Refusal::kTooLarge},
        RefusedBmpCase{"huge_sizes", {.width = INT32_MAX, .height = INT32_MAX}, Refusal::kTooLarge}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DecodeBmp, RefusesFilesCutShort) {
    const Bytes file24 = testing::solid_bmp24(2, 2, 1, 2, 3);  // 54 + 12 bytes
    const Bytes file8 = testing::make_bmp8(2, 2, {}, {0, 0, 0, 0});  // 1078 + 4 bytes
    struct Case {
        const Bytes* file;
        size_t keep;
    };
    for (const Case c : {Case{&file24, 0}, Case{&file24, 13}, Case{&file24, 53}, Case{&file24, 65},
                         Case{&file8, 54}, Case{&file8, 1077}, Case{&file8, 1081}}) {
        const Bytes cut(c.file->begin(), c.file->begin() + static_cast<std::ptrdiff_t>(c.keep));
        SourceImage image = untouched_image();
        const Decoded decoded = decode_bmp(cut, image);
        EXPECT_EQ(decoded.refusal, Refusal::kTruncated) << c.keep << " of " << c.file->size() << " bytes";
        expect_untouched(image);
    }
}

// ---------------------------------------------------------------------------
// Run-length encoded 8-bit bitmaps made command by command.

struct Rle8Case {
    const char* label;
    int width, height;
    Bytes stream;
    Bytes indices;  // file row order; empty: refused as cut short
    // Test names show the case, not its bytes.
    friend void PrintTo(const Rle8Case& c, std::ostream* out) { *out << c.label; }
};

class BmpRle8 : public ::testing::TestWithParam<Rle8Case> {};

TEST_P(BmpRle8, UnpacksTheCommandsOrRefusesACutOne) {
    const Rle8Case& c = GetParam();
    const BmpHeader header{.width = c.width, .height = c.height, .bits = 8, .data_offset = 1078, .compression = 1};
    SourceImage image = untouched_image();
    const Decoded decoded = decode_bmp(bmp_file(header, test_table(), c.stream), image);
    if (c.indices.empty()) {
        EXPECT_EQ(decoded.refusal, Refusal::kTruncated);
        expect_untouched(image);
        return;
    }
    ASSERT_TRUE(decoded) << refusal_reason(decoded);
    EXPECT_EQ(decoded.bits, 8);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // Index 0 is a colour of its own in the test table, so a skipped
    // pixel shows.
    EXPECT_EQ(image.pixels, expected_bmp_buffer(c.indices, c.width, c.height, 8, static_cast<size_t>(c.width), false));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BmpRle8,
    ::testing::Values(
        // A run, an end of line before the row is full, a literal block of
        // odd length with its pad byte, a delta right and up, a run.
        Rle8Case{"delta_end_of_line_odd_literal", 5, 3,
                 {2, 7, 0, 0, 0, 3, 11, 12, 13, 0, 0, 2, 1, 1, 1, 9, 0, 1},
                 {7, 7, 0, 0, 0, 11, 12, 13, 0, 0, 0, 0, 0, 0, 9}},
        // Runs and literal blocks do not wrap: what lies past the row's end
        // is dropped, and the row goes on from where the data says.
        Rle8Case{"past_the_row_end_dropped", 3, 2,
                 {5, 4, 2, 8, 0, 0, 0, 4, 21, 22, 23, 24, 0, 1},
                 {4, 4, 4, 21, 22, 23}},
        Rle8Case{"past_the_last_row_dropped", 2, 1, {2, 5, 0, 0, 2, 6, 0, 3, 1, 2, 3, 0}, {5, 5}},
        Rle8Case{"delta_past_the_row_then_end_of_line", 4, 2, {0, 2, 6, 0, 2, 8, 0, 0, 4, 3}, {0, 0, 0, 0, 3, 3, 3, 3}},
        Rle8Case{"delta_then_literal_across_the_row_end", 4, 1, {0, 2, 2, 0, 0, 3, 31, 32, 33, 0}, {0, 0, 31, 32}},
        // The data ends between commands: the rest of the picture is skipped.
        Rle8Case{"no_end_of_bitmap", 3, 2, {3, 1}, {1, 1, 1, 0, 0, 0}},
        Rle8Case{"no_data_at_all", 2, 1, {}, {0, 0}},
        Rle8Case{"odd_literal_without_its_pad_at_the_end", 3, 1, {0, 3, 41, 42, 43}, {41, 42, 43}},
        // Whatever follows the end of the bitmap is not read.
        Rle8Case{"bytes_after_the_end_of_bitmap", 2, 1, {2, 9, 0, 1, 0, 3, 1}, {9, 9}},
        // The data ends inside a command.
        Rle8Case{"cut_inside_a_run", 4, 1, {2, 9, 2}, {}},
        Rle8Case{"cut_after_the_escape", 4, 1, {2, 9, 0}, {}},
        Rle8Case{"cut_inside_a_delta", 4, 2, {0, 2, 1}, {}},
        Rle8Case{"delta_without_its_moves", 4, 2, {0, 2}, {}},
        Rle8Case{"cut_inside_a_literal", 4, 1, {0, 4, 1, 2, 3}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DecodeBmp, RunLengthDataIgnoresTheImageSizeField) {
    // biSizeImage says 2 bytes; the data runs on to the end of the file.
    BmpHeader header{.width = 3, .height = 1, .bits = 8, .data_offset = 1078, .compression = 1};
    Bytes file = bmp_file(header, test_table(), {3, 6, 0, 1});
    file[34] = 2;
    file[35] = file[36] = file[37] = 0;
    SourceImage image;
    ASSERT_TRUE(decode_bmp(file, image));
    EXPECT_EQ(image.pixels, expected_bmp_buffer({6, 6, 6}, 3, 1, 8, 3, false));
}

// ---------------------------------------------------------------------------
// TGA files made field by field.

// Origin bits: 0x20 the top row is stored first (otherwise the bottom
// row), 0x10 each row is stored right to left.
struct OriginCase {
    const char* label;
    std::uint8_t descriptor;
    int depth;
    // Test names show the case, not its bytes.
    friend void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.label; }
};

class TgaOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(TgaOrigin, PutsTheTopLeftPixelFirst) {
    const OriginCase& c = GetParam();
    constexpr int kWidth = 3, kHeight = 2;
    const size_t bpp = static_cast<size_t>(c.depth / 8);
    const Bytes data = counting_bytes(kWidth * kHeight * bpp, 1);
    const TgaHeader header{.width = kWidth, .height = kHeight, .depth = static_cast<std::uint8_t>(c.depth),
                           .descriptor = c.descriptor};
    SourceImage image;
    ASSERT_EQ(tga_result(decode_tga(tga_file(header, {}, data), c.depth, image)), 1);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const bool top_first = (c.descriptor & 0x20) != 0, right_first = (c.descriptor & 0x10) != 0;
    Bytes expected;
    for (int y = 0; y < kHeight; ++y) {  // y = 0 is the top of the picture
        const int file_row = top_first ? y : kHeight - 1 - y;
        for (int x = 0; x < kWidth; ++x) {
            const int file_column = right_first ? kWidth - 1 - x : x;
            const size_t at = (static_cast<size_t>(file_row) * kWidth + file_column) * bpp;
            expected.insert(expected.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + bpp));
        }
    }
    EXPECT_EQ(image.pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, TgaOrigin,
    ::testing::Values(OriginCase{"bottom_left24", 0x00, 24}, OriginCase{"top_left24", 0x20, 24},
                      OriginCase{"bottom_right24", 0x10, 24}, OriginCase{"top_right24", 0x30, 24},
                      OriginCase{"bottom_left32", 0x08, 32}, OriginCase{"top_left32", 0x28, 32},
                      OriginCase{"bottom_right32", 0x18, 32}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DecodeTga, TheFileDepthMustBeTheOneAskedFor) {
    struct Case {
        std::uint8_t file_depth;
        int asked;
        int expected;
    };
    for (const Case c : {Case{24, 24, 1}, Case{32, 32, 1}, Case{24, 32, 0}, Case{32, 24, 0},
                         Case{16, 24, 0}, Case{16, 32, 0}, Case{8, 24, 0}}) {
        const Bytes file = tga_file({.width = 2, .height = 2, .depth = c.file_depth}, {}, counting_bytes(64));
        SourceImage image = untouched_image();
        const Decoded decoded = decode_tga(file, c.asked, image);
        EXPECT_EQ(tga_result(decoded), c.expected) << "file depth " << int{c.file_depth} << ", asked " << c.asked;
        EXPECT_EQ(decoded.refusal, c.expected ? Refusal::kNone : Refusal::kUnsupportedDepth);
        if (c.expected == 0) expect_untouched(image);
    }
}

TEST(DecodeTga, OnlyTrueColourImageTypes) {
    // One pixel that reads the same uncompressed (0, 1, 2) or run-length
    // encoded (a raw packet of 1, 2, 3).
    for (const std::uint8_t type : {0, 1, 3, 9, 11, 32}) {
        const Bytes file = tga_file({.image_type = type, .width = 1, .height = 1}, {}, {0, 1, 2, 3});
        SourceImage image = untouched_image();
        EXPECT_EQ(decode_tga(file, 24, image).refusal, Refusal::kUnsupportedKind) << "image type " << int{type};
        expect_untouched(image);
    }
}

TEST(DecodeTga, SkipsTheIdFieldAndColourMap) {
    struct Case {
        TgaHeader header;
        size_t skipped;
    };
    const Case cases[] = {
        {{.id_length = 5}, 5},
        {{.colour_map_type = 1, .colour_map_length = 3, .colour_map_bits = 24}, 9},
        {{.colour_map_type = 1, .colour_map_length = 4, .colour_map_bits = 15}, 8},
        {{.id_length = 2, .colour_map_type = 1, .colour_map_length = 2, .colour_map_bits = 32}, 10},
    };
    const Bytes data = counting_bytes(2 * 1 * 3, 1);
    for (const Case& c : cases) {
        TgaHeader header = c.header;
        header.width = 2;
        header.height = 1;
        SourceImage image;
        ASSERT_EQ(tga_result(decode_tga(tga_file(header, Bytes(c.skipped, 0xEE), data), 24, image)), 1) << c.skipped;
        EXPECT_EQ(image.pixels, data) << c.skipped << " bytes skipped";
    }
}

TEST(DecodeTga, RunLengthPacketsMayCrossRows) {
    // 3 x 2, bottom row first: a run of four X (crossing into the second
    // stored row), then a raw packet of Y, Z.
    const Bytes data{0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    SourceImage image;
    ASSERT_EQ(tga_result(decode_tga(tga_file({.image_type = 10, .width = 3, .height = 2}, {}, data), 24, image)), 1);
    // Top row (stored second): X Y Z; bottom row: X X X.
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST(DecodeTga, RefusesIncompleteOrOverlongData) {
    struct Case {
        const char* label;
        std::uint8_t image_type;
        Bytes data;  // for a 3 x 2, 24-bit image
        Refusal why;
    };
    const Case cases[] = {
        {"uncompressed one byte short", 2, counting_bytes(17), Refusal::kTruncated},
        {"no packets", 10, {}, Refusal::kTruncated},
        {"packets stop early", 10, {0x84, 1, 2, 3}, Refusal::kTruncated},
        {"run past the image", 10, {0x86, 1, 2, 3}, Refusal::kMalformed},
        {"raw packet past the image", 10, {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12}, Refusal::kMalformed},
        {"run without its pixel", 10, {0x85, 1, 2}, Refusal::kTruncated},
        {"raw packet cut short", 10, {0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
         Refusal::kTruncated},
    };
    for (const Case& c : cases) {
        SourceImage image = untouched_image();
        EXPECT_EQ(decode_tga(tga_file({.image_type = c.image_type, .width = 3, .height = 2}, {}, c.data), 24, image)
                      .refusal,
                  c.why)
            << c.label;
        expect_untouched(image);
    }
    // A header cut short, and an ID field running past the end.
    const Bytes whole = tga_file({.width = 1, .height = 1}, {}, {1, 2, 3});
    SourceImage image = untouched_image();
    EXPECT_EQ(decode_tga(std::span(whole).first(17), 24, image).refusal, Refusal::kTruncated);
    EXPECT_EQ(decode_tga(tga_file({.id_length = 200, .width = 1, .height = 1}, {}, {1, 2, 3}), 24, image).refusal,
              Refusal::kTruncated);
    expect_untouched(image);
}

// Three hand-made 8-bit bitmaps (tools/make_bmp_offset_fixtures.py) with
// the same 4 x 2 picture after a 252-entry table; only where their headers
// say the pixels begin differs. Each decodes as the picture it holds.
TEST(BmpColourTable, OffsetsAndCountsThatDisagreeStillGiveThePicture) {
    // Entry e is blue e, green 255 - e, red e / 2; 8-bit rows keep the
    // file's order. Row 0: indices 0, 1, 250, 251; row 1: 5, 100, 200, 7.
    const Bytes picture = {0,   255, 0,  1,   254, 0,  250, 5,  125, 251, 4,   125,
                           5,   250, 2,  100, 155, 50, 200, 55, 100, 7,   248, 3};
    for (const char* name : {"bmp8_offbits_at_table.bmp", "bmp8_clrused_absurd.bmp", "bmp8_clrused_high_byte.bmp"}) {
        SourceImage image;
        const Decoded decoded = decode_bmp(testing::read_file(testing::fixture_dir() / name), image);
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(decoded.bits, 8) << name;
        EXPECT_EQ(image.width, 4) << name;
        EXPECT_EQ(image.height, 2) << name;
        EXPECT_EQ(image.pixels, picture) << name;
    }
}

// ---------------------------------------------------------------------------
// Files written by ImageMagick and Netpbm (tools/make_reader_fixtures.sh)
// from pictures of known colours.

struct Colour {
    std::uint8_t red, green, blue, alpha;
};
using Picture = std::vector<std::vector<Colour>>;  // rows, top of the picture first

Picture picture_p() {
    return {{{200, 10, 20, 255}, {30, 220, 40, 255}, {50, 60, 230, 255}, {240, 250, 70, 255}, {80, 90, 100, 255}},
            {{110, 120, 130, 255}, {140, 150, 160, 255}, {170, 180, 190, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}},
            {{7, 8, 9, 255}, {11, 12, 13, 255}, {14, 15, 16, 255}, {17, 18, 19, 255}, {21, 22, 23, 255}}};
}

Picture picture_q() {
    Picture picture(4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture[static_cast<size_t>(y)].push_back(
                {static_cast<std::uint8_t>(40 * x + 3), static_cast<std::uint8_t>(50 * y + 7),
                 static_cast<std::uint8_t>(200 - 10 * x - 20 * y), static_cast<std::uint8_t>(10 * (x + 6 * y) + 15)});
    return picture;
}

Picture picture_r() {
    const Colour a{12, 34, 56, 255}, b{78, 90, 123, 255}, c{145, 167, 189, 255}, d{201, 223, 245, 255},
        e{9, 87, 65, 255}, f{43, 21, 198, 255};
    return {{a, a, a, a}, {b, b, c, c}, {f, f, e, d}, {f, f, f, f}};
}

Picture picture_u() {
    auto colour = [](int k) {
        return Colour{static_cast<std::uint8_t>((37 * k + 11) % 256), static_cast<std::uint8_t>((91 * k + 5) % 256),
                      static_cast<std::uint8_t>((13 * k + 200) % 256), 255};
    };
    Picture picture(5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 17; ++x) {
            const int k = std::array<int, 5>{3, x, x < 9 ? 20 : 30 + x % 2, 40 + x / 3,
                                             x == 16 ? 60 : 50 + x % 5}[static_cast<size_t>(y)];
            picture[static_cast<size_t>(y)].push_back(colour(k));
        }
    }
    return picture;
}

// The picture as a decoder's buffer: blue, green, red (, alpha) per pixel.
Bytes buffer_of(const Picture& picture, bool top_row_first, bool with_alpha) {
    Bytes out;
    for (size_t i = 0; i < picture.size(); ++i) {
        const auto& row = picture[top_row_first ? i : picture.size() - 1 - i];
        for (const Colour& c : row) {
            out.insert(out.end(), {c.blue, c.green, c.red});
            if (with_alpha) out.push_back(c.alpha);
        }
    }
    return out;
}

enum class Reader { kBmp, kTga24, kTga32 };

struct ToolFileCase {
    const char* file;
    Reader reader;
    int expected_result;  // 0: refused
    Picture (*picture)();
    bool top_row_first;
    // Test names show the case, not its bytes.
    friend void PrintTo(const ToolFileCase& c, std::ostream* out) { *out << c.file; }
};

class ToolWrittenFile : public ::testing::TestWithParam<ToolFileCase> {};

TEST_P(ToolWrittenFile, DecodesToTheKnownPicture) {
    const ToolFileCase& c = GetParam();
    const std::string name = (testing::fixture_dir() / c.file).string();
    ASSERT_TRUE(fs::is_regular_file(name)) << name;
    CaptureConsole console;
    SourceImage image = untouched_image();
    int result = 0;
    switch (c.reader) {
        case Reader::kBmp: result = bmp_result(read_bmp(name, image)); break;
        case Reader::kTga24: result = tga_result(read_tga24(name, image)); break;
        case Reader::kTga32: result = tga_result(read_tga32(name, image)); break;
    }
    ASSERT_EQ(result, c.expected_result);
    if (result == 0) {
        expect_untouched(image);
        return;
    }
    const Picture picture = c.picture();
    EXPECT_EQ(image.width, static_cast<int>(picture[0].size()));
    EXPECT_EQ(image.height, static_cast<int>(picture.size()));
    EXPECT_EQ(image.pixels, buffer_of(picture, c.top_row_first, c.reader == Reader::kTga32));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ToolWrittenFile,
    ::testing::Values(
        // A 24-bit bitmap's buffer starts at the top of the picture, an
        // 8-bit one's at the bottom.
        ToolFileCase{"p5x3_24_magick.bmp", Reader::kBmp, 24, picture_p, true},
        ToolFileCase{"p5x3_24_v5_magick.bmp", Reader::kBmp, 24, picture_p, true},
        ToolFileCase{"p5x3_8_netpbm.bmp", Reader::kBmp, 8, picture_p, false},
        ToolFileCase{"q6x4_8_v5_magick.bmp", Reader::kBmp, 8, picture_q, false},
        ToolFileCase{"q6x4_8_rle_magick.bmp", Reader::kBmp, 8, picture_q, false},
        ToolFileCase{"u17x5_8_rle_magick.bmp", Reader::kBmp, 8, picture_u, false},
        // TGA buffers start at the top whatever the stored order.
        ToolFileCase{"p5x3_24_netpbm.tga", Reader::kTga24, 1, picture_p, true},
        ToolFileCase{"p5x3_24_topleft_magick.tga", Reader::kTga24, 1, picture_p, true},
        ToolFileCase{"r4x4_24_rle_netpbm.tga", Reader::kTga24, 1, picture_r, true},
        ToolFileCase{"r4x4_24_rle_topleft_magick.tga", Reader::kTga24, 1, picture_r, true},
        ToolFileCase{"q6x4_32_rle_netpbm.tga", Reader::kTga32, 1, picture_q, true},
        ToolFileCase{"q6x4_32_topleft_magick.tga", Reader::kTga32, 1, picture_q, true},
        ToolFileCase{"q6x4_32_topleft_magick.tga", Reader::kTga24, 0, nullptr, true},
        ToolFileCase{"p5x3_24_netpbm.tga", Reader::kTga32, 0, nullptr, true},
        ToolFileCase{"p5x3_mapped_netpbm.tga", Reader::kTga24, 0, nullptr, true},
        ToolFileCase{"p5x3_mapped_netpbm.tga", Reader::kTga32, 0, nullptr, true}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name + (info.param.reader == Reader::kTga32 ? "_as32" : "");
    });

// ImageMagick's run-length 8-bit bitmaps at odd sizes (it runs over the
// padded row) give the picture of the same picture stored uncompressed.
TEST(ToolWrittenRle8, DecodesAsItsUncompressedTwin) {
    const std::pair<const char*, const char*> twins[] = {
        {"s1x1_8_rle_magick.bmp", "s1x1_8_netpbm.bmp"},
        {"t3x2_8_rle_magick.bmp", "t3x2_8_netpbm.bmp"},
        {"q6x4_8_rle_magick.bmp", "q6x4_8_v5_magick.bmp"},
        {"u17x5_8_rle_magick.bmp", "u17x5_8_magick.bmp"},
        {"u17x5_8_rle_v5_magick.bmp", "u17x5_8_magick.bmp"},
    };
    for (const auto& [packed, plain] : twins) {
        const Bytes packed_file = testing::read_file(testing::fixture_dir() / packed);
        const Bytes plain_file = testing::read_file(testing::fixture_dir() / plain);
        ASSERT_EQ(u32_of(packed_file, 30), 1u) << packed << " is not run-length encoded";
        ASSERT_EQ(u32_of(plain_file, 30), 0u) << plain;
        SourceImage from_packed, from_plain;
        ASSERT_EQ(bmp_result(decode_bmp(packed_file, from_packed)), 8) << packed;
        ASSERT_EQ(bmp_result(decode_bmp(plain_file, from_plain)), 8) << plain;
        EXPECT_EQ(from_packed.width, from_plain.width) << packed;
        EXPECT_EQ(from_packed.height, from_plain.height) << packed;
        EXPECT_EQ(from_packed.pixels, from_plain.pixels) << packed;
    }
}

// ---------------------------------------------------------------------------
// The file readers.

// The stored depth comes back with the image; saying so is the stage's job.
// ---------------------------------------------------------------------------
// Decoding in a file's own buffer gives what decoding from it gives.

// Decodes file both ways and checks that they agree; the reusing one gets
// an image holding pixels of an earlier texture.
template <class SpanDecode, class ReusingDecode>
void expect_same_decoding(const Bytes& file, SpanDecode span_decode, ReusingDecode reusing_decode,
                          const std::string& label) {
    SourceImage expected = untouched_image();
    const Decoded plain = span_decode(file, expected);
    SourceImage image = untouched_image();
    image.pixels.assign(300, 0xAB);
    const Bytes earlier = image.pixels;
    Bytes buffer = file;
    const Decoded reused = reusing_decode(buffer, image);
    ASSERT_EQ(plain.bits, reused.bits) << label;
    ASSERT_EQ(plain.refusal, reused.refusal) << label;
    if (!plain) {
        EXPECT_EQ(buffer, file) << label;  // refused: the buffer is as it was
        EXPECT_EQ(image.pixels, earlier) << label;
        return;
    }
    EXPECT_EQ(image.width, expected.width) << label;
    EXPECT_EQ(image.height, expected.height) << label;
    EXPECT_EQ(image.pixels, expected.pixels) << label;
    // The buffer is either the file still or the earlier texture's memory.
    EXPECT_TRUE(buffer == file || buffer == earlier) << label;
}

TEST(DecodeReusing, AgreesWithDecodingFromTheFileOnEveryLayout) {
    std::mt19937 random(31);
    auto bytes = [&](size_t n) {
        Bytes b(n);
        for (auto& x : b) x = static_cast<std::uint8_t>(random());
        return b;
    };
    for (int trial = 0; trial < 400; ++trial) {
        BmpHeader h;
        h.width = static_cast<std::int32_t>(random() % 13);
        h.height = static_cast<std::int32_t>(random() % 13) * (random() % 3 == 0 ? -1 : 1);
        h.bits = random() % 3 == 0 ? 8 : 24;
        if (h.bits == 8 && random() % 3 == 0) h.compression = 1;  // random bytes as run-length commands
        h.info_size = std::array<std::uint32_t, 3>{40, 108, 124}[random() % 3];
        const Bytes table = h.bits == 8 ? test_table() : Bytes{};
        h.data_offset = static_cast<std::uint32_t>(14 + h.info_size + table.size() + (random() % 4 == 0 ? random() % 9 : 0));
        const size_t row = static_cast<size_t>(h.width) * (h.bits / 8);
        const size_t rows = static_cast<size_t>(std::abs(h.height));
        // Padded rows, unpadded rows (the old tools' files), or cut short.
        Bytes data = bytes(((row + 3) & ~size_t{3}) * rows);
        if (random() % 4 == 0) data.resize(row * rows);
        Bytes file = bmp_file(h, table, data);
        if (random() % 6 == 0) file.resize(random() % file.size());
        expect_same_decoding(file, [](const Bytes& f, SourceImage& i) { return decode_bmp(f, i); },
                             [](Bytes& f, SourceImage& i) { return decode_bmp_reusing(f, i); },
                             "bitmap trial " + std::to_string(trial));
    }
    for (int trial = 0; trial < 400; ++trial) {
        TgaHeader h;
        h.image_type = random() % 4 == 0 ? 10 : 2;
        h.depth = random() % 2 ? 24 : 32;
        h.width = static_cast<std::uint16_t>(random() % 11);
        h.height = static_cast<std::uint16_t>(random() % 11);
        h.descriptor = static_cast<std::uint8_t>((random() % 4) << 4);
        h.id_length = static_cast<std::uint8_t>(random() % 3);
        const size_t pixels = size_t{h.width} * h.height;
        Bytes data;
        if (h.image_type == 2) {
            data = bytes(pixels * h.depth / 8);
        } else {
            for (size_t done = 0; done < pixels;) {  // runs and raw packets
                const size_t count = std::min<size_t>(1 + random() % 5, pixels - done);
                const bool run = random() % 2;
                data.push_back(static_cast<std::uint8_t>((run ? 0x80 : 0) | (count - 1)));
                const Bytes values = bytes((run ? 1 : count) * h.depth / 8);
                data.insert(data.end(), values.begin(), values.end());
                done += count;
            }
        }
        Bytes file = tga_file(h, bytes(h.id_length), data);
        if (random() % 6 == 0) file.resize(random() % file.size());
        for (const int depth : {24, 32})
            expect_same_decoding(file, [&](const Bytes& f, SourceImage& i) { return decode_tga(f, depth, i); },
                                 [&](Bytes& f, SourceImage& i) { return decode_tga_reusing(f, depth, i); },
                                 "TGA trial " + std::to_string(trial) + " as " + std::to_string(depth));
    }
}

TEST(ReadBmp, TellsEightBitFilesFromTwentyFourBitOnes) {
    testing::TempDir dir;
    testing::write_file(dir / "pic8.bmp", testing::make_bmp8(1, 1, {9, 8, 7}, {0}));
    testing::write_file(dir / "pic24.bmp", testing::solid_bmp24(1, 1, 7, 8, 9));
    for (const auto& [name, bits] : {std::pair{"pic8.bmp", 8}, std::pair{"pic24.bmp", 24}}) {
        SourceImage image;
        const Decoded decoded = read_bmp((dir / name).string(), image);
        EXPECT_TRUE(decoded) << name;
        EXPECT_EQ(decoded.bits, bits) << name;
        EXPECT_EQ(image.pixels, (Bytes{9, 8, 7})) << name;
    }
}

TEST(ReadSourceFile, MissingFileOrFolderIsRefused) {
    testing::TempDir dir;
    fs::create_directory(dir / "folder.bmp");
    fs::create_directory(dir / "folder.tga");
    for (const char* name : {"folder", "missing"}) {
        SourceImage image = untouched_image();
        EXPECT_EQ(read_bmp((dir / (std::string(name) + ".bmp")).string(), image).refusal, Refusal::kUnreadable) << name;
        EXPECT_EQ(read_tga24((dir / (std::string(name) + ".tga")).string(), image).refusal, Refusal::kUnreadable) << name;
        EXPECT_EQ(read_tga32((dir / (std::string(name) + ".tga")).string(), image).refusal, Refusal::kUnreadable) << name;
        expect_untouched(image);
    }
}

}  // namespace
}  // namespace quorl
