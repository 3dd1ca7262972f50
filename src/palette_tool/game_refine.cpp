/*
 * Improves a palette for the game by moving terrain entries one at a time and keeping a move only
 * when a weighted colour difference falls. Refiner holds the palette, the luminance table, each
 * colour's entry and its difference at each light row, and keeps them in step with one another. A
 * proposal goes through attempt: evaluate works out its effect in scratch members, and commit
 * copies these over the kept state if the total falls far enough. The round functions propose
 * moves from averages, from the worst losses and from random steps, and refine_for_game runs them
 * on merged colours.
 */
#include "palette_tool/game_refine.hpp"
#include "palette_tool/game_refine_parts.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <future>

#include "formats/game_layout.hpp"
#include "colour/colour_difference.hpp"
#include "rules/colour_rules.hpp"
#include "tables/tables.hpp"
#include "colour/in_game.hpp"

namespace quorl::palette_tool {

using colour::delta_e;
using colour::lab_of;
using colour::lab_of_real;
using colour::LabPoint;
using colour::point_of;
using colour::rgb_of;
namespace {

constexpr int kRows = colour::kLightRows;
constexpr int kTableCells = kRows * 256;
// The ΔE of a colour at each row, then at full light.
constexpr int kSlots = kRows + 1;
constexpr int kFullSlot = kRows;

// The colours, their entries at full light, the luminance table with the
// distance of each matched cell, and every colour's ΔE at every row.
class Refiner {
public:
    // Works the whole state out from nothing, so it is far dearer than a move, which touches only
    // what it changes. The table has to be filled before the colours' slots, since each slot looks
    // up the cell of the colour's entry.
    Refiner(const std::vector<CountedColour>& colours, const Palette& palette, const std::optional<Rgb>& fog,
            double full_light_weight)
        : palette_(palette), fog_(fog), full_weight_(full_light_weight) {
        const size_t n = colours.size();
        colour_.resize(n);
        weight_.resize(n);
        full_lab_.resize(n);
        faded_lab_.resize(n * kRows);
        entry_.resize(n);
        distance_.resize(n);
        position_.resize(n);
        difference_.resize(n * kSlots);
        mark_.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            colour_[i] = colours[i].colour;
            weight_[i] = colours[i].count;
            pixels_ += weight_[i];
            full_lab_[i] = point_of(lab_of(colour_[i]));
            for (int r = 0; r < kRows; ++r) {
                const colour::FadedColour f = colour::faded(colour_[i], r, fog_);
                faded_lab_[i * kRows + static_cast<size_t>(r)] = point_of(lab_of_real(f.red, f.green, f.blue));
            }
        }
        for (int e = 0; e < 256; ++e) entry_lab_[static_cast<size_t>(e)] = point_of(lab_of(palette_[static_cast<size_t>(e)]));
        for (int r = 0; r < kRows; ++r)
            for (int j = 0; j < 256; ++j) {
                // Cells lie row by row: entry 10 at row 2 is cell 2 * 256 + 10 = 522.
                const size_t c = static_cast<size_t>(r * 256 + j);
                target_[c] = cell_target(palette_, fog_, r, j);
                if (target_[c].matched) {
                    const auto [e, d] = nearest_euclid(palette_, target_[c]);
                    table_[c] = e;
                    cell_distance_[c] = d;
                } else {
                    // A cell that is not matched has no distance; the 0 only fills the place, as
                    // evaluate looks at matched before it reads a stored distance.
                    table_[c] = target_[c].fixed;
                    cell_distance_[c] = 0;
                }
            }
        for (size_t i = 0; i < n; ++i) {
            const auto [e, d] = nearest_tool(palette_, colour_[i]);
            entry_[i] = e;
            distance_[i] = d;
            position_[i] = static_cast<std::uint32_t>(members_[e].size());
            members_[e].push_back(static_cast<std::uint32_t>(i));
            double* slots = &difference_[i * kSlots];
            for (int r = 0; r < kRows; ++r)
                slots[r] = delta_e(faded_lab_[i * kRows + static_cast<size_t>(r)],
                                   entry_lab_[table_[static_cast<size_t>(r * 256 + e)]]);
            slots[kFullSlot] = delta_e(full_lab_[i], entry_lab_[e]);
        }
        for (size_t i = 0; i < n; ++i) total_ += weight_[i] * objective_of(&difference_[i * kSlots]);
    }

