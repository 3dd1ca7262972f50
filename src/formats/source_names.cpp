/*
 * Compares file names byte by byte through one ASCII-only lowering, so the locale has no say in a
 * match or an order. listing_order refines compare_lowered into an order fit for sorting, where
 * only identical names tie.
 */
#include "formats/source_names.hpp"

#include <algorithm>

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
    // Only a leading '*' is special, and the rest must match as an ending: "*" alone takes every
    // name, and "*.bmp" takes "A.BMP".
    if (!pattern.empty() && pattern[0] == '*') {
        const std::string_view ending = pattern.substr(1);
        return name.size() >= ending.size() &&
               equal_ignoring_case(name.substr(name.size() - ending.size()), ending);
    }
    return equal_ignoring_case(name, pattern);
}

int compare_lowered(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed; as unsigned, bytes above 127 sort after ASCII on every
        // platform.
        const auto x = static_cast<unsigned char>(lower(a[i]));
        const auto y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

bool listing_order(const std::string& a, const std::string& b) {
    const int lowered = compare_lowered(a, b);
    // "A.bmp" and "a.bmp" tie when lowered, then 'A' (65) goes before 'a' (97).
    return lowered != 0 ? lowered < 0 : a < b;  // same when lowered: by stored bytes
}

const char* source_extension(SourceKind kind) { return kind == SourceKind::kBitmap ? ".bmp" : ".tga"; }

size_t count_sources(const std::vector<TextureSource>& sources, SourceKind kind) {
    return static_cast<size_t>(
        std::count_if(sources.begin(), sources.end(), [&](const TextureSource& s) { return s.kind == kind; }));
}

}  // namespace quorl
