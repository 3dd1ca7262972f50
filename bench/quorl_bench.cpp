// The hot operations, each timed in its straightforward version
// ("reference") and its fast path ("fast") on the same inputs in one
// process. bench/bench.sh prints the medians side by side with the ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "bench_folder.hpp"
#include "console/console.hpp"
#include "matching/fast_matching.hpp"
#include "palette/palette_generation.hpp"
#include "pipeline/folder_run.hpp"
#include "pipeline/palette_assembly.hpp"
#include "pipeline/run_context.hpp"
#include "rules/folder.hpp"
#include "rules/zeroed_histogram.hpp"
#include "reference/reference.hpp"
#include "tables/tables.hpp"

namespace quorl {
namespace {
namespace fs = std::filesystem;
using bench::natural_texture;

// A console that swallows everything, so timing is not printing.
class NullConsole final : public Console {
public:
    void set_colour(unsigned, unsigned) override {}
    void write(std::string_view) override {}
};

// The default objects colours with terrain colours spread over the cube.
Palette world_palette() {
    // The calls below use the generator with a fixed seed, and mt19937's output is fixed by the
    // standard, so both versions of an operation are timed on the same palette in every run.
    Palette palette = default_objects_palette();
    std::mt19937 random(7);
    // Entries 96 to 223 are overwritten, 128 in all; the rest keep the default objects colours.
    // The braces matter: their initialisers are evaluated left to right, so the three draws reach
    // the same channels with every compiler.
    for (int e = 96; e < 224; ++e)
        palette[static_cast<size_t>(e)] = Rgb{static_cast<std::uint8_t>(random()),
                                              static_cast<std::uint8_t>(random()),
                                              static_cast<std::uint8_t>(random())};
    return palette;
}

// Fast is a template parameter, so the choice between the two versions is made at compile time and
// costs nothing inside the timed loop. The image and palette are built before the loop and stay
// out of the measurement.
template <bool Fast>
void BM_QuantiseImage512(benchmark::State& state) {
    const SourceImage image = natural_texture(512, 512, 1);
    const Palette palette = world_palette();
    DitherState dither;
    dither.enabled = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        if constexpr (Fast) {
            // A fresh matcher each time: its cache starts empty, as it does
            // for every folder.
            WeightedMatcher matcher(palette);
            benchmark::DoNotOptimize(matcher.quantise(dither, image));
        } else {
            benchmark::DoNotOptimize(reference::quantise_image(palette, dither, image));
        }
    }
    // An item is a pixel: 262144 for each iteration, so the reported rate reads as pixels per
    // second.
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
// The two registrations differ in name only after the slash, which lets their results be paired.
// Each runs twice, with dither.enabled 0 and then 1.
BENCHMARK(BM_QuantiseImage512<false>)->Name("quantise_image 512x512/reference")->ArgName("dither")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantiseImage512<true>)->Name("quantise_image 512x512/fast")->ArgName("dither")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The dense case: every bucket gets a count from 1 to 400, never 0, so none can be skipped as
// empty. pixel_total is kept equal to the sum of the counts.
void fill_all_buckets(ColourHistogram& histogram) {
    std::mt19937 random(3);
    clear_histogram(histogram);
    for (int b = 0; b < kBucketCount; ++b) {
        HistogramBucket& bucket = histogram.buckets[b];
        bucket.count = 1 + static_cast<std::int32_t>(random() % 400);
        // The bucket number holds five bits a channel, the first channel highest. Shifting each
        // back by 3 and setting low bits below 8 keeps the colour inside its own cell: b = 1057
        // (1, 1, 1) gives 11, 12, 13, and b = 32767 gives 251, 252, 253.
        bucket.representative = Rgb{static_cast<std::uint8_t>(((b >> 10) << 3) | 3),
                                    static_cast<std::uint8_t>((((b >> 5) & 31) << 3) | 4),
                                    static_cast<std::uint8_t>(((b & 31) << 3) | 5)};
        histogram.pixel_total += bucket.count;
    }
}

// The sparse case: 16 textures of 65536 pixels, seeds 0 to 15, added into one histogram. Their
// tints repeat after seven seeds, but the grain differs.
void fill_typical_folder(ColourHistogram& histogram) {
    clear_histogram(histogram);
    for (unsigned t = 0; t < 16; ++t) accumulate_histogram(histogram, natural_texture(256, 256, t));
}

template <bool Fast>
void BM_ChooseColours(benchmark::State& state) {
    const ZeroedHistogram histogram;
    for (auto _ : state) {
        // The histogram is refilled and the palette reset before each iteration with the clock
        // stopped. Both fill functions clear first, so nothing carries over from the iteration
        // before.
        state.PauseTiming();
        if (state.range(0) == 0) fill_all_buckets(*histogram); else fill_typical_folder(*histogram);
        Palette palette = default_objects_palette();
        state.ResumeTiming();
        if constexpr (Fast) choose_colours(*histogram, palette, [] {});
        else reference::choose_colours(*histogram, palette, [] {});
        benchmark::DoNotOptimize(palette);
    }
}
// Arg 0: all 32768 buckets live; arg 1: a folder of 16 textures.
BENCHMARK(BM_ChooseColours<false>)->Name("choose_colours/reference")->ArgName("typical")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
// No iteration count is fixed here, so the library picks one from the running time; the reference
// above runs once in each of three repetitions.
BENCHMARK(BM_ChooseColours<true>)->Name("choose_colours/fast")->ArgName("typical")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

template <bool Fast>
void BM_Translucency(benchmark::State& state) {
    const Palette palette = world_palette();
    DitherState dither;
    dither.enabled = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        if constexpr (Fast) benchmark::DoNotOptimize(build_translucency_table(palette, dither));
        else benchmark::DoNotOptimize(reference::translucency_table(palette, dither));
    }
}
// MeasureProcessCPUTime counts the processor time of the whole process, so work done on other
// threads is included and not just the main thread's share.
BENCHMARK(BM_Translucency<false>)->Name("build_translucency_table/reference")->ArgName("dither")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Translucency<true>)->Name("build_translucency_table/fast")->ArgName("dither")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

