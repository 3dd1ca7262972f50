#include "palette_tool/optimiser.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "formats/game_layout.hpp"
#include "colour/colour_difference.hpp"
#include "rules/colour_rules.hpp"

namespace quorl::palette_tool {

using colour::delta_e;
using colour::lab_of;
using colour::LabPoint;
using colour::point_of;
using colour::rgb_of;
namespace {

// Colours are kept by cells of 8 × 8 × 8 values (the five high bits of
// each channel), and the cells by regions of 4 × 4 × 4 cells, so that a
// proposed entry looks only at the regions and cells where it could take
// colours over.
constexpr int kCells = 32768;
constexpr int kRegions = 512;
// Above this many distinct colours the search works on merged ones.
constexpr size_t kMergeAbove = 65536;
int cell_of(Rgb c) { return (c.red >> 3) * 1024 + (c.green >> 3) * 32 + (c.blue >> 3); }
int region_of_cell(int cell) { return ((cell >> 12) & 7) * 64 + ((cell >> 7) & 7) * 8 + ((cell >> 2) & 7); }

// The least weighted distance from a colour to any colour of a box of
// side values starting at lo.
std::int32_t distance_to_box(Rgb x, const int lo[3], int side) {
    const int v[3] = {x.red, x.green, x.blue};
    int d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = v[k] < lo[k] ? lo[k] - v[k] : v[k] > lo[k] + side - 1 ? v[k] - lo[k] - side + 1 : 0;
    return weighted_distance(d[0], d[1], d[2]);
}
std::int32_t distance_to_cell(Rgb x, int cell) {
    const int lo[3] = {(cell >> 10) << 3, ((cell >> 5) & 31) << 3, (cell & 31) << 3};
    return distance_to_box(x, lo, 8);
}
std::int32_t distance_to_region(Rgb x, int region) {
    const int lo[3] = {(region >> 6) << 5, ((region >> 3) & 7) << 5, (region & 7) << 5};
    return distance_to_box(x, lo, 32);
}

constexpr std::int32_t kFar = 0x7FFFFFFF;

// The tool's entry for a colour, with its distance, and the entry the
// colour would get without it, with its distance.
struct Nearest {
    std::uint8_t entry;
    std::int32_t distance;
    std::uint8_t second_entry;
    std::int32_t second;
};
Nearest nearest_two(const Palette& palette, Rgb x) {
    Nearest n{0, kFar, 0, kFar};
    for (int e = 0; e < kMatchableEntries; ++e) {
        const std::int32_t d = tool_distance(palette[static_cast<size_t>(e)], x);
        if (d < n.distance) {
            n.second = n.distance;
            n.second_entry = n.entry;
            n.distance = d;
            n.entry = static_cast<std::uint8_t>(e);
        } else if (d < n.second) {
            n.second = d;
            n.second_entry = static_cast<std::uint8_t>(e);
        }
    }
    return n;
}

// Whether (distance, entry) comes before (other distance, other entry) in
// the tool's order: nearer, or as near and lower.
bool before(std::int32_t distance, std::uint8_t entry, std::int32_t other_distance, std::uint8_t other_entry) {
    return distance < other_distance || (distance == other_distance && entry < other_entry);
}

struct Change {
    std::uint32_t colour;
    std::uint8_t entry;
    std::uint8_t second_entry;
    std::int32_t distance;
    std::int32_t second;
    double difference;
};

using EntrySet = std::array<std::uint64_t, 4>;
bool holds(const EntrySet& set, std::uint8_t entry) { return (set[entry >> 6] >> (entry & 63)) & 1; }

// Each colour keeps its entry under the tool's rule, that distance, and a
// bound (distance, entry) that every other entry comes at or after in the
// tool's order: the entry it would get without its own, when that entry is
// still where it was, or a lower bound once it has moved away. A colour
// whose entry moves stays with it while the new distance comes before the
// bound; one that leaves goes to the bound's entry when that is still at
// the bound's distance, and only the others are matched afresh.
class Search {
public:
    Search(const std::vector<CountedColour>& colours, const Palette& palette) : palette_(palette) {
        // By cell, and within a cell in the given order.
        cell_start_.assign(kCells + 1, 0);
        for (const CountedColour& c : colours) ++cell_start_[static_cast<size_t>(cell_of(c.colour)) + 1];
        for (int c = 0; c < kCells; ++c) cell_start_[c + 1] += cell_start_[c];
        std::vector<std::uint32_t> next(cell_start_.begin(), cell_start_.end() - 1);
        const size_t n = colours.size();
        colour_.resize(n);
        weight_.resize(n);
        lab_.resize(n);
        for (const CountedColour& c : colours) {
            const std::uint32_t at = next[static_cast<size_t>(cell_of(c.colour))]++;
            colour_[at] = c.colour;
            weight_[at] = c.count;
        }
        // The non-empty cells of each region, in order.
        region_start_.assign(kRegions + 1, 0);
        for (int c = 0; c < kCells; ++c)
            if (cell_start_[c] != cell_start_[c + 1]) ++region_start_[static_cast<size_t>(region_of_cell(c)) + 1];
        for (int b = 0; b < kRegions; ++b) region_start_[b + 1] += region_start_[b];
        region_cells_.resize(region_start_[kRegions]);
        std::vector<std::uint32_t> at(region_start_.begin(), region_start_.end() - 1);
        for (int c = 0; c < kCells; ++c)
            if (cell_start_[c] != cell_start_[c + 1])
                region_cells_[at[static_cast<size_t>(region_of_cell(c))]++] = static_cast<std::uint16_t>(c);

        for (size_t i = 0; i < n; ++i) lab_[i] = point_of(lab_of(colour_[i]));
        for (size_t e = 0; e < entry_lab_.size(); ++e) entry_lab_[e] = point_of(lab_of(palette_[e]));
        entry_.resize(n);
        distance_.resize(n);
        second_.resize(n);
        second_entry_.resize(n);
        difference_.resize(n);
        for (std::uint64_t w : weight_) pixels_ += w;
        assign_all();
    }

