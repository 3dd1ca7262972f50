// The two distances a palette entry is matched by, as the candidate grid
// and the nearest-entry kernels see them: the channel weights, and the
// place where the grid's 512 places a channel start.
#pragma once

#include <cstdint>

#include "palette/colour.hpp"

namespace quorl {

// The weighted distance of textures and the translucency table. A target
// is a colour less the carried errors, which stay within ±85 (a third of
// 255): so in -85..340, and -96..415 holds every target a run can make.
struct WeightedMetric {
    static constexpr std::int32_t kRed = kWeightRed, kGreen = kWeightGreen, kBlue = kWeightBlue;
    static constexpr std::int32_t kOrigin = -96;
};

// The Euclidean distance of the alpha and luminance tables, whose targets
// lie in 0..~485 (the alpha table's scaled colour).
struct EuclidMetric {
    static constexpr std::int32_t kRed = 1, kGreen = 1, kBlue = 1;
    static constexpr std::int32_t kOrigin = 0;
};

// Places a channel covered by a grid and by the answer table, from the
// metric's origin.
inline constexpr std::int32_t kGridSpan = 512;

}  // namespace quorl
