/*
 * Measures how far each texture's pixels lie from the palette entries they are matched to, and the
 * pixel-weighted mean over the textures. measure splits the list in two ranges and runs
 * measure_range on each, the second on another thread if asked. The ranges share only their input
 * and fill separate elements of a result sized beforehand.
 */
#include "palette_tool/level0_figures.hpp"

#include <future>

#include "rules/colour_rules.hpp"

namespace quorl::palette_tool {
namespace {

// The figures of textures first..last-1 into out. A pixel's difference is
// the viewer's, worked out once for each colour (its entry is the same
// wherever it occurs) and read back for the colour's other pixels.
void measure_range(const std::vector<FolderTexture>& textures, const FigureInput& input, const Palette& palette,
                   size_t first, size_t last, Figures& out) {
    Level0Matcher matcher(palette);
    const colour::PaletteLab entries = colour::palette_lab(palette);
    // -1 marks a colour not measured yet, as a difference is not negative. The entry is kept
    // beside it, so a value is reused only for the entry it was worked out against.
    std::vector<double> known(input.lab.size(), -1.0);
    std::vector<std::uint8_t> known_entry(input.lab.size(), 0);
    std::vector<double> differences, scratch;
    for (size_t i = first; i < last; ++i) {
        const FolderTexture& t = textures[i];
        if (!t.palette) continue;
        const std::vector<std::uint8_t> indices = matcher.indices(t.level0);
        // Needs one number per pixel, in the order of the indices, each a valid place in
        // input.lab.
        const std::vector<std::uint32_t>& numbers = input.numbers[i];
        differences.resize(indices.size());
        for (size_t p = 0; p < indices.size(); ++p) {
            const std::uint32_t n = numbers[p];
            if (known[n] < 0 || known_entry[n] != indices[p]) {
                known[n] = colour::delta_e(input.lab[n], entries[indices[p]]);
                known_entry[n] = indices[p];
            }
            differences[p] = known[n];
        }
        out.textures[i] = colour::summarise(differences, scratch);
    }
}

}  // namespace

Figures measure(const std::vector<FolderTexture>& textures, const FigureInput& input, const Palette& palette,
                bool two_threads) {
    Figures out;
    out.textures.resize(textures.size());
    std::uint64_t all = 0, so_far = 0;
    for (const FolderTexture& t : textures)
        if (t.palette) all += t.level0.pixels.size();
    size_t half = textures.size();
    if (two_threads) {
        half = 0;
        // Splits by pixels, not by textures: with 100, 300 and 200 pixels, the first range takes
        // two textures (400) and the second one (200).
        while (half < textures.size() && 2 * so_far < all) {
            if (textures[half].palette) so_far += textures[half].level0.pixels.size();
            ++half;
        }
    }
    // With nothing left for the second range the call is deferred, so get() runs an empty loop on
    // this thread and none is started.
    auto second = std::async(half < textures.size() ? std::launch::async : std::launch::deferred,
                             [&] { measure_range(textures, input, palette, half, textures.size(), out); });
    measure_range(textures, input, palette, 0, half, out);
    second.get();
    double sum = 0;
    std::uint64_t pixels = 0;
    for (const auto& q : out.textures) {
        // Textures without a palette have no figures and do not count in the mean.
        if (!q) continue;
        sum += q->mean * static_cast<double>(q->pixels);
        pixels += q->pixels;
    }
    out.mean = pixels == 0 ? 0 : sum / static_cast<double>(pixels);
    return out;
}

}  // namespace quorl::palette_tool