    const Palette& palette() const { return palette_; }
    double mean() const { return pixels_ == 0 ? 0 : total_ / pixels_; }
    // The table as the search keeps it (32 rows).
    const std::array<std::uint8_t, kTableCells>& table() const { return table_; }

    // Tries x for entry k; keeps it when the objective falls.
    bool attempt(int k, Rgb x) {
        if (palette_[static_cast<size_t>(k)] == x) return false;
        const double delta = evaluate(k, x);
        // The fall must exceed a small share of the total, so that rounding noise does not pass
        // for a gain: at a total of 1,000,000 it must be more than about 0.001. Written as a
        // negation, the test also turns down a NaN.
        if (!(delta < -1e-9 * (1.0 + total_))) return false;
        commit(k);
        return true;
    }

    // Per entry: the weight of what it shows over the rows and at full
    // light, and the weighted sums of the Lab values it should show.
    struct Shown {
        double w = 0, l = 0, a = 0, b = 0, loss = 0;
    };
    std::array<Shown, 256> gather() const {
        std::array<Shown, 256> g{};
        // The same weights as in objective_of: a pixel gives 1 in all over the rows and
        // full_weight_ at full light. The losses of the 256 entries thus add up to the total,
        // apart from rounding.
        const double row_weight = 1.0 / kRows;
        for (size_t i = 0; i < colour_.size(); ++i) {
            const double w = weight_[i];
            for (int r = 0; r < kRows; ++r) {
                // The share goes to the entry the table shows at this row, not to the colour's own
                // entry, so one colour can count towards several entries.
                Shown& s = g[table_[static_cast<size_t>(r * 256 + entry_[i])]];
                const LabPoint& p = faded_lab_[i * kRows + static_cast<size_t>(r)];
                const double v = w * row_weight;
                s.w += v, s.l += v * p.lightness, s.a += v * p.a, s.b += v * p.b;
                s.loss += v * difference_[i * kSlots + static_cast<size_t>(r)];
            }
            Shown& s = g[entry_[i]];
            const double v = w * full_weight_;
            const LabPoint& p = full_lab_[i];
            s.w += v, s.l += v * p.lightness, s.a += v * p.a, s.b += v * p.b;
            s.loss += v * difference_[i * kSlots + kFullSlot];
        }
        return g;
    }

