// Finding files: every search is of the current directory, by an exact
// name or a "*.ext" pattern, letter case ignored, entries of every kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// True when name matches pattern ("*.ext" or an exact name), ignoring the
// case of ASCII letters.
bool name_matches(std::string_view name, std::string_view pattern);

// The same order on every platform: by name with A-Z lowered, and names
// equal when lowered by their stored bytes.
bool listing_order(const std::string& a, const std::string& b);

// Every matching entry of the current directory, as the directory stores
// its name, in listing order. Empty when none matches (or the directory
// cannot be read).
std::vector<std::string> find_entries(std::string_view pattern);

// The two kinds of texture source, told apart by their extension.
enum class SourceKind : std::uint8_t { kBitmap, kTarga };

struct TextureSource {
    std::string name;  // as the folder stores it
    SourceKind kind;
};

// ".bmp" or ".tga".
const char* source_extension(SourceKind kind);

// The folder's textures in the order the tool takes them: every "*.bmp"
// entry, then every "*.tga" entry, each kind in listing order.
std::vector<TextureSource> find_texture_sources();

// How many of the sources are of that kind.
size_t count_sources(const std::vector<TextureSource>& sources, SourceKind kind);

// Whether an entry of that name (letter case ignored) exists.
bool entry_exists(std::string_view name);

// A to Z become a to z; every other byte stays.
std::string lower_ascii(std::string_view text);

// The names of the current directory as listed once, for many existence
// tests in a row (each of which would otherwise list the whole folder).
class FolderSnapshot {
public:
    FolderSnapshot();
    // Whether an entry of that name (letter case ignored) was there.
    bool contains(std::string_view name) const;

private:
    std::vector<std::string> lowered_;  // sorted
};

}  // namespace quorl
