// The fast paths against the straightforward versions on random inputs:
// byte for byte the same answers, carried errors and histograms included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>

#include "console/console.hpp"
#include "cli/driver.hpp"
#include "matching/fast_matching.hpp"
#include "pipeline/folder_run.hpp"
#include "rules/folder.hpp"
#include "pipeline/palette_assembly.hpp"
#include "rules/zeroed_histogram.hpp"
#include "matching/nearest.hpp"
#include "reference/reference.hpp"
#include "textures/textures.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

// Palettes that stress the tie rules: random, few distinct colours (many
// duplicates), all equal, and clustered around one grey.
std::vector<Palette> test_palettes(unsigned seed) {
    std::mt19937 random(seed);
    auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    std::vector<Palette> palettes;
    Palette p;
    for (auto& c : p) c = Rgb{byte(), byte(), byte()};
    palettes.push_back(p);
    for (auto& c : p) {
        const int pick = static_cast<int>(random() % 6);
        c = Rgb{static_cast<std::uint8_t>(pick * 50), static_cast<std::uint8_t>(pick * 40),
                static_cast<std::uint8_t>(255 - pick * 50)};
    }
    palettes.push_back(p);
    p.fill(Rgb{90, 90, 90});
    palettes.push_back(p);
    for (auto& c : p)
        c = Rgb{static_cast<std::uint8_t>(120 + random() % 9), static_cast<std::uint8_t>(120 + random() % 9),
                static_cast<std::uint8_t>(120 + random() % 9)};
    palettes.push_back(p);
    palettes.push_back(default_objects_palette());
    return palettes;
}

TEST(FastPaths, WeightedMatcherAgreesOnColoursAndCarriedErrors) {
    std::mt19937 random(11);
    for (const Palette& palette : test_palettes(1)) {
        WeightedMatcher fast(palette);
        for (int enabled = 0; enabled <= 1; ++enabled) {
            DitherState a, b;
            a.enabled = b.enabled = enabled;
            for (int i = 0; i < 20000; ++i) {
                // Now and then an error outside the range a run can reach,
                // which bypasses the answer table.
                if (i % 997 == 0) {
                    a.error_red = b.error_red = static_cast<int>(random() % 401) - 200;
                    a.error_green = b.error_green = static_cast<int>(random() % 401) - 200;
                    a.error_blue = b.error_blue = static_cast<int>(random() % 401) - 200;
                }
                std::uint8_t bgr[3] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint8_t>(random())};
                if (i % 3 == 0) {  // a palette colour exactly, entry 255's included
                    const Rgb c = palette[random() % 256];
                    bgr[0] = c.blue, bgr[1] = c.green, bgr[2] = c.red;
                }
                const int expected = reference::match_colour(palette, a, bgr);
                std::uint8_t answer;
                fast.match_pixels(b, bgr, 1, &answer, 0);
                ASSERT_EQ(answer, expected) << "match " << i;
                ASSERT_EQ(a.error_red, b.error_red);
                ASSERT_EQ(a.error_green, b.error_green);
                ASSERT_EQ(a.error_blue, b.error_blue);
            }
        }
    }
}

