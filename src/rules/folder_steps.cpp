/*
 * Turns what was found in a folder into values that a caller can print and write, so the wording
 * and the order of events are settled before anything is saved. The fog from read_fog feeds
 * table_save, while palette_pass_lines puts a source's TextureRead into words and takes the
 * counting decision from counted_in_palette. No state is kept here between calls.
 */
#include "rules/folder_steps.hpp"

#include "formats/bmp.hpp"
#include "formats/folder_files.hpp"
#include "formats/settings_fragment.hpp"
#include "formats/texture_read.hpp"
#include "rules/texture_road.hpp"

namespace quorl {

DitherChoice dither_choice(const Folder& folder) {
    const bool enabled = folder.has(kDitherMarker);
    return {enabled, {Event::Kind::kLine, enabled ? "dither enabled" : "dither disabled"}};
}

Fog read_fog(const Folder& folder) {
    Fog fog;
    const auto entries = folder.entries(kFogBitmap);
    if (entries.empty()) return fog;
    // Set before the read, so that a fog.bmp that is there but cannot be decoded still counts as
    // found; table_save then reports black fog yet keeps direction 1.
    fog.found = true;
    SourceImage image;
    std::vector<std::uint8_t> file;
    fog.decoded = folder.read(entries.front(), kMaxSourceFileBytes, file) ? decode_bmp(file, image)
                                                                         : Decoded{0, Refusal::kUnreadable};
    // Pixels are stored blue, green, red, so the bytes 10, 20, 30 give Rgb{30, 20, 10}. The colour
    // stays unset after a failed decode or for an image with no pixels.
    if (fog.decoded && !image.pixels.empty()) fog.colour = Rgb{image.pixels[2], image.pixels[1], image.pixels[0]};
    return fog;
}

SaveStep palette_save(const std::string& folder_name) {
    SaveStep step{folder_name + kPaletteExtension, {}, {}};
    step.before.push_back({Event::Kind::kWhiteText, "saving " + step.name + "\n"});
    step.fragment = palette_lines(step.name);
    return step;
}

SaveStep table_save(const TablePlan& plan, const Fog& fog) {
    SaveStep step{plan.name, {}, table_line(plan.kind, plan.name)};
    // Only the luminance table depends on the fog; the other kinds leave with their table line and
    // nothing to say.
    if (plan.kind != TableKind::kLuminance) return step;
    step.fragment += fog_direction_lines(fog.found);
    if (!fog.found) {
        step.before.push_back({Event::Kind::kLine, "fog.bmp not found."});
        step.before.push_back({Event::Kind::kWhiteLine, "generating fog direction 0 (black)"});
        return step;
    }
    step.before.push_back({Event::Kind::kLine, "fog.bmp found and loaded."});
    if (fog.decoded && fog.decoded.bits == 8) step.before.push_back({Event::Kind::kRedText, kEightBitNotice});
    if (!fog.colour) step.before.push_back({Event::Kind::kFailure, "fog.bmp could not be read; using black fog."});
    step.before.push_back({Event::Kind::kWhiteLine, "generating fog direction 1 (coloured)"});
    return step;
}

PassLines palette_pass_lines(const TextureSource& source, const TextureRead& read) {
    const Decoded& decoded = read.decoded;
    PassLines lines;
    lines.counted = counted_in_palette(read);
    const auto failed = [&] { return Event{Event::Kind::kFailure, "Failed. " + refusal_reason(decoded)}; };
    if (source.kind == SourceKind::kBitmap) {
        lines.before.push_back({Event::Kind::kText, "Loading " + source.name + "..."});
        if (decoded && decoded.bits == 8) lines.before.push_back({Event::Kind::kRedText, kEightBitNotice});
        lines.after.push_back(decoded ? Event{Event::Kind::kText, " OK \n"} : failed());
        return lines;
    }
    // Only a whole 32-bit TGA is skipped; any other TGA that is not read
    // with 24 bits has failed.
    lines.before.push_back({Event::Kind::kText, "Loading " + source.name + "\n"});
    // A failed decode is not counted either, so it is tested first; otherwise it would be reported
    // as a skipped 32-bit file.
    if (!decoded) lines.after.push_back(failed());
    else if (!lines.counted) lines.after.push_back({Event::Kind::kYellowText, "skipped: 32 bit file.\n"});
    return lines;
}

}  // namespace quorl