    // The faded colours (rounded) that lose most, each as its weighted loss.
    std::vector<std::pair<double, Rgb>> worst(size_t count) const {
        // Each pair holds a loss and colour and row packed as i * kRows + r. With 32 rows, 70
        // unpacks to colour 2 (70 / 32) and row 6 (70 % 32). Full light is not among the
        // candidates.
        std::vector<std::pair<double, std::uint32_t>> loss;
        loss.reserve(colour_.size() * kRows);
        for (size_t i = 0; i < colour_.size(); ++i)
            for (int r = 0; r < kRows; ++r)
                loss.push_back({weight_[i] * difference_[i * kSlots + static_cast<size_t>(r)],
                                static_cast<std::uint32_t>(i * kRows + static_cast<size_t>(r))});
        const size_t keep = std::min(count, loss.size());
        // Equal losses are put in order of their packed index. Without that the order of ties
        // would be left to the library, and the palette could differ between systems.
        std::partial_sort(loss.begin(), loss.begin() + static_cast<std::ptrdiff_t>(keep), loss.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
        std::vector<std::pair<double, Rgb>> out;
        for (size_t n = 0; n < keep; ++n) {
            const std::uint32_t i = loss[n].second / kRows;
            const int r = static_cast<int>(loss[n].second % kRows);
            const colour::FadedColour f = colour::faded(colour_[i], r, fog_);
            // Adding a half and cutting off rounds to the nearest for values that are not
            // negative: 12.5 gives 13. The channel must stay below 255.5 to fit the byte.
            const auto round = [](double v) { return static_cast<std::uint8_t>(v + 0.5); };
            out.push_back({loss[n].first, Rgb{round(f.red), round(f.green), round(f.blue)}});
        }
        return out;
    }

private:
    // The mean over the rows plus the weighted full light. With a weight of 2 and a difference of
    // 3 in every slot it gives 3 + 2 * 3 = 9.
    double objective_of(const double* slots) const {
        double rows = 0;
        for (int r = 0; r < kRows; ++r) rows += slots[r];
        return rows / kRows + full_weight_ * slots[kFullSlot];
    }

    // A colour whose match the trial changes. The distance can change alone, when entry k moves
    // but stays the nearest.
    struct Update {
        std::uint32_t colour;
        std::uint8_t entry;
        std::int32_t distance;
    };

    // Works out what the total would gain or lose if entry k became x. It writes only the scratch
    // members, so a move that is turned down needs no undoing; the next call simply overwrites
    // them.
    double evaluate(int k, Rgb x) {
        moved_ = palette_;
        moved_[static_cast<size_t>(k)] = x;
        moved_k_ = k;
        moved_lab_ = point_of(lab_of(x));
        // The table.
        new_table_ = table_;
        new_cell_distance_ = cell_distance_;
        // One mask per entry, with bit r set when the colours of that entry need their difference
        // at row r again. The rows must therefore fit in 32 bits.
        std::array<std::uint32_t, 256> rows_changed{};
        for (int r = 0; r < kRows; ++r) {
            for (int j = 0; j < 256; ++j) {
                const size_t c = static_cast<size_t>(r * 256 + j);
                if (j == k) {
                    // Only the column of k gets new targets; the other columns keep theirs, and at
                    // most the entry matched to them changes.
                    new_target_[static_cast<size_t>(r)] = cell_target(moved_, fog_, r, k);
                    const CellTarget& t = new_target_[static_cast<size_t>(r)];
                    if (t.matched) {
                        const auto [e, d] = nearest_euclid(moved_, t);
                        new_table_[c] = e;
                        new_cell_distance_[c] = d;
                    } else {
                        new_table_[c] = t.fixed;
                    }
                } else if (!target_[c].matched) {
                    continue;
                } else if (table_[c] == k) {
                    // This cell was matched to k, whose old distance no longer holds, so any entry
                    // may now be nearest and the full search is needed.
                    const auto [e, d] = nearest_euclid(moved_, target_[c]);
                    new_table_[c] = e;
                    new_cell_distance_[c] = d;
                } else {
                    const CellTarget& t = target_[c];
                    // The other entries stand still, so the moved one is the only new rival and
                    // one comparison is enough. Ties go to the lower entry as in the full search:
                    // at equal distance, k = 100 takes a cell from entry 120, but k = 130 does
                    // not.
                    const std::int32_t d = euclid_distance(x, t.red, t.green, t.blue);
                    if (before(d, k, cell_distance_[c], table_[c])) {
                        new_table_[c] = static_cast<std::uint8_t>(k);
                        new_cell_distance_[c] = d;
                    }
                }
                // A cell that still holds k counts as changed too, because the colour behind that
                // number has moved.
                if (new_table_[c] != table_[c] || new_table_[c] == k) rows_changed[static_cast<size_t>(j)] |= 1u << r;
            }
        }
        // The entries at full light.
        updates_.clear();
        // A new stamp makes the marks of earlier trials stale at once, without clearing mark_ for
        // each move.
        ++stamp_;
        for (size_t i = 0; i < colour_.size(); ++i) {
            if (entry_[i] == k) {
                const auto [e, d] = nearest_tool(moved_, colour_[i]);
                // The distance is recorded even when the entry stays, since later trials compare
                // against it.
                if (e != entry_[i] || d != distance_[i]) updates_.push_back({static_cast<std::uint32_t>(i), e, d});
            } else {
                const std::int32_t d = tool_distance(x, colour_[i]);
                if (before(d, k, distance_[i], entry_[i]))
                    updates_.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(k), d});
            }
        }
        // The colours whose differences change: those that change entry
        // (every row), and the others of each entry whose rows change.
        changed_.clear();
        work_.clear();
        for (const Update& u : updates_) {
            if (u.entry == entry_[u.colour]) continue;
            // The colour is still listed in members_ under its old entry; the mark keeps the loop
            // below from taking it a second time and counting its change twice.
            mark_[u.colour] = stamp_;
            changed_.push_back(u.colour);
            work_.push_back({u.entry, 0xFFFFFFFFu, true});
        }
        for (int j = 0; j < 256; ++j) {
            const std::uint32_t rows = rows_changed[static_cast<size_t>(j)];
            // The members of k are gone through even when no row changed, because their difference
            // at full light depends on the moved colour.
            if (rows == 0 && j != k) continue;
            for (const std::uint32_t i : members_[static_cast<size_t>(j)]) {
                if (mark_[i] == stamp_) continue;
                changed_.push_back(i);
                work_.push_back({static_cast<std::uint8_t>(j), rows, j == k});
            }
        }
        // Worked out in two halves, the second on a thread of its own when
        // there is much to do; each half's sum in order, then the two.
        values_.resize(changed_.size() * kSlots);
        // The split depends only on the number of colours, not on timing, so the floating-point
        // sum comes out the same on each run. The halves write separate parts of values_ and only
        // read the rest.
        const size_t half = changed_.size() / 2;
        if (changed_.size() >= 1024) {
            auto later = std::async(std::launch::async, [&] { return differences(half, changed_.size()); });
            const double first = differences(0, half);
            delta_ = first + later.get();
        } else {
            delta_ = differences(0, changed_.size());
        }
        return delta_;
    }

