#include "formats/directory.hpp"

#include <algorithm>

#include "platform/platform.hpp"

namespace quorl {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

bool name_matches(std::string_view name, std::string_view pattern) {
    if (!pattern.empty() && pattern[0] == '*') {
        const std::string_view ending = pattern.substr(1);
        return name.size() >= ending.size() &&
               equal_ignoring_case(name.substr(name.size() - ending.size()), ending);
    }
    return equal_ignoring_case(name, pattern);
}

bool listing_order(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(lower(a[i]));
        const auto y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // same when lowered: by stored bytes
}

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

FolderSnapshot::FolderSnapshot() {
    if (const auto listing = platform::list_current_directory())
        for (const auto& name : *listing) lowered_.push_back(lower_ascii(name));
    std::sort(lowered_.begin(), lowered_.end());
}

bool FolderSnapshot::contains(std::string_view name) const {
    return std::binary_search(lowered_.begin(), lowered_.end(), lower_ascii(name));
}

const char* source_extension(SourceKind kind) { return kind == SourceKind::kBitmap ? ".bmp" : ".tga"; }

std::vector<TextureSource> find_texture_sources() {
    std::vector<TextureSource> sources;
    for (const SourceKind kind : {SourceKind::kBitmap, SourceKind::kTarga})
        for (auto& name : find_entries(std::string("*") + source_extension(kind)))
            sources.push_back({std::move(name), kind});
    return sources;
}

size_t count_sources(const std::vector<TextureSource>& sources, SourceKind kind) {
    return static_cast<size_t>(
        std::count_if(sources.begin(), sources.end(), [&](const TextureSource& s) { return s.kind == kind; }));
}

}  // namespace quorl
