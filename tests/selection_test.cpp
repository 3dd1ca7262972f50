// The greedy choice of a folder's 128 terrain colours from its histogram,
// each hand-worked rule, and the fast selection against the plain one.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "reference/reference.hpp"
#include "palette/palette_generation.hpp"
#include "support/test_support.hpp"
#include "rules/zeroed_histogram.hpp"

namespace quorl {
namespace {

using reference::colour_distance_to_palette;
using testing::fresh_histogram;

Palette filled(Rgb c) {
    Palette p;
    p.fill(c);
    return p;
}

// Object entries (0..95, 224..254) in one colour, the terrain entries and
// entry 255 in another.
Palette split_palette(Rgb objects, Rgb terrain) {
    Palette p = filled(terrain);
    for (int e = 0; e < 255; ++e)
        if (e < 96 || e >= 224) p[static_cast<size_t>(e)] = objects;
    return p;
}

// Puts count pixels of one colour straight into its bucket.
void add_pixels(ColourHistogram& h, Rgb c, std::int32_t count) {
    HistogramBucket& b = h.buckets[bucket_index(c)];
    b.count += count;
    b.representative = c;
    h.pixel_total += count;
}

TEST(Selection, DistanceIsTheSmallestWeightedDistanceOverEntries0To254) {
    ColourHistogram* h = &fresh_histogram();
    const Rgb c{100, 100, 100};
    add_pixels(*h, c, 1);
    const int bucket = bucket_index(c);

    Palette p = filled(Rgb{0, 0, 0});
    p[255] = c;  // never a candidate
    EXPECT_EQ(colour_distance_to_palette(*h, p, bucket), 9 * 10000);
    p[254] = Rgb{110, 95, 103};  // 3*100 + 4*25 + 2*9
    EXPECT_EQ(colour_distance_to_palette(*h, p, bucket), 418);
    p[0] = Rgb{101, 100, 100};
    EXPECT_EQ(colour_distance_to_palette(*h, p, bucket), 3);
    p[0] = Rgb{100, 101, 100};
    EXPECT_EQ(colour_distance_to_palette(*h, p, bucket), 4);
    p[130] = c;
    EXPECT_EQ(colour_distance_to_palette(*h, p, bucket), 0);
}

// Bucket A (0,0,8) lies 2*8*8 = 128 from an all-black palette and holds
// count_a of 65536 pixels; bucket B holds one pixel (share 1000000/65536,
// truncated: 15). Equal scores go to A, the lower bucket.
TEST(Selection, ShareIsTruncatedMillionthsAndTiesGoToTheLowerBucket) {
    const Rgb a{0, 0, 8};
    struct Case {
        std::int32_t count_a;
        Rgb b;
        bool b_first;
    };
    const Case cases[] = {
        // 3000e6/65536 = 45776.37 -> 45776: A scores 128 + 45776 = 45904.
        {3000, {5, 107, 3}, false},   // 3*25 + 4*11449 + 2*9 = 45889, +15 = 45904: tie
        {3000, {6, 105, 29}, true},   // 108 + 44100 + 1682 = 45890, +15 = 45905
        // 3001e6/65536 = 45791.63 -> 45791: A scores 45919.
        {3001, {19, 105, 19}, true},  // 1083 + 44100 + 722 = 45905, +15 = 45920
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count_a);
        ColourHistogram* h = &fresh_histogram();
        add_pixels(*h, Rgb{0, 0, 0}, 65536 - c.count_a - 1);  // black is an object colour
        add_pixels(*h, a, c.count_a);
        add_pixels(*h, c.b, 1);
        ASSERT_EQ(h->pixel_total, 65536);
        Palette p = filled(Rgb{0, 0, 0});
        choose_colours(*h, p, [] {});
        const Rgb first = c.b_first ? c.b : a;
        const Rgb second = c.b_first ? a : c.b;
        EXPECT_EQ(p[96], first);
        // Each bucket is taken once; picks that find nothing repeat the last.
        for (int t = 97; t < 224; ++t) EXPECT_EQ(p[static_cast<size_t>(t)], second) << t;
    }
}

TEST(Selection, ScoreZeroNeverWins) {
    // A colour already in the palette (entries 96..223 hold (255,0,255))
    // scores only its share: 1 pixel of 2,000,000 shares 0 and is never
    // taken; 2 pixels share 1 and are.
    struct Case {
        std::int32_t count;
        Rgb expected;
    };
    const Case cases[] = {{1, {0, 0, 0}}, {2, {255, 0, 255}}};
    for (const Case& c : cases) {
        ColourHistogram* h = &fresh_histogram();
        Palette p = split_palette(Rgb{0, 0, 0}, Rgb{255, 0, 255});
        add_pixels(*h, Rgb{0, 0, 0}, 2000000 - c.count);
        add_pixels(*h, Rgb{255, 0, 255}, c.count);
        choose_colours(*h, p, [] {});
        for (int t = 96; t < 224; ++t) EXPECT_EQ(p[static_cast<size_t>(t)], c.expected) << t;
    }
}

TEST(Selection, ObjectColourBucketsAreOutOfTheRunningButNotEntry255s) {
    Palette p = split_palette(Rgb{0, 0, 0}, Rgb{255, 0, 255});
    p[95] = Rgb{7, 11, 9};
    p[224] = Rgb{0, 255, 255};
    p[254] = Rgb{64, 64, 0};

    ColourHistogram* h = &fresh_histogram();
    // Frequent colours sharing a bucket with an object colour...
    add_pixels(*h, Rgb{1, 2, 3}, 1000000);      // with entry 0
    add_pixels(*h, Rgb{6, 12, 10}, 1000000);    // with entry 95
    add_pixels(*h, Rgb{3, 250, 251}, 1000000);  // with entry 224
    add_pixels(*h, Rgb{70, 71, 7}, 1000000);    // with entry 254
    // ... and a single pixel sharing a bucket only with entry 255 (and the
    // terrain entries, which hold the same colour).
    const Rgb rare{250, 5, 249};
    add_pixels(*h, rare, 1);

    int picks = 0;
    choose_colours(*h, p, [&] { ++picks; });
    // The one live bucket fills every terrain entry.
    for (int t = 96; t < 224; ++t) EXPECT_EQ(p[static_cast<size_t>(t)], rare) << t;
    EXPECT_EQ(p[255], (Rgb{255, 0, 255}));
    EXPECT_EQ(p[95], (Rgb{7, 11, 9}));
    EXPECT_EQ(p[224], (Rgb{0, 255, 255}));
    EXPECT_EQ(picks, kTerrainCount);
}

TEST(Selection, NoLiveBucketMakesTheTerrainEntriesBlackAndPrints128Dots) {
    Palette p = filled(Rgb{255, 0, 255});
    const Palette before = p;
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        ColourHistogram* h = &fresh_histogram();
        if (!empty) add_pixels(*h, p[10], 5000);  // only an object colour's bucket
        Palette q = before;
        int picks = 0;
        choose_colours(*h, q, [&] { ++picks; });
        for (int e = 0; e < 256; ++e) {
            const Rgb expected = (e >= 96 && e < 224) ? Rgb{0, 0, 0} : before[static_cast<size_t>(e)];
            EXPECT_EQ(q[static_cast<size_t>(e)], expected) << e;
        }
        EXPECT_EQ(picks, kTerrainCount);
    }
}

