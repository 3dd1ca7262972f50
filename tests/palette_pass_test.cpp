// The palette pass on two threads against the one-thread pass: the same
// lines, the same histogram (so the same terrain colours), whatever the
// textures are, and its largest buffer handed on for the texture stage.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "console/console.hpp"
#include "palette/palette_generation.hpp"
#include "pipeline/palette_assembly.hpp"
#include "pipeline/palette_pass.hpp"
#include "pipeline/texture_stage.hpp"
#include "rules/folder.hpp"
#include "rules/texture_road.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/stage_lines.hpp"
#include "rules/zeroed_histogram.hpp"
#include "reference/reference.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

Bytes random_bytes(size_t count, std::mt19937& random) {
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 64 + 96);
    return bytes;
}

// Every kind of texture the pass meets, in listing order: counted, 8 bits
// (the red notice), failed, skipped TGAs, and one larger than the buffers
// the pass keeps between textures.
void write_textures(const fs::path& dir) {
    std::mt19937 random(60);
    fs::create_directories(dir);
    write_file(dir / "a.bmp", make_bmp24(40, 30, random_bytes(40 * 30 * 3, random)));
    write_file(dir / "big.bmp", make_bmp24(700, 600, random_bytes(700 * 600 * 3, random)));
    Bytes table = random_bytes(768, random);
    write_file(dir / "c8.bmp", make_bmp8(20, 20, table, random_bytes(400, random)));
    Bytes cut = make_bmp24(20, 20, random_bytes(1200, random));
    cut.resize(300);
    write_file(dir / "d.bmp", cut);
    fs::create_directories(dir / "e.bmp");
    write_file(dir / "f.tga", make_tga(16, 16, 24, random_bytes(16 * 16 * 3, random)));
    write_file(dir / "g.tga", make_tga(16, 16, 32, random_bytes(16 * 16 * 4, random)));
    TgaHeader run_length{.image_type = 10, .width = 4, .height = 1};
    write_file(dir / "h.tga", tga_file(run_length, {}, {0x83, 10, 200, 30}));
}

TEST(PalettePass, CountsAndSaysWhatTheOneThreadPassDoes) {
    TempDir dir;
    write_textures(dir / "F");
    const Folder folder = *Folder::at((dir / "F").string());
    auto fast_palette = [&](const HotOperations& operations, std::string& transcript, size_t& spare) {
        CaptureConsole console;
        RunContext context(console, operations);
        context.settings.folder_name = "F";
        context.state.folder.palette = default_objects_palette();
        TextureStageStart start;
        generate_terrain_palette(context, folder, start);
        transcript = console.transcript();
        spare = start.buffer.capacity();
        // Side by side, the buffer goes on holding the texture stage's
        // first file, read while the colours were chosen.
        EXPECT_EQ(start.first_file.valid(), operations.steps_side_by_side);
        if (start.first_file.valid()) {
            ReadAhead ahead = start.first_file.get();
            EXPECT_EQ(ahead.name, texture_sources(folder).front().name);
            EXPECT_TRUE(ahead.readable);
            EXPECT_EQ(Bytes(ahead.bytes.begin(), ahead.bytes.end()), read_file(dir / "F" / ahead.name));
            spare = ahead.bytes.capacity();
        }
        return context.state.folder.palette;
    };
    std::string fast_lines, plain_lines;
    size_t fast_spare = 0, plain_spare = 0;
    EXPECT_EQ(fast_palette(fast_operations(), fast_lines, fast_spare),
              fast_palette(reference::straightforward_operations(), plain_lines, plain_spare));
    EXPECT_EQ(fast_lines, plain_lines);
    EXPECT_NE(fast_lines.find("skipped: 32 bit file."), std::string::npos);
    EXPECT_NE(fast_lines.find("WARNING! 8 bit source image"), std::string::npos);
    // The large texture's buffer is handed on.
    EXPECT_GE(fast_spare, size_t{700} * 600 * 3);

    // The histograms themselves, counted by both.
    const std::vector<TextureSource> sources = texture_sources(folder);
    ASSERT_EQ(sources.size(), 8u);
    const ZeroedHistogram overlapped;
    CaptureConsole console;
    std::vector<std::uint8_t> spare;
    count_textures_overlapped(console, *overlapped, folder, sources, spare);
    const ZeroedHistogram one_by_one;
    for (const TextureSource& source : sources) {
        SourceImage image;
        const std::string file = folder.file_name(source.name);
        if (source.kind == SourceKind::kBitmap ? read_bmp(file, image) : read_tga24(file, image))
            accumulate_histogram(*one_by_one, image);
    }
    EXPECT_EQ(overlapped->pixel_total, one_by_one->pixel_total);
    int differing = 0;
    for (int b = 0; b < kBucketCount; ++b) {
        const HistogramBucket &x = overlapped->buckets[b], &y = one_by_one->buckets[b];
        bool same = x.count == y.count && x.representative == y.representative && x.peak == y.peak;
        for (int f = 0; same && x.count != 0 && f < kFineCount; ++f)
            same = fine_count(*overlapped, b, f) == fine_count(*one_by_one, b, f);
        if (!same) ++differing;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(overlapped->pixel_total, 700 * 600);
}

// Folders of one or two textures, where the helper reads no texture ahead
// or fails on the only one: the same lines and colours as the one-thread
// pass.
TEST(PalettePass, FewTexturesAsTheOneThreadPass) {
    std::mt19937 random(61);
    const Bytes one = make_bmp24(30, 20, random_bytes(30 * 20 * 3, random));
    const Bytes other = make_bmp24(25, 25, random_bytes(25 * 25 * 3, random));
    Bytes cut = one;
    cut.resize(100);
    const std::vector<std::vector<std::pair<std::string, Bytes>>> folders = {
        {{"a.bmp", one}},
        {{"a.bmp", cut}},
        {{"a.bmp", one}, {"b.bmp", other}},
        {{"a.bmp", cut}, {"b.bmp", other}},
    };
    for (size_t f = 0; f < folders.size(); ++f) {
        SCOPED_TRACE(f);
        TempDir dir;
        fs::create_directories(dir / "F");
        for (const auto& [name, bytes] : folders[f]) write_file(dir / "F" / name, bytes);
        const Folder folder = *Folder::at((dir / "F").string());
        std::string lines[2];
        Palette palettes[2];
        for (int k = 0; k < 2; ++k) {
            CaptureConsole console;
            RunContext context(console, k == 0 ? fast_operations() : reference::straightforward_operations());
            context.settings.folder_name = "F";
            context.state.folder.palette = default_objects_palette();
            TextureStageStart start;
            generate_terrain_palette(context, folder, start);
            lines[k] = console.transcript();
            palettes[k] = context.state.folder.palette;
        }
        EXPECT_EQ(lines[0], lines[1]);
        EXPECT_EQ(palettes[0], palettes[1]);
    }
}

}  // namespace
}  // namespace quorl::testing