    const Palette& palette() const { return palette_; }
    double total() const { return total_; }
    double mean() const { return pixels_ == 0 ? 0 : total_ / static_cast<double>(pixels_); }
    size_t size() const { return colour_.size(); }

    // Every colour matched afresh, the total summed in colour order.
    void assign_all() {
        for (size_t i = 0; i < colour_.size(); ++i) {
            const Nearest m = nearest_two(palette_, colour_[i]);
            entry_[i] = m.entry;
            distance_[i] = m.distance;
            second_[i] = m.second;
            second_entry_[i] = m.second_entry;
            difference_[i] = delta_e(lab_[i], entry_lab_[m.entry]);
        }
        cell_second_max_.assign(kCells, -1);
        cell_members_.assign(kCells, EntrySet{});
        for (int c = 0; c < kCells; ++c) refresh_cell(c);
        region_second_max_.assign(kRegions, -1);
        region_members_.assign(kRegions, EntrySet{});
        for (int b = 0; b < kRegions; ++b) refresh_region(b);
        total_ = 0;
        for (size_t i = 0; i < colour_.size(); ++i) total_ += weight_[i] * difference_[i];
    }

    // The change of the total if entry k became x; the colours that would
    // change (their entry, distances or difference) in changes.
    double evaluate(int k, Rgb x, std::vector<Change>& changes) const {
        changes.clear();
        const LabPoint lab_x = point_of(lab_of(x));
        double delta = 0;
        const std::uint8_t entry = static_cast<std::uint8_t>(k);
        Palette moved = palette_;
        moved[static_cast<size_t>(k)] = x;
        for (int b = 0; b < kRegions; ++b) {
            if (region_start_[b] == region_start_[b + 1]) continue;
            if (distance_to_region(x, b) > region_second_max_[static_cast<size_t>(b)] &&
                !holds(region_members_[static_cast<size_t>(b)], entry))
                continue;
            for (std::uint32_t n = region_start_[b]; n < region_start_[b + 1]; ++n) {
                const int c = region_cells_[n];
                const std::int32_t to_cell = distance_to_cell(x, c);
                const bool reachable = to_cell <= cell_second_max_[static_cast<size_t>(c)];
                if (!reachable && !holds(cell_members_[static_cast<size_t>(c)], entry)) continue;
                for (std::uint32_t i = cell_start_[c]; i < cell_start_[c + 1]; ++i) {
                    const std::int32_t dx = tool_distance(x, colour_[i]);
                    if (entry_[i] == entry) {
                        const std::uint8_t next = second_entry_[i];
                        if (before(dx, entry, second_[i], next)) {
                            // Still before every other entry: it stays.
                            const double d = delta_e(lab_[i], lab_x);
                            changes.push_back({i, entry, next, dx, second_[i], d});
                            delta += weight_[i] * (d - difference_[i]);
                        } else if (next != entry && tool_distance(palette_[next], colour_[i]) == second_[i]) {
                            // The bound's entry is where it was: the colour
                            // goes there, and the bound still holds.
                            const double d = delta_e(lab_[i], entry_lab_[next]);
                            changes.push_back({i, next, next, second_[i], second_[i], d});
                            delta += weight_[i] * (d - difference_[i]);
                        } else {
                            // It goes wherever the rule sends it now.
                            const Nearest m = nearest_two(moved, colour_[i]);
                            const double d = delta_e(lab_[i], m.entry == entry ? lab_x : entry_lab_[m.entry]);
                            changes.push_back({i, m.entry, m.second_entry, m.distance, m.second, d});
                            delta += weight_[i] * (d - difference_[i]);
                        }
                    } else if (before(dx, entry, distance_[i], entry_[i])) {
                        const double d = delta_e(lab_[i], lab_x);
                        changes.push_back({i, entry, entry_[i], dx, distance_[i], d});
                        delta += weight_[i] * (d - difference_[i]);
                    } else if (before(dx, entry, second_[i], second_entry_[i])) {
                        changes.push_back({i, entry_[i], entry, distance_[i], dx, difference_[i]});
                    }
                }
            }
        }
        return delta;
    }