// Every block kernel this processor runs (the portable one always) finds
// each target of a block as the straightforward scan does, over the whole
// range a dithered run can ask for (a target below 0 or above 255 is a
// channel with its carried error taken off).
TEST(FastPaths, BlocksOfAnswersAgreeOnEveryKernel) {
    std::vector<WeightedSearch::BlockKernel> kernels = {WeightedSearch::BlockKernel::kPortable};
    if (WeightedSearch::best_block_kernel() != kernels.front()) kernels.push_back(WeightedSearch::best_block_kernel());
    std::mt19937 random(23);
    for (const Palette& palette : test_palettes(5)) {
        for (const WeightedSearch::BlockKernel kernel : kernels) {
            WeightedSearch search(palette, kernel);
            std::vector<std::uint8_t> page(4096);
            for (int trial = 0; trial < 300; ++trial) {
                // A target within -85..340 a channel, given as places from the origin.
                const auto place = [&] { return static_cast<std::uint32_t>(11 + random() % 426); };
                const std::uint32_t r = place(), g = place(), b = place();
                search.answer_block(r, g, b, page.data());
                const std::uint32_t r0 = r & ~3u, g0 = g & ~3u, b0 = b & ~3u;
                for (std::uint32_t i = 0; i < 4; ++i) {
                    for (std::uint32_t j = 0; j < 4; ++j) {
                        for (std::uint32_t l = 0; l < 4; ++l) {
                            // The target as a pixel less its carried error.
                            constexpr int kOrigin = WeightedMetric::kOrigin;
                            const int target[3] = {static_cast<int>(b0 + l) + kOrigin, static_cast<int>(g0 + j) + kOrigin,
                                                   static_cast<int>(r0 + i) + kOrigin};
                            std::uint8_t bgr[3];
                            DitherState dither;
                            dither.enabled = 1;
                            for (int c = 0; c < 3; ++c) bgr[c] = static_cast<std::uint8_t>(std::clamp(target[c], 0, 255));
                            dither.error_blue = bgr[0] - target[0];
                            dither.error_green = bgr[1] - target[1];
                            dither.error_red = bgr[2] - target[2];
                            const std::uint8_t expected = reference::match_colour(palette, dither, bgr);
                            // The block's cells are its 64 targets in red,
                            // green, blue order, wherever the page holds it.
                            const std::uint32_t cell = ((r0 >> 2) & 3) << 10 | ((g0 >> 2) & 3) << 8 | ((b0 >> 2) & 3) << 6 |
                                                       i << 4 | j << 2 | l;
                            ASSERT_EQ(page[cell], expected + 1)
                                << "kernel " << static_cast<int>(kernel) << " target " << target[2] << ","
                                << target[1] << "," << target[0];
                        }
                    }
                }
            }
        }
    }
}

// The tables' Euclidean grid, single targets (the alpha table's way).
TEST(FastPaths, EuclidGridAgreesIncludingTruncatedTies) {
    std::mt19937 random(12);
    for (const Palette& palette : test_palettes(2)) {
        TableGrid<EuclidMetric> grid(palette);
        for (int i = 0; i < 20000; ++i) {
            // Multiples of 1/64 up to the alpha table's ~485, like the
            // tables' own targets, and arbitrary floats.
            auto value = [&] {
                return i % 2 ? static_cast<float>(random() % (486 * 64)) / 64.0f
                             : std::uniform_real_distribution<float>(0.0f, 490.0f)(random);
            };
            const float r = value(), g = value(), b = value();
            ASSERT_EQ(grid_nearest_euclid(grid, palette, r, g, b), reference::match_colour_euclid(palette, r, g, b))
                << r << " " << g << " " << b;
        }
    }
    // From (10, 10, 10.25) entry 3 lies at 36 + 4 + 0.5625 = 40.5625 and
    // entry 7 at 4 + 36 + 0.0625 = 40.0625: both truncate to 40, and the
    // lower index wins although it is farther.
    Palette p;
    p.fill(Rgb{250, 250, 250});
    p[3] = Rgb{16, 12, 11};
    p[7] = Rgb{12, 16, 10};
    TableGrid<EuclidMetric> grid(p);
    EXPECT_EQ(grid_nearest_euclid(grid, p, 10, 10, 10.25f), 3);
}

