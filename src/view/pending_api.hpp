// TEMPORARY: the reader results with reasons and the pure naming helpers
// that the restructured formats and textures layers provide. Deleted once
// those land; callers then use quorl::read_bmp and friends directly.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "formats/formats.hpp"
#include "pipeline/directory.hpp"
#include "textures/textures.hpp"

namespace quorl {

enum class Refusal {
    kNone,
    kUnreadable,
    kTruncated,
    kCompressed,
    kUnsupportedDepth,
    kUnsupportedKind,
    kTooLarge,
    kMalformed
};

// Tests as true when refusal is kNone, so a default Decoded counts as read. bits stays 0 when the
// reader gave no depth.
struct Decoded {
    int bits = 0;
    Refusal refusal = Refusal::kNone;
    explicit operator bool() const { return refusal == Refusal::kNone; }
};

inline const char* describe_refusal(Refusal refusal) {
    switch (refusal) {
        case Refusal::kNone: return "read";
        case Refusal::kUnreadable: return "cannot be read";
        case Refusal::kTruncated: return "is cut short";
        case Refusal::kCompressed: return "is compressed";
        case Refusal::kUnsupportedDepth: return "has an unsupported bit depth";
        case Refusal::kUnsupportedKind: return "is of an unsupported kind";
        case Refusal::kTooLarge: return "is too large";
        case Refusal::kMalformed: return "has a damaged header";
    }
    // Only a value outside the enumerators gets here. The switch has no default, so a compiler can
    // warn when a new Refusal lacks its text.
    return "";
}

namespace view::pending {

class NullConsole final : public Console {
public:
    void set_colour(unsigned, unsigned) override {}
    void write(std::string_view) override {}
};

// A result of 0 is a refusal and any other a success: 8 gives 8 bits, while 1 says only that it
// was read and gives 0 bits. The second look at the file only picks the reason, so no refusals but
// kMalformed and kUnreadable come from here.
inline Decoded classify(int result, const std::string& name) {
    if (result != 0) return {result == 1 ? 0 : result, Refusal::kNone};
    return {0, read_regular_file(name, 1) ? Refusal::kMalformed : Refusal::kUnreadable};
}

inline Decoded read_bmp(const std::string& name, SourceImage& image) {
    NullConsole quiet;
    return classify(quorl::read_bmp(quiet, name, image), name);
}
inline Decoded read_tga24(const std::string& name, SourceImage& image) {
    Decoded d = classify(quorl::read_tga24(name, image), name);
    // The depth follows from which reader was called; it is set on success only, so a refusal
    // keeps 0 bits.
    if (d) d.bits = 24;
    return d;
}
inline Decoded read_tga32(const std::string& name, SourceImage& image) {
    Decoded d = classify(quorl::read_tga32(name, image), name);
    if (d) d.bits = 32;
    return d;
}

// When rewrite_name declines, the name is cut where extension is first found, or kept whole, and
// .map is added. extension must be lower case, since it is looked for in lowered text.
inline std::string level0_map_name(const std::string& source, const std::string& extension) {
    std::string name = source;
    if (rewrite_name(name, extension, ".map")) return name;
    const size_t at = lower_ascii(source).find(extension);
    if (at != std::string::npos) name.resize(at);
    return name + ".map";
}

inline bool starts_mip_chain(const std::string& source, const std::string& extension,
                             const std::function<bool(const std::string&)>& exists) {
    std::string lowered = lower_ascii(source);
    // The order matters: exists must be asked about the level 1 name, which lowered holds only
    // once the rewrite succeeded. For rock0.bmp it is asked about rock1.bmp.
    return rewrite_name(lowered, "0" + extension, "1" + extension) && !exists(lowered);
}

// Each rewrite works on the result of the one before: rock0.bmp goes through rock1.bmp and
// rock0.map, then the loop yields rock1.map, rock2.map and rock3.map.
inline std::array<std::string, 3> mip_level_names(const std::string& source, const std::string& extension) {
    std::string name = lower_ascii(source);
    rewrite_name(name, "0" + extension, "1" + extension);
    rewrite_name(name, "1" + extension, "0.map");
    std::array<std::string, 3> names;
    static const char* const kLevels[4] = {"0.map", "1.map", "2.map", "3.map"};
    for (int k = 1; k <= 3; ++k) {
        rewrite_name(name, kLevels[k - 1], kLevels[k]);
        names[static_cast<size_t>(k - 1)] = name;
    }
    return names;
}

}  // namespace view::pending
}  // namespace quorl
