// The terrain palette from the textures: the colour histogram, the greedy
// choice of 128 colours and the order the game gets them in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reference/reference.hpp"
#include "console/console.hpp"
#include "palette/palette_generation.hpp"
#include "support/test_support.hpp"

namespace quorl {
namespace {

using reference::colour_distance_to_palette;
using testing::fresh_histogram;

// --- helpers -------------------------------------------------------------

// An image as the readers hand it over: blue, green, red bytes per pixel.
SourceImage image_of(int width, int height, const std::vector<Rgb>& pixels) {
    SourceImage image;
    image.width = width;
    image.height = height;
    for (const Rgb& c : pixels) {
        image.pixels.push_back(c.blue);
        image.pixels.push_back(c.green);
        image.pixels.push_back(c.red);
    }
    return image;
}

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

std::string dots_line() { return std::string(128, '.') + "\n"; }

// --- histogram -----------------------------------------------------------

TEST(Histogram, BucketAndFineIndexSplitEachChannelIntoHighAndLowBits) {
    struct Case {
        Rgb colour;
        int bucket;
        int fine;
    };
    const Case cases[] = {
        {{8, 0, 0}, 1024, 0},
        {{15, 7, 7}, 1024, 511},
        {{7, 0, 0}, 0, 7 * 64},
        {{0, 7, 0}, 0, 7 * 8},
        {{0, 0, 7}, 0, 7},
        {{0, 8, 0}, 32, 0},
        {{0, 0, 8}, 1, 0},
        {{255, 255, 255}, 32767, 511},
        {{200, 20, 10}, 25 * 1024 + 2 * 32 + 1, 0 * 64 + 4 * 8 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.colour.red} << "," << int{c.colour.green} << ","
                                          << int{c.colour.blue});
        EXPECT_EQ(bucket_index(c.colour), c.bucket);
        EXPECT_EQ(fine_index(c.colour), c.fine);
    }
}

TEST(Histogram, PixelsAreReadAsBlueGreenRed) {
    ColourHistogram* h = &fresh_histogram();
    SourceImage image;
    image.width = 1;
    image.height = 1;
    image.pixels = {10, 20, 200};  // blue 10, green 20, red 200
    accumulate_histogram(*h, image);
    const Rgb colour{200, 20, 10};
    EXPECT_EQ(h->buckets[bucket_index(colour)].count, 1);
    EXPECT_EQ(h->buckets[bucket_index(colour)].representative, colour);
    EXPECT_EQ(h->buckets[bucket_index(Rgb{10, 20, 200})].count, 0);
}

TEST(Histogram, SolidImagesCountEveryPixelAndAddUp) {
    ColourHistogram* h = &fresh_histogram();
    const Rgb c{77, 140, 3};
    HistogramBucket& b = h->buckets[bucket_index(c)];

    accumulate_histogram(*h, image_of(3, 2, std::vector<Rgb>(6, c)));
    EXPECT_EQ(b.count, 6);
    EXPECT_EQ(h->fine_counts[bucket_index(c)][fine_index(c)], 6);
    EXPECT_EQ(h->pixel_total, 6);
    EXPECT_EQ(b.representative, c);
    EXPECT_EQ(b.peak, 6);

    accumulate_histogram(*h, image_of(2, 2, std::vector<Rgb>(4, c)));
    EXPECT_EQ(b.count, 10);
    EXPECT_EQ(h->fine_counts[bucket_index(c)][fine_index(c)], 10);
    EXPECT_EQ(h->pixel_total, 10);
    EXPECT_EQ(b.peak, 10);
    std::int64_t fine_sum = 0;
    for (const std::int32_t f : h->fine_counts[bucket_index(c)]) fine_sum += f;
    EXPECT_EQ(fine_sum, 10);
}

TEST(Histogram, RepresentativeIsTheFirstColourToReachTheHighestCount) {
    // Both colours share bucket 1024.
    const Rgb a{8, 0, 0}, b{15, 7, 7};
    struct Case {
        std::vector<Rgb> pixels;
        Rgb representative;
        std::int32_t peak;
    };
    const Case cases[] = {
        {{a, b, b, a}, b, 2},     // b reaches 2 first; a's equal count does not displace it
        {{a, b, a, b}, a, 2},
        {{b, a}, b, 1},
        {{a, a, b, b, b}, b, 3},
    };
    for (const Case& c : cases) {
        ColourHistogram* h = &fresh_histogram();
        accumulate_histogram(*h, image_of(static_cast<int>(c.pixels.size()), 1, c.pixels));
        const HistogramBucket& bucket = h->buckets[1024];
        EXPECT_EQ(bucket.representative, c.representative);
        EXPECT_EQ(bucket.peak, c.peak);
        EXPECT_EQ(bucket.count, static_cast<std::int32_t>(c.pixels.size()));
        EXPECT_EQ(h->fine_counts[1024][0] + h->fine_counts[1024][511], bucket.count);
    }
}

TEST(Histogram, EmptyImageChangesNothing) {
    ColourHistogram* h = &fresh_histogram();
    accumulate_histogram(*h, image_of(2, 1, {{1, 2, 3}, {200, 100, 50}}));
    std::vector<std::uint8_t> before(sizeof(ColourHistogram));
    std::memcpy(before.data(), h, sizeof(ColourHistogram));

    accumulate_histogram(*h, image_of(0, 0, {}));
    accumulate_histogram(*h, image_of(0, 7, {}));
    EXPECT_EQ(std::memcmp(before.data(), h, sizeof(ColourHistogram)), 0);
}

// --- selection -----------------------------------------------------------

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
        CaptureConsole console;
        choose_colours(*h, p, console);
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
        CaptureConsole console;
        choose_colours(*h, p, console);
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