TEST(FastPaths, QuantiseImageAgreesWithAndWithoutDithering) {
    std::mt19937 random(13);
    SourceImage image;
    image.width = 96;
    image.height = 64;
    image.pixels.resize(96 * 64 * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((i / 3 % 96) * 2 + random() % 24);
    for (const Palette& palette : test_palettes(3)) {
        for (int enabled = 0; enabled <= 1; ++enabled) {
            DitherState a{enabled, 7, -5, 30}, b = a;
            EXPECT_EQ(WeightedMatcher(palette).quantise(b, image), reference::quantise_image(palette, a, image));
            EXPECT_EQ(std::tie(a.error_red, a.error_green, a.error_blue),
                      std::tie(b.error_red, b.error_green, b.error_blue));
        }
    }
}

// Random pixels over the whole colour cube ask for far more targets than
// the answer table keeps; the rest go through the cache.
TEST(FastPaths, QuantiseAgreesBeyondTheKeptAnswers) {
    std::mt19937 random(16);
    SourceImage noise;
    noise.width = 192;
    noise.height = 192;
    noise.pixels.resize(192 * 192 * 3);
    for (auto& byte : noise.pixels) byte = static_cast<std::uint8_t>(random());
    const Palette palette = test_palettes(6).front();
    for (int enabled = 0; enabled <= 1; ++enabled) {
        DitherState a{enabled, 0, 0, 0}, b = a;
        // Room for a few pages of answers only: most targets go through
        // the searching thread's cache.
        EXPECT_EQ(WeightedMatcher(palette, 64).quantise(b, noise), reference::quantise_image(palette, a, noise));
        EXPECT_EQ(std::tie(a.error_red, a.error_green, a.error_blue),
                  std::tie(b.error_red, b.error_green, b.error_blue));
    }
}

// A stretch matched from no errors, then re-matched from the true ones
// until an answer agrees, is the stretch matched from the true errors.
TEST(FastPaths, GuessedStretchesRematchToTheTrueOnes) {
    std::mt19937 random(17);
    for (const Palette& palette : test_palettes(7)) {
        WeightedMatcher matcher(palette);
        for (int trial = 0; trial < 40; ++trial) {
            const size_t count = 1 + random() % 3000;
            std::vector<std::uint8_t> pixels(3 * count);
            const int base = static_cast<int>(random() % 200);
            for (auto& byte : pixels) byte = static_cast<std::uint8_t>(base + random() % 56);
            const DitherState start{1, static_cast<int>(random() % 171) - 85, static_cast<int>(random() % 171) - 85,
                                    static_cast<int>(random() % 171) - 85};
            DitherState truth = start;
            std::vector<std::uint8_t> expected(count);
            for (size_t i = 0; i < count; ++i) expected[i] = reference::match_colour(palette, truth, &pixels[3 * i]);

            DitherState guess{1, 0, 0, 0};
            std::vector<std::uint8_t> answers(count);
            matcher.match_pixels(guess, pixels.data(), count, answers.data(), 1);
            DitherState rematched = start;
            const size_t redone = matcher.rematch_until_agreeing(rematched, guess, pixels.data(), count,
                                                                 answers.data(), 0);
            EXPECT_GE(redone, 1u);
            EXPECT_LE(redone, count);
            EXPECT_EQ(answers, expected) << "trial " << trial;
            EXPECT_EQ(std::tie(rematched.error_red, rematched.error_green, rematched.error_blue),
                      std::tie(truth.error_red, truth.error_green, truth.error_blue));
        }
    }
}

// Runs side by side give the answers and the end of the one long run,
// whatever the number of runs and however the count divides (parts of
// none, leftovers, guesses that never agree within a part). The chain
// here is a toy with the property speculation needs: what a match
// carries on depends only on its answer and its item.
TEST(FastPaths, RunsSideBySideAreTheOneLongRun) {
    std::mt19937 random(19);
    std::vector<int> items(1200);
    for (int& item : items) item = static_cast<int>(random() % 11);
    const auto match = [&](int& carried, size_t at) {
        const int item = items[at];
        const auto answer = static_cast<std::uint8_t>((item + carried) % 5);
        carried = (answer * 3 + item) % 7;
        return answer;
    };
    const auto check = [&](auto runs, size_t count) {
        int serial = 4;
        std::vector<std::uint8_t> expected(count);
        for (size_t i = 0; i < count; ++i) expected[i] = match(serial, i);
        int truth = 4;
        std::vector<std::uint8_t> answers(count, 0xEE);
        match_side_by_side<decltype(runs)::value>(truth, 0, count, answers.data(), match);
        EXPECT_EQ(answers, expected) << decltype(runs)::value << " runs, " << count << " items";
        EXPECT_EQ(truth, serial) << decltype(runs)::value << " runs, " << count << " items";
    };
    for (const size_t count : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 17u, 100u, 1001u, 1200u}) {
        check(std::integral_constant<int, 1>{}, count);
        check(std::integral_constant<int, 4>{}, count);
        check(std::integral_constant<int, 8>{}, count);
    }
}

// Two threads matching with one matcher (each its own worker) share the
// answers they find.
TEST(FastPaths, TwoThreadsShareOneMatcher) {
    std::mt19937 random(18);
    const Palette palette = test_palettes(8)[0];
    std::vector<SourceImage> images(2);
    for (SourceImage& image : images) {
        image.width = 160;
        image.height = 120;
        for (int i = 0; i < 160 * 120 * 3; ++i)
            image.pixels.push_back(static_cast<std::uint8_t>((i / 3 % 160) + random() % 64));
    }
    for (int enabled = 0; enabled <= 1; ++enabled) {
        WeightedMatcher matcher(palette);
        std::vector<std::uint8_t> answers[2];
        DitherState states[2] = {{enabled, 5, -3, 2}, {enabled, 0, 0, 0}};
        std::thread helper([&] {
            answers[1].resize(160 * 120);
            matcher.match_pixels(states[1], images[1].pixels.data(), 160 * 120, answers[1].data(), 1);
        });
        answers[0] = matcher.quantise(states[0], images[0]);
        helper.join();
        DitherState expected[2] = {{enabled, 5, -3, 2}, {enabled, 0, 0, 0}};
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(answers[t], reference::quantise_image(palette, expected[t], images[t])) << "thread " << t;
            EXPECT_EQ(states[t].error_red, expected[t].error_red);
            EXPECT_EQ(states[t].error_blue, expected[t].error_blue);
        }
    }
}

