// Timings of the hot operations on fixed, natural-looking inputs.
#include <benchmark/benchmark.h>

#include <random>

#include "console/console.hpp"
#include "matching/matching.hpp"
#include "palette/palette_generation.hpp"
#include "pipeline/pipeline.hpp"
#include "tables/tables.hpp"

namespace quorl {
namespace {

// A console that swallows everything, so timing is not printing.
class NullConsole final : public Console {
public:
    void set_colour(unsigned, unsigned) override {}
    void write(std::string_view) override {}
};

// A smooth picture with some grain, like a terrain texture.
SourceImage natural_texture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-12, 12);
    SourceImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            const int g = grain(random);
            image.pixels[at] = static_cast<std::uint8_t>(std::clamp(60 + x / 8 + g, 0, 255));
            image.pixels[at + 1] = static_cast<std::uint8_t>(std::clamp(110 + y / 6 + g, 0, 255));
            image.pixels[at + 2] = static_cast<std::uint8_t>(std::clamp(90 + (x + y) / 10 + g, 0, 255));
        }
    }
    return image;
}

// The default objects colours with terrain colours spread over the cube.
Palette world_palette() {
    Palette palette = default_objects_palette();
    std::mt19937 random(7);
    for (int e = 96; e < 224; ++e)
        palette[static_cast<size_t>(e)] = Rgb{static_cast<std::uint8_t>(random()),
                                              static_cast<std::uint8_t>(random()),
                                              static_cast<std::uint8_t>(random())};
    return palette;
}

void BM_QuantiseImage512(benchmark::State& state) {
    const SourceImage image = natural_texture(512, 512, 1);
    const Palette palette = world_palette();
    DitherState dither;
    dither.enabled = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(quantise_image(palette, dither, image));
    state.SetItemsProcessed(state.iterations() * 512 * 512);
    state.SetLabel(dither.enabled ? "dithering on" : "dithering off");
}
BENCHMARK(BM_QuantiseImage512)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void fill_all_buckets(ColourHistogram& histogram) {
    std::mt19937 random(3);
    clear_histogram(histogram);
    for (int b = 0; b < kBucketCount; ++b) {
        HistogramBucket& bucket = histogram.buckets[b];
        bucket.count = 1 + static_cast<std::int32_t>(random() % 400);
        bucket.representative = Rgb{static_cast<std::uint8_t>(((b >> 10) << 3) | 3),
                                    static_cast<std::uint8_t>((((b >> 5) & 31) << 3) | 4),
                                    static_cast<std::uint8_t>(((b & 31) << 3) | 5)};
        histogram.pixel_total += bucket.count;
    }
}

void BM_ChooseColoursAllBuckets(benchmark::State& state) {
    auto histogram = make_histogram();
    NullConsole console;
    for (auto _ : state) {
        state.PauseTiming();
        fill_all_buckets(*histogram);
        Palette palette = default_objects_palette();
        state.ResumeTiming();
        choose_colours(*histogram, palette, console);
        benchmark::DoNotOptimize(palette);
    }
}
BENCHMARK(BM_ChooseColoursAllBuckets)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ChooseColoursTypicalFolder(benchmark::State& state) {
    auto histogram = make_histogram();
    NullConsole console;
    for (auto _ : state) {
        state.PauseTiming();
        clear_histogram(*histogram);
        for (unsigned t = 0; t < 8; ++t) accumulate_histogram(*histogram, natural_texture(256, 256, t));
        Palette palette = default_objects_palette();
        state.ResumeTiming();
        choose_colours(*histogram, palette, console);
        benchmark::DoNotOptimize(palette);
    }
}
BENCHMARK(BM_ChooseColoursTypicalFolder)->Unit(benchmark::kMillisecond);

void BM_TranslucencyTable(benchmark::State& state) {
    const Palette palette = world_palette();
    DitherState dither;
    dither.enabled = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(build_translucency_table(palette, dither));
    state.SetLabel(dither.enabled ? "dithering on" : "dithering off");
}
BENCHMARK(BM_TranslucencyTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AlphaTable(benchmark::State& state) {
    const Palette palette = world_palette();
    for (auto _ : state) benchmark::DoNotOptimize(build_alpha_table(palette));
}
BENCHMARK(BM_AlphaTable)->Unit(benchmark::kMillisecond);

void BM_BlackLuminanceTable(benchmark::State& state) {
    const Palette palette = world_palette();
    for (auto _ : state) benchmark::DoNotOptimize(build_black_luminance_table(palette));
}
BENCHMARK(BM_BlackLuminanceTable)->Unit(benchmark::kMillisecond);

void BM_FogLuminanceTable(benchmark::State& state) {
    const Palette palette = world_palette();
    for (auto _ : state) benchmark::DoNotOptimize(build_fog_luminance_table(palette, Rgb{150, 160, 175}));
}
BENCHMARK(BM_FogLuminanceTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl

BENCHMARK_MAIN();