    CaptureConsole console;
    choose_colours(*h, p, console);
    // The one live bucket fills every terrain entry.
    for (int t = 96; t < 224; ++t) EXPECT_EQ(p[static_cast<size_t>(t)], rare) << t;
    EXPECT_EQ(p[255], (Rgb{255, 0, 255}));
    EXPECT_EQ(p[95], (Rgb{7, 11, 9}));
    EXPECT_EQ(p[224], (Rgb{0, 255, 255}));
    EXPECT_EQ(console.text(), dots_line());
}

TEST(Selection, NoLiveBucketMakesTheTerrainEntriesBlackAndPrints128Dots) {
    Palette p = filled(Rgb{255, 0, 255});
    const Palette before = p;
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        ColourHistogram* h = &fresh_histogram();
        if (!empty) add_pixels(*h, p[10], 5000);  // only an object colour's bucket
        Palette q = before;
        CaptureConsole console;
        choose_colours(*h, q, console);
        for (int e = 0; e < 256; ++e) {
            const Rgb expected = (e >= 96 && e < 224) ? Rgb{0, 0, 0} : before[static_cast<size_t>(e)];
            EXPECT_EQ(q[static_cast<size_t>(e)], expected) << e;
        }
        EXPECT_EQ(console.text(), dots_line());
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
    CaptureConsole console;
    choose_colours(*h, p, console);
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
        CaptureConsole console;
        choose_colours(*h, p, console);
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
        const auto expected_histogram = make_histogram();
        ColourHistogram* h = &fresh_histogram();
        for (const auto& [index, b] : live) {
            add_pixels(*h, b.colour, static_cast<std::int32_t>(b.count));
            add_pixels(*expected_histogram, b.colour, static_cast<std::int32_t>(b.count));
        }
        Palette expected = palette;
        CaptureConsole reference_console;
        reference::choose_colours(*expected_histogram, expected, reference_console);
        Palette actual = palette;
        CaptureConsole console;
        choose_colours(*h, actual, console);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(console.text(), dots_line());
    }
}

// --- ordering ------------------------------------------------------------

std::int32_t compare(Rgb a, Rgb b) {
    const std::uint8_t x[3] = {a.red, a.green, a.blue};
    const std::uint8_t y[3] = {b.red, b.green, b.blue};
    return compare_colours(x, y);
}

