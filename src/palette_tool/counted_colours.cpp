/*
 * Sums counts and count-weighted channel values in a table indexed by the channels' high bits,
 * then emits one colour per non-empty sum, in key order.
 */
#include "palette_tool/counted_colours.hpp"

#include <algorithm>

namespace quorl::palette_tool {

std::vector<CountedColour> merged_colours(const std::vector<CountedColour>& colours, int shift) {
    struct Sum {
        std::uint64_t count = 0, red = 0, green = 0, blue = 0;
    };
    const int bits = 8 - shift;
    // Shift 2 keeps 6 bits a channel, so 262,144 sums.
    std::vector<Sum> sums(size_t{1} << (3 * bits));
    for (const CountedColour& c : colours) {
        const size_t key = (size_t{c.colour.red} >> shift << (2 * bits)) | (size_t{c.colour.green} >> shift << bits) |
                           (size_t{c.colour.blue} >> shift);
        Sum& s = sums[key];
        s.count += c.count;
        s.red += std::uint64_t{c.count} * c.colour.red;
        s.green += std::uint64_t{c.count} * c.colour.green;
        s.blue += std::uint64_t{c.count} * c.colour.blue;
    }
    std::vector<CountedColour> out;
    for (const Sum& s : sums) {
        if (s.count == 0) continue;
        // Rounds to nearest in integers: sum 8 over count 3 gives 19 / 6 = 3.
        const auto mean = [&](std::uint64_t v) { return static_cast<std::uint8_t>((2 * v + s.count) / (2 * s.count)); };
        // A merged count beyond 32 bits stops at the maximum instead of wrapping.
        out.push_back({Rgb{mean(s.red), mean(s.green), mean(s.blue)},
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(s.count, 0xFFFFFFFFu))});
    }
    return out;
}

}  // namespace quorl::palette_tool
