// Names as the tool compares them: letter case ignored, in one order on
// every platform; and the two kinds of texture source, told apart by their
// extension. Nothing here looks at a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// A to Z become a to z; every other byte stays.
std::string lower_ascii(std::string_view text);

// True when name matches pattern ("*.ext" or an exact name), ignoring the
// case of ASCII letters.
bool name_matches(std::string_view name, std::string_view pattern);

// Below zero, zero or above zero as a comes before, is equal to or comes
// after b with A-Z lowered.
int compare_lowered(std::string_view a, std::string_view b);

// The same order on every platform: by name with A-Z lowered, and names
// equal when lowered by their stored bytes.
bool listing_order(const std::string& a, const std::string& b);

// The two kinds of texture source, told apart by their extension.
enum class SourceKind : std::uint8_t { kBitmap, kTarga };

struct TextureSource {
    std::string name;  // as the folder stores it
    SourceKind kind;
};

// ".bmp" or ".tga".
const char* source_extension(SourceKind kind);

// How many of the sources are of that kind.
size_t count_sources(const std::vector<TextureSource>& sources, SourceKind kind);

}  // namespace quorl