TEST(Ordering, CompareColoursAppliesItsRulesInTurn) {
    struct Case {
        Rgb a, b;
        std::int32_t expected;
    };
    const Case cases[] = {
        // Red-dominant before the rest (either way round).
        {{200, 10, 10}, {10, 200, 10}, -1},
        {{10, 200, 10}, {200, 10, 10}, 1},
        {{200, 100, 10}, {10, 10, 11}, -1},
        // Red equal to green is neither red-dominant nor below: the red rules
        // pass it by and the product decides: 200*10*10 - 100*100*50.
        {{200, 10, 10}, {100, 100, 50}, -480000},
        {{100, 100, 50}, {200, 10, 10}, 480000},
        // Both red-dominant: green above blue before blue above green.
        {{200, 100, 10}, {200, 10, 100}, -1},
        {{10, 200, 100}, {10, 100, 200}, -1},
        {{10, 100, 200}, {10, 200, 100}, 1},
        // Green equal to blue: the product, 10*50*50 - 10*20*40.
        {{10, 50, 50}, {10, 20, 40}, 17000},
        {{10, 10, 10}, {20, 20, 20}, 1000 - 8000},
        {{20, 20, 20}, {10, 10, 10}, 7000},
        {{123, 45, 67}, {123, 45, 67}, 0},
        {{255, 255, 255}, {0, 0, 0}, 255 * 255 * 255},
        // A cycle: each before the next.
        {{50, 50, 50}, {200, 255, 50}, 125000 - 2550000},
        {{200, 255, 50}, {0, 200, 255}, -1},
        {{0, 200, 255}, {50, 50, 50}, -125000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare(c.a, c.b), c.expected)
            << int{c.a.red} << "," << int{c.a.green} << "," << int{c.a.blue} << " vs " << int{c.b.red}
            << "," << int{c.b.green} << "," << int{c.b.blue};
    }
}

using Record = std::array<std::uint8_t, 3>;

std::vector<Record> random_colours(std::mt19937& rng, int count) {
    const std::vector<Record> specials = {
        {50, 50, 50}, {200, 255, 50}, {0, 200, 255}, {100, 100, 50}, {200, 10, 10}, {10, 50, 50}, {0, 0, 0}};
    std::vector<Record> v;
    for (int i = 0; i < count; ++i) {
        const unsigned kind = rng() % 4;
        if (kind == 0) {
            v.push_back(specials[rng() % specials.size()]);
        } else if (kind == 1 && !v.empty()) {
            v.push_back(v[rng() % v.size()]);  // a duplicate
        } else {
            v.push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                         static_cast<std::uint8_t>(rng())});
        }
    }
    return v;
}

std::int32_t compare_first_byte(const std::uint8_t* a, const std::uint8_t* b) { return a[0] - b[0]; }

// Records of a key and a letter, sorted by key: where keys tie, the
// letters show the exact moves of the sort, worked out by hand.
std::string sorted_letters(const std::string& keys_and_letters) {
    std::vector<std::uint8_t> records;  // "5a" -> {5, 'a'}
    for (size_t i = 0; i + 1 < keys_and_letters.size(); i += 3) {
        records.push_back(static_cast<std::uint8_t>(keys_and_letters[i] - '0'));
        records.push_back(static_cast<std::uint8_t>(keys_and_letters[i + 1]));
    }
    const int count = static_cast<int>(records.size() / 2);
    sort_records(records.data(), count, 2, compare_first_byte);
    std::string letters;
    for (int i = 0; i < count; ++i) letters += static_cast<char>(records[2 * static_cast<size_t>(i) + 1]);
    return letters;
}

TEST(Ordering, SortRecordsMakesExactlyTheOldMoves) {
    // Eight or fewer: the largest is selected into the last place, the
    // first of equal largest winning. 1a 2b 1c 2d -> 1a 2d 1c 2b ->
    // 1a 1c 2d 2b -> 1c 1a 2d 2b.
    EXPECT_EQ(sorted_letters("1a 2b 1c 2d"), "cadb");
    // Nine: the middle record (3e) is the pivot, swapped to the front:
    // 3e 1b 9c 5d 5a 7f 5g 2h 8i. The scans stop at 9c and 2h (swapped),
    // then at 5d and 2h, which goes back to the front:
    // 2h 1b | 3e | 5d 5a 7f 5g 9c 8i. Both sides are then short enough for
    // the selection: 1b 2h and 5a 5g 5d 7f 8i 9c.
    EXPECT_EQ(sorted_letters("5a 1b 9c 5d 3e 7f 5g 2h 8i"), "bheagdfic");
}