    // The new differences of changed colours from .. to, and the change of
    // their part of the total.
    double differences(size_t from, size_t to) {
        const int k = moved_k_;
        const auto lab = [&](int e) -> const LabPoint& {
            return e == k ? moved_lab_ : entry_lab_[static_cast<size_t>(e)];
        };
        double delta = 0;
        for (size_t n = from; n < to; ++n) {
            const size_t i = changed_[n];
            const Work& w = work_[n];
            double* slots = &values_[n * kSlots];
            // Starts from the kept values, so that the slots not worked out again stay right when
            // commit copies the whole block back.
            std::copy(&difference_[i * kSlots], &difference_[i * kSlots] + kSlots, slots);
            for (int r = 0; r < kRows; ++r)
                if ((w.rows >> r) & 1)
                    slots[r] = delta_e(faded_lab_[i * kRows + static_cast<size_t>(r)],
                                       lab(new_table_[static_cast<size_t>(r * 256 + w.entry)]));
            if (w.full) slots[kFullSlot] = delta_e(full_lab_[i], lab(w.entry));
            delta += weight_[i] * (objective_of(slots) - objective_of(&difference_[i * kSlots]));
        }
        return delta;
    }

    // Makes the last evaluated move the kept state. It must directly follow evaluate for the same
    // k, since it takes the scratch members as they are; attempt sees to that.
    void commit(int k) {
        palette_ = moved_;
        entry_lab_[static_cast<size_t>(k)] = moved_lab_;
        table_ = new_table_;
        cell_distance_ = new_cell_distance_;
        for (int r = 0; r < kRows; ++r) target_[static_cast<size_t>(r * 256 + k)] = new_target_[static_cast<size_t>(r)];
        for (const Update& u : updates_) {
            const size_t i = u.colour;
            distance_[i] = u.distance;
            if (u.entry == entry_[i]) continue;
            auto& from = members_[entry_[i]];
            const std::uint32_t at = position_[i];
            // Removes the colour in constant time by moving the last member into its place, and
            // then corrects that member's position. When the colour is itself the last, this
            // changes nothing before the pop. The order of members is not kept.
            from[at] = from.back();
            position_[from[at]] = at;
            from.pop_back();
            entry_[i] = u.entry;
            position_[i] = static_cast<std::uint32_t>(members_[u.entry].size());
            members_[u.entry].push_back(static_cast<std::uint32_t>(i));
        }
        for (size_t n = 0; n < changed_.size(); ++n)
            std::copy(&values_[n * kSlots], &values_[n * kSlots] + kSlots, &difference_[size_t{changed_[n]} * kSlots]);
        // The total is carried forward by differences, so it can drift from a fresh sum by
        // rounding.
        total_ += delta_;
    }