TEST(Selection, DistancesAreMeasuredAgainstThePaletteAsItStands) {
    // Objects black, terrain entries still (255,0,255) from the objects
    // palette. Q = (0,0,40) is 2*40*40 = 3200 from black; P = (240,8,240) is
    // 3*225 + 4*64 + 2*225 = 1381 from the waiting (255,0,255) entries, so
    // Q goes first although P is far from every object colour.
    Palette p = split_palette(Rgb{0, 0, 0}, Rgb{255, 0, 255});
    const Rgb q{0, 0, 40}, pp{240, 8, 240};
    ColourHistogram* h = &fresh_histogram();
    add_pixels(*h, Rgb{0, 0, 0}, 980);
    add_pixels(*h, pp, 10);
    add_pixels(*h, q, 10);
    choose_colours(*h, p, [] {});
    EXPECT_EQ(p[96], q);
    EXPECT_EQ(p[97], pp);
}

TEST(Selection, PicksThatFindNothingTakeBucket0OutOfTheRunning) {
    // Objects white, terrain entries (255,0,255) except entry 100, which
    // holds the only live colour: one pixel of 2,000,000 (share 0) at
    // distance 0 until entry 100 itself is replaced. Picks 96..100 find
    // nothing and leave black; each such pick empties bucket 0 as if it
    // had been chosen. A colour outside bucket 0 survives and is taken at
    // pick 101, where the black entries 96..100 are nearest.
    struct Case {
        Rgb colour;
        Rgb from_101;
    };
    const Case cases[] = {{{2, 2, 2}, {0, 0, 0}}, {{10, 10, 10}, {10, 10, 10}}};
    for (const Case& c : cases) {
        Palette p = split_palette(Rgb{255, 255, 255}, Rgb{255, 0, 255});
        p[100] = c.colour;
        ColourHistogram* h = &fresh_histogram();
        add_pixels(*h, Rgb{255, 255, 255}, 1999999);
        add_pixels(*h, c.colour, 1);
        choose_colours(*h, p, [] {});
        for (int t = 96; t < 224; ++t)
            EXPECT_EQ(p[static_cast<size_t>(t)], (t < 101 ? Rgb{0, 0, 0} : c.from_101)) << t;
        EXPECT_EQ(h->buckets[bucket_index(c.colour)].count, 0);
    }
}

