// The box descent of the luminance tables, which know every target of a
// table before its first match and need no memory worth speaking of
// (fresh pages cost more than the searches they would hold).
//
// The targets themselves are sorted into boxes, a box halved while it
// holds many targets and many candidates; each box's candidates are
// narrowed from its parent's once (narrow_to_box, candidate_lists.hpp:
// why that keeps the full scan's answer), and every target in it matched
// against that short list, four targets side by side (nearest_euclid_each).
// Best where targets are few: a list made serves only targets that exist.
// Tables of many targets take the grid instead (tables.cpp).
#pragma once

#include <cstdint>
#include <functional>

#include "palette/colour.hpp"
#include "tables/tables.hpp"

namespace quorl {

// Writes the targets of the 256 cells of a row of a table (each fixed, or
// matched by the Euclidean distance) into cells.
using EuclidTargetsOfRow = std::function<void(int row, CellTarget* cells)>;

// Fills rows 0..rows-1 of table: each cell its fixed index, or scan_euclid
// of its target. On the calling thread: a table takes a few milliseconds.
void match_euclid_by_boxes(const Palette& palette, int rows, const EuclidTargetsOfRow& targets_of_row,
                           std::uint8_t* table);

}  // namespace quorl