    Palette palette_;
    std::optional<Rgb> fog_;
    double full_weight_;
    std::vector<Rgb> colour_;
    std::vector<double> weight_;
    // Flat arrays: the faded colour i at row r is at i * kRows + r.
    std::vector<LabPoint> full_lab_, faded_lab_;
    std::vector<std::uint8_t> entry_;
    std::vector<std::int32_t> distance_;
    // Where each colour stands in the members_ list of its entry, so
    // members_[entry_[i]][position_[i]] == i holds between moves.
    std::vector<std::uint32_t> position_;
    std::array<std::vector<std::uint32_t>, 256> members_;
    // kSlots values per colour: the rows first, then full light.
    std::vector<double> difference_;
    std::array<LabPoint, 256> entry_lab_{};
    std::array<CellTarget, kTableCells> target_{};
    std::array<std::uint8_t, kTableCells> table_{};
    std::array<std::int32_t, kTableCells> cell_distance_{};
    double pixels_ = 0, total_ = 0;
    // A move being weighed.
    Palette moved_{};
    int moved_k_ = 0;
    LabPoint moved_lab_{};
    std::array<CellTarget, kRows> new_target_{};
    std::array<std::uint8_t, kTableCells> new_table_{};
    std::array<std::int32_t, kTableCells> new_cell_distance_{};
    std::vector<Update> updates_;
    std::vector<std::uint32_t> mark_;
    std::uint32_t stamp_ = 0;
    // Runs parallel to changed_: item n tells what to work out again for colour changed_[n].
    struct Work {
        std::uint8_t entry;   // its entry after the move
        std::uint32_t rows;   // the rows to work out again
        bool full;            // and full light
    };
    std::vector<std::uint32_t> changed_;
    std::vector<Work> work_;
    std::vector<double> values_;
    double delta_ = 0;
};

std::string figure(double mean) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", mean);
    return text;
}

// The terrain entries, those that show least first.
std::vector<int> cheapest_first(const std::array<Refiner::Shown, 256>& g) {
    std::vector<int> order;
    for (int k = kTerrainFirst; k < kTerrainEnd; ++k) order.push_back(k);
    // A stable sort keeps entries of equal loss, such as several that show nothing, in rising
    // order on every system.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return g[static_cast<size_t>(a)].loss < g[static_cast<size_t>(b)].loss;
    });
    return order;
}

// Proposes for each terrain entry the weighted mean Lab of what it should show. The sums are taken
// once at the start and grow stale as entries move, but attempt judges each proposal against the
// current state, so a stale mean cannot raise the objective.
int update_round(Refiner& refiner) {
    const auto g = refiner.gather();
    int kept = 0;
    for (int k = kTerrainFirst; k < kTerrainEnd; ++k) {
        const auto& s = g[static_cast<size_t>(k)];
        // An entry that shows nothing has no mean, and dividing by its weight would be a division
        // by zero.
        if (s.w <= 0) continue;
        if (refiner.attempt(k, rgb_of({s.l / s.w, s.a / s.w, s.b / s.w}))) ++kept;
    }
    return kept;
}