struct LiveBucket {
    int index;
    std::int64_t count;
    Rgb colour;
};

TEST(Selection, MatchesAPlainGreedyChoiceOnRandomHistograms) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto byte = [&] { return static_cast<std::uint8_t>(rng() % 256); };
        auto random_colour = [&] { return Rgb{byte(), byte(), byte()}; };

        // Object colours from a small pool, so some repeat.
        std::vector<Rgb> pool;
        for (int i = 0; i < 10; ++i) pool.push_back(random_colour());
        Palette palette;
        for (int e = 0; e < 256; ++e) palette[static_cast<size_t>(e)] = pool[rng() % pool.size()];
        if (seed % 2 == 0)
            for (int t = 96; t < 224; ++t) palette[static_cast<size_t>(t)] = Rgb{255, 0, 255};

        // Live buckets: random colours, neighbours of object colours (same
        // bucket), and counts large enough to overflow 32-bit products.
        std::map<int, LiveBucket> live;
        const int n = 20 + static_cast<int>(rng() % 25);
        for (int i = 0; i < n; ++i) {
            Rgb c = random_colour();
            if (i % 5 == 0) {
                c = pool[rng() % pool.size()];
                c.red = static_cast<std::uint8_t>((c.red & ~7) | (rng() % 8));
            }
            const std::int64_t count = (i % 3 == 0) ? 1 + rng() % 5 : 1 + rng() % 20000000;
            live[bucket_index(c)] = LiveBucket{bucket_index(c), count, c};
        }
        const ZeroedHistogram expected_histogram;
        ColourHistogram* h = &fresh_histogram();
        for (const auto& [index, b] : live) {
            add_pixels(*h, b.colour, static_cast<std::int32_t>(b.count));
            add_pixels(*expected_histogram, b.colour, static_cast<std::int32_t>(b.count));
        }
        Palette expected = palette;
        reference::choose_colours(*expected_histogram, expected, [] {});
        Palette actual = palette;
        int picks = 0;
        choose_colours(*h, actual, [&] { ++picks; });
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(picks, kTerrainCount);
    }
}

}  // namespace
}  // namespace quorl
