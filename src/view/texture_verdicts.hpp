// What the texture pictures say of each texture: its kind of source, why
// its figures are of an old conversion, why it has none, and the source
// read as the texture stage reads it.
#pragma once

#include <cstdint>
#include <string>

#include "formats/source_image.hpp"
#include "view/preview_parts.hpp"
#include "view/quality.hpp"

namespace quorl::view {

// "8-bit bitmap", "24-bit TGA", ...
std::string source_kind(const TextureState& t);
// Why the figures of level 0 are of an old conversion, or empty.
std::string staleness(const LevelState& first);
// n with a comma between each three digits.
std::string thousands(std::uint64_t n);
// Reads a source as the texture stage does.
void read_source(const Folder& folder, TextureState& t, SourceImage& image);
// The stored name of the texture's level 0, and why there are no figures
// when the source is refused or too wide or there is no level 0.
void conversion_verdict(const TextureState& t, TextureQuality& quality);

}  // namespace quorl::view
