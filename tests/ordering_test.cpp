// The order the game gets the terrain colours in: the colour comparison
// with its cycles and the record sort that makes exactly the old moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "palette/palette_generation.hpp"
#include "support/test_support.hpp"

namespace quorl {
namespace {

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
