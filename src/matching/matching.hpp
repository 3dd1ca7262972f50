// Mapping colours to palette entries: the weighted distance (with the
// carried-error dithering) for textures and the translucency table, the
// Euclidean distance for the alpha and luminance tables. The plain scans
// are here; the grid that narrows them is candidate_grid.hpp, the texture
// matcher fast_matching.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "palette/colour.hpp"

namespace quorl {

// Dithering switch and the errors carried from one weighted match to the
// next. The switch is set per folder; the errors start at zero and are
// never reset during a run: they flow across rows, images, mip levels,
// the translucency table and folders, and so shape every later match.
struct DitherState {
    std::int32_t enabled = 0;
    std::int32_t error_red = 0;
    std::int32_t error_green = 0;
    std::int32_t error_blue = 0;
};

// The plain scans over entries 0..254 that both the fast matchers (for
// targets outside their grids) and the straightforward versions in the
// tests use; ties go to the lowest index.

// Nearest entry by weighted distance to the colour (red, green, blue),
// which may lie outside 0..255 once a carried error is taken off.
std::uint8_t scan_weighted(const Palette& palette, std::int32_t red, std::int32_t green,
                           std::int32_t blue);

// The Euclidean distance of the tables: computed in double precision from
// single-precision channels, summed blue, red, green, and truncated to an
// integer, so that distances that differ only in their fraction tie.
inline std::int32_t euclid_distance(const Rgb& entry, double red, double green, double blue) {
    const double dr = static_cast<double>(entry.red) - red;
    const double dg = static_cast<double>(entry.green) - green;
    const double db = static_cast<double>(entry.blue) - blue;
    return static_cast<std::int32_t>((db * db + dr * dr) + dg * dg);
}

// Nearest entry by euclid_distance; the channels are single precision
// values on the 0..255 scale (above 255 allowed).
std::uint8_t scan_euclid(const Palette& palette, float red, float green, float blue);

// The carried-error rule of dithering: after a match, the errors become a
// third of the plain error of this match, truncated toward zero; they
// replace the carried errors rather than adding to them.
inline void carry_errors(DitherState& dither, const Rgb& chosen, std::int32_t red, std::int32_t green,
                         std::int32_t blue) {
    dither.error_red = (chosen.red - red) / 3;
    dither.error_green = (chosen.green - green) / 3;
    dither.error_blue = (chosen.blue - blue) / 3;
}

// Speculation. A carried error is a third of the last match's plain
// error: it depends only on the entry chosen and the colour matched, not
// on the errors before. So once a run of matches made from guessed errors
// chooses the same entry at some colour as the run from the true errors
// would, every later answer and error is the same too. A long dithered
// run can therefore be matched as stretches side by side, the later ones
// from guessed errors, and each put right only up to where it agrees.
// This is the one statement of it: the helpers below, the texture
// matcher's chains and the texture stage's two threads all rely on it.
//
// Chain is what a run carries from match to match (DitherState, or a
// matcher's own form of the errors), match(chain, i) matches colour i,
// carries the errors on and returns its answer.
//
// out holds the answers of count matches made from guessed errors, and
// guessed_end the errors that run ended with. Re-matches from the true
// errors in truth, colour first + i into out[i], until an answer agrees,
// rewriting out up to there; truth ends as the true run leaves it.
// Returns the number of colours re-matched.
template <class Chain, class Match>
size_t rematch_chain_until_agreeing(Chain& truth, const Chain& guessed_end, size_t first, size_t count,
                                    std::uint8_t* out, Match& match) {
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t guessed = out[i];
        out[i] = match(truth, first + i);
        if (out[i] == guessed) {
            // From here on both runs are one: the guessed run's end is the
            // true end.
            truth = guessed_end;
            return i + 1;
        }
    }
    return count;
}

// The same over DitherState: without dithering nothing is carried and
// the answers stand.
template <class Match>
size_t rematch_until_agreeing(DitherState& dither, const DitherState& guessed_end, size_t count,
                              std::uint8_t* out, Match&& match) {
    if (dither.enabled == 0) return 0;
    return rematch_chain_until_agreeing(dither, guessed_end, 0, count, out, match);
}

// A dithered run of count matches (colour i into out[i]) as Chains runs
// side by side: run c takes colours [c·part, (c + 1)·part) with part =
// count / Chains, run 0 from the true errors in truth, the others from
// guessed (no errors), one match of every run per step, so that the
// processor overlaps their waits. Then, run by run, the true errors meet
// the guesses (rematch_chain_until_agreeing), and what the parts leave
// over is matched last. truth ends as the one long run would leave it.
template <int Chains, class Chain, class Match>
void match_side_by_side(Chain& truth, const Chain& guessed, size_t count, std::uint8_t* out, Match&& match) {
    static_assert(Chains >= 1);
    const size_t part = count / Chains;
    Chain chains[Chains];
    chains[0] = truth;
    for (int c = 1; c < Chains; ++c) chains[c] = guessed;
    for (size_t i = 0; i < part; ++i) {
        for (int c = 0; c < Chains; ++c) {
            const size_t at = static_cast<size_t>(c) * part + i;
            out[at] = match(chains[c], at);
        }
    }
    truth = chains[0];
    for (int c = 1; c < Chains; ++c) {
        const size_t first = static_cast<size_t>(c) * part;
        rematch_chain_until_agreeing(truth, chains[c], first, part, out + first, match);
    }
    for (size_t at = part * Chains; at < count; ++at) out[at] = match(truth, at);
}

}  // namespace quorl