TEST(FastPaths, HalveImageAgreesIntoAReusedBuffer) {
    std::mt19937 random(19);
    SourceImage reused;  // grows and shrinks from case to case
    for (int trial = 0; trial < 30; ++trial) {
        const int bpp = trial % 2 ? 4 : 3;
        SourceImage image;
        image.width = 2 * static_cast<int>(1 + random() % 40);
        image.height = 2 * static_cast<int>(1 + random() % 40);
        image.pixels.resize(static_cast<size_t>(image.width * image.height * bpp));
        for (auto& byte : image.pixels) byte = static_cast<std::uint8_t>(random());
        const SourceImage expected = reference::halve_image(image, bpp);
        halve_image(image, reused, bpp);
        EXPECT_EQ(reused.width, expected.width);
        EXPECT_EQ(reused.height, expected.height);
        EXPECT_EQ(reused.pixels, expected.pixels) << "trial " << trial;
    }
}

TEST(FastPaths, TablesAgree) {
    std::vector<Palette> palettes = test_palettes(4);
    // Channels on and beside the edges of the boxes the targets are sorted
    // into (multiples of 16 and 32, the ends of the range), many repeated.
    std::mt19937 random(5);
    const std::uint8_t edges[] = {0, 1, 15, 16, 17, 31, 32, 63, 64, 127, 128, 129, 191, 240, 254, 255};
    Palette edge;
    for (auto& c : edge) c = Rgb{edges[random() % 16], edges[random() % 16], edges[random() % 16]};
    palettes.push_back(edge);
    // Entries 0 and 1 equally far from (16, 16, 16), a corner of the
    // searches' cubes, by either distance: the lower index must win there
    // (the mix of entries 0 and 2, black row 16 and alpha row 56 of entry 1).
    Palette tie;
    tie.fill(Rgb{255, 255, 255});
    tie[0] = Rgb{0, 0, 0}, tie[1] = Rgb{32, 32, 32}, tie[2] = Rgb{48, 48, 48};
    palettes.push_back(tie);
    for (const Palette& palette : palettes) {
        for (int enabled = 0; enabled <= 1; ++enabled) {
            DitherState a{enabled, -20, 4, 85}, b = a;
            EXPECT_EQ(build_translucency_table(palette, b), reference::translucency_table(palette, a));
            EXPECT_EQ(std::tie(a.error_red, a.error_green, a.error_blue),
                      std::tie(b.error_red, b.error_green, b.error_blue));
        }
        EXPECT_EQ(build_alpha_table(palette), reference::alpha_table(palette));
        EXPECT_EQ(build_black_luminance_table(palette), reference::black_luminance_table(palette));
        for (const Rgb fog : {Rgb{150, 160, 175}, Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{255, 0, 128}})
            EXPECT_EQ(build_fog_luminance_table(palette, fog), reference::fog_luminance_table(palette, fog));
    }
}

