// The searches of the table builders, which know every target of a table
// before its first match and need no memory worth speaking of (fresh
// pages cost more than the searches they would hold).
//
// Two ways of sharing candidate lists among targets:
// - by boxes: the targets themselves are sorted into boxes, a box halved
//   while it holds many targets and many candidates; each box's
//   candidates are narrowed from its parent's once, and every target in
//   it matched against that short list, four targets side by side. Best
//   where targets are few (a list made serves only targets that exist).
// - by a grid: cubes of side 32 from the origin, cut into eight of side
//   16, each cube's list made when a target first falls in it (entry
//   numbers only, a byte each). Best where targets are many, or come one
//   at a time (a dithered chain).
//
// A cube's or box's candidates are the entries that can be the answer
// somewhere in it: entry e is dropped only when even its nearest possible
// distance to the box exceeds the farthest distance of some other entry
// f, so that e is farther than f everywhere in the box and can neither
// win nor tie. The boxes have whole-number corners, so both bounds are
// whole numbers; for the Euclidean distance, whose comparisons are made
// on truncated values, "cannot tie" is then again "nearest bound above
// the farthest bound" (a distance of at least B + 1 truncates above one
// of at most B), and rounding in double precision keeps each computed
// distance within its whole-number bounds (every operation rounds
// monotonically and the bounds are representable). The candidates are
// scanned in index order with the full scan's own distance and tie rule:
// the same answer.
#pragma once

#include <cstdint>
#include <functional>

#include "palette/colour.hpp"
#include "tables/tables.hpp"

namespace quorl {

// Writes the targets of the 256 cells of a row of a table (each fixed, or
// matched by the Euclidean distance) into cells.
using EuclidTargetsOfRow = std::function<void(int row, CellTarget* cells)>;

// Both fill rows 0..rows-1 of table: each cell its fixed index, or
// scan_euclid of its target. By boxes (above) for a table of few targets
// (the luminance tables' 7520 or so); by a grid of lists (below) for one
// of many (the alpha table's 61440). Both on the calling thread: a second
// thread would make its own lists, and a table takes a few milliseconds.
void match_euclid_by_boxes(const Palette& palette, int rows, const EuclidTargetsOfRow& targets_of_row,
                           std::uint8_t* table);
void match_euclid_by_grid(const Palette& palette, int rows, const EuclidTargetsOfRow& targets_of_row,
                          std::uint8_t* table);

// The translucency table without dithering: every cell the weighted
// nearest entry (scan_weighted) to its mix (translucency_mix).
void match_translucency_by_grid(const Palette& palette, std::uint8_t* table);

// The translucency table with dithering: the cells in order, each taking
// the carried errors in dither off its mix and carrying on a third of its
// own plain error (carry_errors), on into dither.
void match_translucency_chain(const Palette& palette, DitherState& dither, std::uint8_t* table);

}  // namespace quorl
