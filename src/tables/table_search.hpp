// Matching every target of a table at once. A table knows all its
// targets before its first match, so instead of asking a grid of
// candidate lists one target at a time, the targets themselves are
// sorted into boxes, halving a box while it holds many targets and many
// candidates; each box's candidates are narrowed from its parent's once,
// and every target in it is then matched against that short list.
//
// A box's candidates are the entries that can be the answer somewhere in
// it: entry e is dropped only when even its nearest possible distance to
// the box exceeds the farthest distance of some other entry f, so that e
// is farther than f everywhere in the box and can neither win nor tie.
// The boxes have whole-number corners, so both bounds are whole numbers;
// for the Euclidean distance, whose comparisons are made on truncated
// values, "cannot tie" is then again "nearest bound above the farthest
// bound" (a distance of at least B + 1 truncates above one of at most B),
// and rounding in double precision keeps each computed distance within
// its whole-number bounds (every operation rounds monotonically and the
// bounds are representable). The candidates are scanned in index order
// with the full scan's own distance and tie rule: the same answer.
//
// The rows are taken sixteen at a time (4096 targets, held on the stack:
// fresh memory costs more than the searches), the groups shared out to
// two threads as they come free.
#pragma once

#include <cstdint>
#include <functional>

#include "palette/colour.hpp"
#include "tables/tables.hpp"

namespace quorl {

// Writes the targets of the 256 cells of a row of a table (each fixed, or
// matched by the Euclidean distance) into cells.
using EuclidTargetsOfRow = std::function<void(int row, CellTarget* cells)>;

// Fills rows 0..rows-1 of table: each cell its fixed index, or
// scan_euclid of its target.
void match_euclid_cells(const Palette& palette, int rows, const EuclidTargetsOfRow& targets_of_row,
                        std::uint8_t* table);

// The translucency table without dithering: every cell the weighted
// nearest entry (scan_weighted) to its mix (translucency_mix).
void match_translucency_cells(const Palette& palette, std::uint8_t* table);

}  // namespace quorl
