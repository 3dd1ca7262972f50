/*
 * Answers name lookups in the current directory in two ways. The free functions list the directory
 * afresh on each call, so they see changes between calls, while a snapshot lists it once and
 * searches its sorted names by halving. An unreadable directory counts as an empty one in both.
 */
#include "formats/directory.hpp"

#include <algorithm>

#include "platform/platform.hpp"

namespace quorl {

std::vector<std::string> find_entries(std::string_view pattern) {
    std::vector<std::string> found;
    const auto listing = platform::list_current_directory();
    if (!listing) return found;
    for (const auto& name : *listing)
        if (name_matches(name, pattern)) found.push_back(name);
    std::sort(found.begin(), found.end(), listing_order);
    return found;
}

bool entry_exists(std::string_view name) { return !find_entries(name).empty(); }

std::vector<TextureSource> find_texture_sources() {
    std::vector<TextureSource> sources;
    // The order of this list sets the order of the result, bitmaps before TGAs; each kind is a
    // listing of its own.
    for (const SourceKind kind : {SourceKind::kBitmap, SourceKind::kTarga})
        for (auto& name : find_entries(std::string("*") + source_extension(kind)))
            sources.push_back({std::move(name), kind});
    return sources;
}

FolderSnapshot::FolderSnapshot() {
    if (auto listing = platform::list_current_directory()) names_ = std::move(*listing);
    // The binary searches below need this order.
    std::sort(names_.begin(), names_.end(), listing_order);
}

namespace {

// Listing order puts the names equal when lowered side by side: these
// find the run of them.
bool lowered_before(const std::string& stored, std::string_view name) { return compare_lowered(stored, name) < 0; }
// The arguments are the other way round because upper_bound passes the sought value first.
bool lowered_after(std::string_view name, const std::string& stored) { return compare_lowered(name, stored) < 0; }

}  // namespace

bool FolderSnapshot::contains(std::string_view name) const {
    const auto it = std::lower_bound(names_.begin(), names_.end(), name, lowered_before);
    return it != names_.end() && compare_lowered(*it, name) == 0;
}

// With FOG.BMP and Fog.bmp both stored, the run holds two names: asking for Fog.bmp gives that
// one, asking for fog.bmp gives whichever is listed first.
std::optional<std::string> FolderSnapshot::find(std::string_view name) const {
    const auto first = std::lower_bound(names_.begin(), names_.end(), name, lowered_before);
    const auto last = std::upper_bound(first, names_.end(), name, lowered_after);
    if (first == last) return std::nullopt;
    const auto exact = std::find(first, last, name);
    return exact != last ? *exact : *first;
}

}  // namespace quorl