TEST(Ordering, SortRecordsMovesWholeRecordsIntoOrderForAConsistentComparison) {
    // Five-byte records: a key, then the record's own number.
    std::mt19937 rng(7);
    for (int count = 0; count <= 60; ++count) {
        std::vector<std::uint8_t> bytes;
        std::vector<std::array<std::uint8_t, 5>> records;
        for (int i = 0; i < count; ++i) {
            const std::array<std::uint8_t, 5> r = {static_cast<std::uint8_t>(rng() % 12), static_cast<std::uint8_t>(i),
                                                   static_cast<std::uint8_t>(i * 3), 0xA5, static_cast<std::uint8_t>(255 - i)};
            records.push_back(r);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        sort_records(bytes.data(), count, 5, compare_first_byte);
        std::vector<std::array<std::uint8_t, 5>> sorted;
        for (int i = 0; i < count; ++i) {
            std::array<std::uint8_t, 5> r;
            std::copy_n(bytes.begin() + 5 * i, 5, r.begin());
            sorted.push_back(r);
        }
        for (int i = 1; i < count; ++i)
            EXPECT_LE(sorted[static_cast<size_t>(i - 1)][0], sorted[static_cast<size_t>(i)][0]) << count;
        std::sort(sorted.begin(), sorted.end());
        std::sort(records.begin(), records.end());
        EXPECT_EQ(sorted, records) << count;
    }
}

int g_comparisons = 0;
std::int32_t counting_comparison(const std::uint8_t* a, const std::uint8_t* b) {
    ++g_comparisons;
    return b[0] - a[0];
}

TEST(Ordering, SortRecordsLeavesTooFewRecordsOrZeroWidthAlone) {
    struct Case {
        int count, width;
    };
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{-4, 3}, Case{6, 0}}) {
        std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
        const auto before = bytes;
        g_comparisons = 0;
        sort_records(bytes.data(), c.count, c.width, counting_comparison);
        EXPECT_EQ(g_comparisons, 0) << c.count << " x " << c.width;
        EXPECT_EQ(bytes, before) << c.count << " x " << c.width;
    }
}

TEST(Ordering, SortPaletteOrdersOnlyTheTerrainEntries) {
    for (unsigned seed = 11; seed <= 14; ++seed) {
        std::mt19937 rng(seed);
        const std::vector<Record> colours = random_colours(rng, 256);
        Palette palette;
        for (int e = 0; e < 256; ++e) {
            const Record& r = colours[static_cast<size_t>(e)];
            palette[static_cast<size_t>(e)] = Rgb{r[0], r[1], r[2]};
        }
        const Palette before = palette;
        // sort_palette is sort_records over the terrain entries.
        std::vector<std::uint8_t> bytes;
        for (int e = 96; e < 224; ++e) bytes.insert(bytes.end(), colours[static_cast<size_t>(e)].begin(), colours[static_cast<size_t>(e)].end());
        sort_records(bytes.data(), 128, 3, compare_colours);
        std::vector<Record> terrain;
        for (size_t i = 0; i < bytes.size(); i += 3) terrain.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});

        sort_palette(palette);
        for (int e = 0; e < 256; ++e) {
            const Rgb expected = (e >= 96 && e < 224)
                                     ? Rgb{terrain[static_cast<size_t>(e - 96)][0], terrain[static_cast<size_t>(e - 96)][1],
                                           terrain[static_cast<size_t>(e - 96)][2]}
                                     : before[static_cast<size_t>(e)];
            EXPECT_EQ(palette[static_cast<size_t>(e)], expected) << "seed " << seed << " entry " << e;
        }
    }
}

}  // namespace
}  // namespace quorl