// Several images counted into one histogram: the whole colour cube, a
// handful of colours in random order (equal counts, where the first to
// arrive stays the representative), colours around bucket edges, and
// colours counted more often than 16 bits hold, and every bucket; whole
// and by shares of buckets, on one thread and on two.
TEST(FastPaths, HistogramAgrees) {
    std::mt19937 random(20);
    const ZeroedHistogram fast_h, ref_h;
    std::vector<std::int32_t> exact(size_t{1} << 24);
    std::vector<SourceImage> images;
    for (int kind = 0; kind < 4; ++kind) {
        SourceImage image;
        image.width = kind == 3 ? 260 : 61 + kind;
        image.height = kind == 3 ? 260 : 37;
        // Three colours of one bucket, and one of another (blue, green, red).
        const std::uint8_t few[4][3] = {{8, 16, 24}, {9, 16, 24}, {15, 23, 31}, {200, 0, 255}};
        for (int i = 0; i < image.width * image.height; ++i) {
            const int pick = kind == 3 ? (random() % 8 < 5 ? 0 : 1 + static_cast<int>(random() % 2)) : static_cast<int>(random() % 4);
            for (int c = 0; c < 3; ++c) {
                const auto any = static_cast<std::uint8_t>(random());
                const auto edge = static_cast<std::uint8_t>(8 * (random() % 32) + random() % 2 * 7);
                image.pixels.push_back(kind == 0 ? any : kind == 2 ? edge : few[pick][c]);
            }
        }
        images.push_back(image);
    }
    // The large image twice: one colour passes 65535 during the second,
    // with its neighbours in the bucket counted before and after.
    images.push_back(images[3]);
    images.push_back(images[1]);
    // Every bucket twice, in random order with random low bits: the slots
    // of exact counts run out exactly, the last ones given here.
    SourceImage every;
    every.width = 2 * kBucketCount;
    every.height = 1;
    std::vector<int> order(static_cast<size_t>(every.width));
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i % kBucketCount);
    std::shuffle(order.begin(), order.end(), random);
    for (const int b : order) {
        const int low = static_cast<int>(random() % 2 * 7);
        every.pixels.push_back(static_cast<std::uint8_t>((b & 31) << 3 | low));
        every.pixels.push_back(static_cast<std::uint8_t>(((b >> 5) & 31) << 3 | low));
        every.pixels.push_back(static_cast<std::uint8_t>((b >> 10) << 3 | low));
    }
    images.push_back(every);
    // Counted whole, by shares one after the other, or by shares on two
    // threads at once; the pass beyond 65535 and the first count of every
    // bucket (every slot of both shares given) on two threads.
    enum Mode { kWhole, kShares, kThreads };
    const Mode modes[] = {kWhole, kShares, kThreads, kShares, kThreads, kWhole, kThreads};
    ASSERT_EQ(std::size(modes), images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const SourceImage& image = images[i];
        if (modes[i] == kWhole) {
            accumulate_histogram(*fast_h, image);
        } else if (modes[i] == kShares) {
            accumulate_histogram_share(*fast_h, image, 1);
            accumulate_histogram_share(*fast_h, image, 0);
        } else {
            std::thread other([&] { accumulate_histogram_share(*fast_h, image, 1); });
            accumulate_histogram_share(*fast_h, image, 0);
            other.join();
        }
        reference::accumulate_histogram(*ref_h, exact, image);
    }
    EXPECT_EQ(fast_h->pixel_total, ref_h->pixel_total);
    EXPECT_GT(fine_count(*fast_h, bucket_index(Rgb{24, 16, 8}), fine_index(Rgb{24, 16, 8})), 65535);  // bytes are blue, green, red
    for (int b = 0; b < kBucketCount; ++b) {
        const HistogramBucket& f = fast_h->buckets[b];
        const HistogramBucket& r = ref_h->buckets[b];
        ASSERT_EQ(std::tie(f.count, f.peak, f.representative), std::tie(r.count, r.peak, r.representative))
            << "bucket " << b;
        if (r.count == 0) continue;
        for (int fine = 0; fine < kFineCount; ++fine) {
            const Rgb colour{static_cast<std::uint8_t>((b >> 10) << 3 | fine >> 6),
                             static_cast<std::uint8_t>(((b >> 5) & 31) << 3 | ((fine >> 3) & 7)),
                             static_cast<std::uint8_t>((b & 31) << 3 | (fine & 7))};
            ASSERT_EQ(fine_count(*fast_h, b, fine),
                      exact[(size_t{colour.red} << 16) | (size_t{colour.green} << 8) | colour.blue])
                << "bucket " << b << " fine " << fine;
        }
    }
}

// Fills some buckets of a histogram with counts and representatives.
void fill_histogram(ColourHistogram& h, std::mt19937& random, int live, int total_scale,
                    const Palette& palette) {
    clear_histogram(h);
    for (int n = 0; n < live; ++n) {
        Rgb c{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
              static_cast<std::uint8_t>(random())};
        // Some representatives equal to a palette colour (distance 0).
        if (n % 5 == 0) c = palette[random() % 256];
        HistogramBucket& b = h.buckets[bucket_index(c)];
        b.representative = c;
        b.count += 1 + static_cast<std::int32_t>(random() % 50);
        h.pixel_total += b.count;
    }
    // A large total makes many shares 0, so scores of 0 occur.
    h.pixel_total += total_scale;
}