// Sends the entries of least loss to the colours that lose most. Both lists are taken once, before
// the first move of the round.
int relocation_round(Refiner& refiner, int tries) {
    const auto order = cheapest_first(refiner.gather());
    std::vector<bool> used_cell(4096, false);
    int kept = 0, targets = 0;
    size_t next_entry = 0;
    for (const auto& [loss, c] : refiner.worst(4096)) {
        if (targets >= tries || next_entry >= order.size()) break;
        // Four high bits per channel give 4096 cells. The colour 200, 100, 50 falls in cell 12 *
        // 256 + 6 * 16 + 3 = 3171. Using each cell once spreads the targets instead of spending
        // them on near-equal colours.
        const size_t cell = (size_t{c.red} >> 4 << 8) | (size_t{c.green} >> 4 << 4) | (c.blue >> 4);
        if (used_cell[cell]) continue;
        used_cell[cell] = true;
        ++targets;
        // Up to three entries are tried per target. One that was turned down is used up as well,
        // so 16 targets take at most 48 entries.
        for (int t = 0; t < 3 && next_entry < order.size(); ++t)
            if (refiner.attempt(order[next_entry++], c)) {
                ++kept;
                break;
            }
    }
    return kept;
}

int random_round(Refiner& refiner, Generator& generator, int steps, int reach) {
    int kept = 0;
    for (int n = 0; n < steps; ++n) {
        const int k = kTerrainFirst + generator.below(kTerrainEnd - kTerrainFirst);
        Rgb x = refiner.palette()[static_cast<size_t>(k)];
        const auto step = [&](std::uint8_t& v) {
            // For a reach of 8 this draws 0..16 and shifts it to -8..8; the clamp keeps the
            // channel within a byte.
            const int moved = v + generator.below(2 * reach + 1) - reach;
            v = static_cast<std::uint8_t>(std::clamp(moved, 0, 255));
        };
        // The channels draw in this fixed order; another order would give other palettes from the
        // same seed.
        step(x.red), step(x.green), step(x.blue);
        if (refiner.attempt(k, x)) ++kept;
    }
    return kept;
}

}  // namespace

double game_objective(const std::vector<CountedColour>& colours, const Palette& palette,
                      const std::optional<Rgb>& fog, double full_light_weight) {
    return Refiner(colours, palette, fog, full_light_weight).mean();
}

Palette refine_for_game(const std::vector<CountedColour>& exact, const Palette& start, const std::optional<Rgb>& fog,
                        const ProgressLine& progress, const GameRefinement& settings, double* tracked_objective) {
    const std::vector<CountedColour> colours =
        settings.merge_shift > 0 ? merged_colours(exact, settings.merge_shift) : exact;
    Refiner refiner(colours, start, fog, settings.full_light_weight);
    progress("  for the light levels, " + std::to_string(colours.size()) + " colours: " + figure(refiner.mean()));
    // An entry at the fog colour itself, so that the fog's end loses nothing.
    if (fog && std::none_of(start.begin(), start.begin() + kMatchableEntries, [&](Rgb c) { return c == *fog; })) {
        const auto order = cheapest_first(refiner.gather());
        // At most eight entries are offered, cheapest first. The fog colour gets no entry if none
        // of them lowers the objective.
        for (size_t t = 0; t < 8 && t < order.size(); ++t)
            if (refiner.attempt(order[t], *fog)) break;
    }
    // One generator serves all the rounds, so each round goes on with fresh draws.
    Generator generator(settings.seed);
    for (int round = 1; round <= settings.rounds; ++round) {
        const int moved = update_round(refiner) + relocation_round(refiner, 16);
        // The reach halves each round, 8, 4, 2, and then stays at 1, so that later rounds make
        // finer steps.
        const int reach = std::max(1, 8 >> (round - 1));
        const int stepped = random_round(refiner, generator, settings.random_steps, reach);
        progress("  light levels, round " + std::to_string(round) + ": " + figure(refiner.mean()) + " (" +
                 std::to_string(moved + stepped) + " entries moved)");
    }
    if (tracked_objective) *tracked_objective = refiner.mean();
    return refiner.palette();
}

}  // namespace quorl::palette_tool