    void commit(int k, Rgb x, const std::vector<Change>& changes, double delta) {
        palette_[static_cast<size_t>(k)] = x;
        entry_lab_[static_cast<size_t>(k)] = point_of(lab_of(x));
        for (const Change& c : changes) {
            entry_[c.colour] = c.entry;
            distance_[c.colour] = c.distance;
            second_[c.colour] = c.second;
            second_entry_[c.colour] = c.second_entry;
            difference_[c.colour] = c.difference;
        }
        int last_cell = -1, last_region = -1;
        for (const Change& c : changes) {
            const int cell = cell_of(colour_[c.colour]);
            if (cell == last_cell) continue;
            refresh_cell(cell);
            last_cell = cell;
            if (region_of_cell(cell) != last_region && last_region >= 0) refresh_region(last_region);
            last_region = region_of_cell(cell);
        }
        if (last_region >= 0) refresh_region(last_region);
        total_ += delta;
    }

    // Tries x for entry k; keeps it when the total falls.
    bool attempt(int k, Rgb x) {
        if (palette_[static_cast<size_t>(k)] == x) return false;
        const double delta = evaluate(k, x, scratch_);
        if (!(delta < -1e-9 * (1.0 + total_))) return false;
        commit(k, x, scratch_, delta);
        return true;
    }

    // Per entry: pixels served, and the weighted sums of the Lab values of
    // its colours (plain and reweighted towards the ΔE median).
    struct Gather {
        double pixels = 0, error = 0;
        double w = 0, l = 0, a = 0, b = 0;        // weights: count
        double rw = 0, rl = 0, ra = 0, rb = 0;    // weights: count / ΔE
    };
    std::array<Gather, 256> gather() const {
        std::array<Gather, 256> g{};
        for (size_t i = 0; i < colour_.size(); ++i) {
            Gather& s = g[entry_[i]];
            const double w = weight_[i];
            const LabPoint& c = lab_[i];
            s.pixels += w;
            s.error += w * difference_[i];
            s.w += w, s.l += w * c.lightness, s.a += w * c.a, s.b += w * c.b;
            const double r = w / (difference_[i] > 0.5 ? difference_[i] : 0.5);
            s.rw += r, s.rl += r * c.lightness, s.ra += r * c.a, s.rb += r * c.b;
        }
        return g;
    }

    Rgb colour(std::uint32_t i) const { return colour_[i]; }
    const LabPoint& lab(std::uint32_t i) const { return lab_[i]; }
    std::uint8_t entry(std::uint32_t i) const { return entry_[i]; }
    double difference(std::uint32_t i) const { return difference_[i]; }
    std::uint32_t weight(std::uint32_t i) const { return weight_[i]; }

private:
    void refresh_cell(int c) {
        std::int32_t most_second = -1;
        EntrySet members{};
        for (std::uint32_t i = cell_start_[c]; i < cell_start_[c + 1]; ++i) {
            most_second = std::max(most_second, second_[i]);
            members[entry_[i] >> 6] |= std::uint64_t{1} << (entry_[i] & 63);
        }
        cell_second_max_[static_cast<size_t>(c)] = most_second;
        cell_members_[static_cast<size_t>(c)] = members;
    }
    void refresh_region(int b) {
        std::int32_t most = -1;
        EntrySet members{};
        for (std::uint32_t n = region_start_[b]; n < region_start_[b + 1]; ++n) {
            const size_t c = region_cells_[n];
            most = std::max(most, cell_second_max_[c]);
            for (int w = 0; w < 4; ++w) members[static_cast<size_t>(w)] |= cell_members_[c][static_cast<size_t>(w)];
        }
        region_second_max_[static_cast<size_t>(b)] = most;
        region_members_[static_cast<size_t>(b)] = members;
    }