TEST(FastPaths, ChooseColoursAgrees) {
    std::mt19937 random(14);
    const ZeroedHistogram fast_h, ref_h;
    int case_number = 0;
    for (const Palette& start : test_palettes(5)) {
        for (const int live : {0, 1, 60, 3000}) {
            for (const int scale : {0, 50000000}) {
                Palette objects = start;
                // Terrain entries that differ from each other, so the
                // untouched-entry minima change from pick to pick.
                if (case_number % 2) objects[100 + random() % 100] = Rgb{1, 2, 3};
                fill_histogram(*fast_h, random, live, scale, objects);
                // What the selection reads and writes: the buckets and the total.
                std::memcpy(ref_h->buckets, fast_h->buckets, sizeof fast_h->buckets);
                ref_h->pixel_total = fast_h->pixel_total;
                Palette fast_palette = objects, ref_palette = objects;
                int fast_picks = 0, ref_picks = 0;
                choose_colours(*fast_h, fast_palette, [&] { ++fast_picks; });
                reference::choose_colours(*ref_h, ref_palette, [&] { ++ref_picks; });
                EXPECT_EQ(fast_palette, ref_palette) << "case " << case_number;
                EXPECT_EQ(fast_picks, kTerrainCount);
                EXPECT_EQ(ref_picks, kTerrainCount);
                bool counts_equal = true;
                for (int i = 0; i < kBucketCount; ++i)
                    counts_equal &= fast_h->buckets[i].count == ref_h->buckets[i].count;
                EXPECT_TRUE(counts_equal) << "case " << case_number;
                ++case_number;
            }
        }
    }
}

TEST(FastPaths, WholeFoldersGiveTheSameFiles) {
    TempDir dir;
    std::mt19937 random(15);
    for (const char* folder : {"Fast", "Ref"}) {
        fs::create_directories(dir / folder);
        write_text(dir / folder / "dither", "");
    }
    // The same files in both folders: textures with mip names, an 8-bit
    // bitmap, a 32-bit TGA and fog.bmp.
    std::vector<std::pair<std::string, Bytes>> files;
    for (int t = 0; t < 3; ++t) {
        Bytes rows;
        for (int i = 0; i < 32 * 32; ++i) {
            rows.push_back(static_cast<std::uint8_t>(40 + t * 60 + random() % 40));
            rows.push_back(static_cast<std::uint8_t>(90 + (i % 32) * 3 + random() % 20));
            rows.push_back(static_cast<std::uint8_t>(60 + (i / 32) * 4 + random() % 30));
        }
        files.push_back({"tex" + std::to_string(t) + "0.bmp", make_bmp24(32, 32, rows)});
    }
    Bytes table, indices, rgba;
    for (int e = 0; e < 256 * 3; ++e) table.push_back(static_cast<std::uint8_t>(random()));
    for (int i = 0; i < 16 * 16; ++i) indices.push_back(static_cast<std::uint8_t>(random() % 20));
    for (int i = 0; i < 16 * 16 * 4; ++i) rgba.push_back(static_cast<std::uint8_t>(random()));
    files.push_back({"rock.bmp", make_bmp8(16, 16, table, indices)});
    files.push_back({"sky0.tga", make_tga(16, 16, 32, rgba)});
    files.push_back({"fog.bmp", solid_bmp24(4, 4, 150, 160, 175)});
    for (const auto& [name, bytes] : files) {
        write_file(dir / "Fast" / name, bytes);
        write_file(dir / "Ref" / name, bytes);
    }
    {
        Folder folder = *Folder::at((dir / "Fast").string());
        CaptureConsole console;
        RunContext context(console);
        context.settings.folder_name = "Same";
        process_folder(context, folder);
    }
    {
        Folder folder = *Folder::at((dir / "Ref").string());
        CaptureConsole console;
        RunContext context(console);
        context.settings.operations = &reference::straightforward_operations();
        context.settings.folder_name = "Same";
        process_folder(context, folder);
    }
    const auto differences = compare_trees(dir / "Fast", dir / "Ref");
    for (const auto& line : differences) ADD_FAILURE() << line;
    EXPECT_TRUE(fs::exists(dir / "Fast" / "tex03.map"));
}

}  // namespace
}  // namespace quorl::testing