template <bool Fast>
void BM_Alpha(benchmark::State& state) {
    const Palette palette = world_palette();
    for (auto _ : state) {
        if constexpr (Fast) benchmark::DoNotOptimize(build_alpha_table(palette));
        else benchmark::DoNotOptimize(reference::alpha_table(palette));
    }
}
BENCHMARK(BM_Alpha<false>)->Name("build_alpha_table/reference")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Alpha<true>)->Name("build_alpha_table/fast")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

template <bool Fast>
void BM_BlackLuminance(benchmark::State& state) {
    const Palette palette = world_palette();
    for (auto _ : state) {
        if constexpr (Fast) benchmark::DoNotOptimize(build_black_luminance_table(palette));
        else benchmark::DoNotOptimize(reference::black_luminance_table(palette));
    }
}
BENCHMARK(BM_BlackLuminance<false>)->Name("build_black_luminance_table/reference")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BlackLuminance<true>)->Name("build_black_luminance_table/fast")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

template <bool Fast>
void BM_FogLuminance(benchmark::State& state) {
    const Palette palette = world_palette();
    const Rgb fog{150, 160, 175};
    for (auto _ : state) {
        if constexpr (Fast) benchmark::DoNotOptimize(build_fog_luminance_table(palette, fog));
        else benchmark::DoNotOptimize(reference::fog_luminance_table(palette, fog));
    }
}
BENCHMARK(BM_FogLuminance<false>)->Name("build_fog_luminance_table/reference")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FogLuminance<true>)->Name("build_fog_luminance_table/fast")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The last path component matches the folder_name set in BM_ProcessFolder. Any folder left there
// by an earlier run is replaced.
fs::path make_benchmark_folder() {
    const fs::path dir = fs::temp_directory_path() / "quorl-bench" / "Bench";
    bench::make_benchmark_folder(dir, bench::FolderShape{});
    return dir;
}

// Removes what a run writes, so that each iteration starts from the inputs alone; tables that
// already exist are not built again, which would make later iterations look faster. Deleting every
// .act is right only because the benchmark folder has none among its inputs.
void clear_outputs(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".map" || ext == ".act" || ext == ".tbl" || ext == ".alb" || ext == ".lum" ||
            entry.path().filename() == "trn.txt")
            fs::remove(entry.path());
    }
}

// The folder is written once per call, before the loop. Clearing old outputs, making a new
// RunContext and opening the folder happen with the clock stopped, which leaves process_folder as
// the timed work.
template <bool Fast>
void BM_ProcessFolder(benchmark::State& state) {
    const fs::path dir = make_benchmark_folder();
    NullConsole console;
    for (auto _ : state) {
        state.PauseTiming();
        clear_outputs(dir);
        RunContext context(console);
        context.settings.folder_name = "Bench";
        // Only the reference run replaces the operations; the fast run keeps the defaults that
        // RunContext comes with.
        if (!Fast) context.settings.operations = &reference::straightforward_operations();
        std::optional<Folder> folder = Folder::at(dir.string());
        state.ResumeTiming();
        process_folder(context, *folder);
    }
}
BENCHMARK(BM_ProcessFolder<false>)->Name("process_folder/reference")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ProcessFolder<true>)->Name("process_folder/fast")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace
}  // namespace quorl

BENCHMARK_MAIN();
