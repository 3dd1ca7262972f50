#include "view/texture_verdicts.hpp"

#include <string>
#include <vector>

#include "formats/failure_words.hpp"
#include "formats/texture_read.hpp"
#include "rules/texture_road.hpp"

namespace quorl::view {

std::string source_kind(const TextureState& t) {
    if (t.kind == SourceKind::kBitmap) return std::to_string(t.read.bits) + "-bit bitmap";
    return t.bytes_per_pixel == 4 ? "32-bit TGA, alpha over a checkerboard" : "24-bit TGA";
}

// Why the figures of level 0 are of an old conversion, or empty.
std::string staleness(const LevelState& first) {
    if (first.older) return "its .map is older than the source";
    if (first.content == LevelState::Content::kDiffers) return "its .map is not what quorl makes of the source now";
    return "";
}

std::string thousands(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Reads a source as the texture stage does.
void read_source(const Folder& folder, TextureState& t, SourceImage& image) {
    std::vector<std::uint8_t> file;
    const TextureRead read = quorl::read_source(folder, {t.source, t.kind}, TextureRule::kTextureStage, file, image);
    t.read = read.decoded;
    t.too_wide = read.too_wide;
    if (t.read) t.width = image.width, t.height = image.height, t.bytes_per_pixel = read.bytes_per_pixel;
}

// The stored name of the texture's level 0, and why there are no figures
// when the source is refused or too wide or there is no level 0.
void conversion_verdict(const TextureState& t, TextureQuality& quality) {
    const LevelState& first = t.levels.front();
    if (!first.stored.empty()) quality.map = first.stored;
    if (!t.read) {
        quality.no_figures = std::string("the source cannot be converted: ") + refusal_reason(t.read);
    } else if (t.too_wide) {
        quality.no_figures = "the source is too wide for a .map";
    } else if (first.stored.empty()) {
        quality.no_figures = "it has no .map";
    }
}

}  // namespace quorl::view