    Palette palette_;
    std::array<LabPoint, 256> entry_lab_{};
    std::vector<std::uint32_t> cell_start_;
    std::vector<std::uint32_t> region_start_;
    std::vector<std::uint16_t> region_cells_;
    std::vector<std::int32_t> cell_second_max_, region_second_max_;
    std::vector<EntrySet> cell_members_, region_members_;
    std::vector<Rgb> colour_;
    std::vector<std::uint32_t> weight_;
    std::vector<LabPoint> lab_;
    std::vector<std::uint8_t> entry_;
    std::vector<std::int32_t> distance_, second_;
    std::vector<std::uint8_t> second_entry_;
    std::vector<double> difference_;
    std::uint64_t pixels_ = 0;
    double total_ = 0;
    std::vector<Change> scratch_;
};

std::string figure(double mean) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", mean);
    return text;
}

// One round of entry updates: each terrain entry tries the reweighted and
// the plain Lab mean of the colours it serves.
int update_round(Search& search) {
    const auto g = search.gather();
    int kept = 0;
    for (int k = kTerrainFirst; k < kTerrainEnd; ++k) {
        const auto& s = g[static_cast<size_t>(k)];
        if (s.w <= 0) continue;
        const Rgb reweighted = rgb_of({s.rl / s.rw, s.ra / s.rw, s.rb / s.rw});
        const Rgb plain = rgb_of({s.l / s.w, s.a / s.w, s.b / s.w});
        if (search.attempt(k, reweighted)) ++kept;
        else if (search.attempt(k, plain)) ++kept;
    }
    return kept;
}

// Entries that serve few pixels go where pixels lose most: the colours of
// the largest loss, no two in the same cell of 16 values a side.
int relocation_round(Search& search, int tries) {
    const auto g = search.gather();
    std::vector<int> order;
    for (int k = kTerrainFirst; k < kTerrainEnd; ++k) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return g[static_cast<size_t>(a)].error < g[static_cast<size_t>(b)].error;
    });
    std::vector<std::uint32_t> by_loss(search.size());
    for (std::uint32_t i = 0; i < by_loss.size(); ++i) by_loss[i] = i;
    const auto loss = [&](std::uint32_t i) { return search.weight(i) * search.difference(i); };
    const size_t keep = std::min<size_t>(by_loss.size(), 4096);
    std::partial_sort(by_loss.begin(), by_loss.begin() + static_cast<std::ptrdiff_t>(keep), by_loss.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return loss(a) > loss(b) || (loss(a) == loss(b) && a < b); });
    std::vector<std::uint32_t> targets;
    std::vector<bool> used_cell(4096, false);
    for (size_t n = 0; n < keep && static_cast<int>(targets.size()) < tries; ++n) {
        const Rgb c = search.colour(by_loss[n]);
        const size_t cell = (size_t{c.red} >> 4 << 8) | (size_t{c.green} >> 4 << 4) | (c.blue >> 4);
        if (used_cell[cell]) continue;
        used_cell[cell] = true;
        targets.push_back(by_loss[n]);
    }
    int kept = 0;
    size_t next_entry = 0;
    for (const std::uint32_t target : targets) {
        // The cheapest entries try the target in turn, until one keeps it.
        for (int t = 0; t < 3 && next_entry < order.size(); ++t) {
            if (search.attempt(order[next_entry++], search.colour(target))) {
                ++kept;
                break;
            }
        }
    }
    return kept;
}

// Small steps of each entry along each channel.
int nudge_round(Search& search, int step) {
    int kept = 0;
    for (int k = kTerrainFirst; k < kTerrainEnd; ++k) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int sign = -1; sign <= 1; sign += 2) {
                Rgb x = search.palette()[static_cast<size_t>(k)];
                std::uint8_t* v = channel == 0 ? &x.red : channel == 1 ? &x.green : &x.blue;
                const int moved = *v + sign * step;
                if (moved < 0 || moved > 255) continue;
                *v = static_cast<std::uint8_t>(moved);
                if (search.attempt(k, x)) {
                    ++kept;
                    break;
                }
            }
        }
    }
    return kept;
}

}  // namespace

double mean_difference(const std::vector<CountedColour>& colours, const Palette& palette) {
    return Search(colours, palette).mean();
}

Palette choose_terrain(const std::vector<CountedColour>& exact, const Palette& start, const ProgressLine& progress,
                       double* tracked_mean, int rounds) {
    const std::vector<CountedColour> colours = exact.size() > kMergeAbove ? merged_colours(exact, 2) : exact;
    Search search(colours, start);
    progress("  " + std::to_string(search.size()) + " colours; the start: mean ΔE " + figure(search.mean()));
    for (int round = 1; round <= rounds; ++round) {
        const int moved = update_round(search);
        const int relocated = relocation_round(search, 32);
        progress("  round " + std::to_string(round) + ": mean ΔE " + figure(search.mean()) + " (" +
                 std::to_string(moved + relocated) + " entries moved)");
        if (moved + relocated == 0) break;
    }
    for (int step : {4, 2, 1}) {
        nudge_round(search, step);
        progress("  steps of " + std::to_string(step) + ": mean ΔE " + figure(search.mean()));
    }
    if (tracked_mean) *tracked_mean = search.mean();
    return search.palette();
}

}  // namespace quorl::palette_tool
