// A folder's preview: the parts run in order over the folder as read once.
#include "view/preview.hpp"

#include <algorithm>
#include <filesystem>

#include "formats/file_io.hpp"
#include "formats/folder_files.hpp"
#include "rules/folder.hpp"
#include "rules/folder_steps.hpp"
#include "rules/palette_rules.hpp"
#include "platform/platform.hpp"
#include "view/png_writer.hpp"
#include "view/preview_parts.hpp"
#include "view/render.hpp"

namespace quorl::view {

namespace fs = std::filesystem;

// The fog is read here, once, so the parts share one result; dithered depends only on the marker
// file being there, not on what it holds.
FolderContents::FolderContents(const Folder& folder_files, const std::string& name, const Palette& colours)
    : files(folder_files), folder(name), palette(colours), fog(read_fog(folder_files)),
      dithered(folder_files.has(kDitherMarker)) {}

// Gives the name as the folder stores it, which may be spelled differently from the one asked for,
// so open files by the result.
std::optional<std::string> FolderContents::find(std::string_view name) const {
    const auto found = files.entries(name);
    if (found.empty()) return std::nullopt;
    // An exact spelling wins over the others; without one, the first entry is taken.
    for (const std::string& stored : found)
        if (stored == name) return stored;
    return found.front();
}

// Empty means no fog was found; fog found without a colour of its own counts as black, so callers
// can tell the two apart.
std::optional<Rgb> FolderContents::fog_colour() const {
    if (!fog.found) return std::nullopt;
    return fog.colour.value_or(Rgb{0, 0, 0});
}

PreviewDraft::PreviewDraft(const std::string& folder, bool dithered, const SaveFile& save) : save_(save) {
    preview.folder = folder;
    preview.dithered = dithered;
}

// An empty encoding is a failure and never reaches save_. On either failure picture.png keeps its
// old value and the name is listed as unwritten.
void PreviewDraft::save_png(Picture& picture, const std::string& png, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty() && save_(png, bytes)) {
        picture.png = png;
    } else {
        preview.unwritten.push_back(png);
    }
}

// Call it after save_png: the small file's name comes from picture.png, and without a written full
// picture there is nothing to shrink.
void PreviewDraft::save_small(Picture& picture, const RgbImage& image, double zoom) {
    if (zoom >= 1 || picture.png.empty() || image.width == 0 || image.height == 0) return;
    const std::int32_t width = shown_side(image.width, zoom), height = shown_side(image.height, zoom);
    // Rounding can leave both sides at full size, and a second file would then gain nothing; one
    // shorter side is enough to go on.
    if (width >= image.width && height >= image.height) return;
    // The last four characters are the extension: "wall.png" becomes "wall-small.png".
    const std::string name = picture.png.substr(0, picture.png.size() - 4) + "-small.png";
    const std::vector<std::uint8_t> bytes = encode_png(area_scaled(image, width, height));
    if (!bytes.empty() && save_(name, bytes)) {
        picture.small_png = name;
        picture.small_width = width;
        picture.small_height = height;
    } else {
        // The full picture stays usable, as the small fields are set only after a successful
        // write.
        preview.unwritten.push_back(name);
    }
}

// Works byte by byte and keeps the length, so a character of two UTF-8 bytes becomes two
// underscores. Different names can give the same result: "a b" and "a+b" both become "a_b".
std::string file_safe(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        // Plain ranges keep the result independent of the locale.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '-' || c == '_';
        if (!keep) c = '_';
    }
    return out;
}

// Pads to four digits so that names sort in number order up to 9999: 't' and 7 give "t0007", while
// 12345 stays whole as "t12345".
std::string numbered(char prefix, size_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return prefix + digits;
}

namespace {

// The chart, with the terrain entries no level-0 .map uses crossed out
// (when there is a .map to count in).
void preview_palette(const FolderContents& folder, PreviewDraft& draft) {
    FolderPreview& preview = draft.preview;
    // The quality figures come from the parts run earlier. With no .map counted the list of unused
    // entries proves nothing, so the chart gets an empty list and the caption leaves out the
    // crossing.
    const bool counted = preview.quality.maps_counted > 0;
    const std::vector<int> none;
    const RgbImage chart = render_palette(folder.palette, counted ? preview.quality.unused_terrain : none);
    preview.colours = folder.palette;
    preview.palette.title = folder.folder + kPaletteExtension;
    preview.palette.caption = "the 256 colours, entry numbers beside the rows and columns; the terrain colours "
                              "(entries 96 to 223) framed" +
                              std::string(preview.quality.unused_terrain.empty() || !counted
                                              ? ""
                                              : ", those no texture uses crossed out");
    preview.palette.width = chart.width;
    preview.palette.height = chart.height;
    draft.save_png(preview.palette, "palette.png", encode_png(chart));
}

// What quorl-palette's note says, when quorl-palette wrote the folder's
// palette: its note is there (--undo removes it) and names this very
// palette by its fingerprint.
std::optional<PaletteChoice> palette_choice(const FolderContents& folder) {
    const auto note = folder.find(folder.folder + kPaletteNoteSuffix);
    if (!note) return std::nullopt;
    // The note is a short text, so 4096 bytes bound the read; a failed read counts as no note.
    const auto bytes = read_regular_file(folder.path_of(*note), 4096);
    if (!bytes) return std::nullopt;
    const std::string text(bytes->begin(), bytes->end());
    // The fingerprint covers the palette's bytes in memory, so a palette changed since the note
    // was written no longer matches and the note is ignored. The closing newline stops a longer
    // line from matching by its beginning.
    const std::string line = kPaletteNoteLine +
                             palette_fingerprint(reinterpret_cast<const std::uint8_t*>(folder.palette.data()),
                                                 sizeof(Palette)) +
                             "\n";
    if (text.find(line) == std::string::npos) return std::nullopt;
    PaletteChoice choice;
    choice.note = *note;
    // Takes the text after "key: " up to the line's end. The leading newline ties the key to a
    // line's start, so the first line of the note is never matched. In "a\nk: 12\n" the match is
    // at 1, the value starts at 5 and ends before 7, giving "12". A missing key gives an empty
    // string; a last line without a newline runs to the end of the text.
    const auto value = [&](const char* key) {
        const std::string start = std::string("\n") + key + ": ";
        const size_t at = text.find(start);
        if (at == std::string::npos) return std::string();
        const size_t from = at + start.size();
        return text.substr(from, text.find('\n', from) - from);
    };
    // The values stay text as written in the note; nothing here parses or checks them.
    choice.chosen_at = value(kPaletteChosenKey);
    choice.mean_before = value(kPaletteMeanBeforeKey);
    choice.mean_chosen = value(kPaletteMeanChosenKey);
    choice.before = value(kPaletteBeforeKey);
    return choice;
}

// The .act the tool takes as the terrain palette.
std::string terrain_palette_taken(const FolderContents& folder) {
    const std::string own = folder.folder + kPaletteExtension;
    // The qualifier names the outer function of the same name; the folder's own palette name
    // stands in when it finds none.
    return quorl::terrain_palette_taken(folder.files, own).value_or(own);
}

}  // namespace

FolderPreview build_preview(const Folder& files, const std::string& folder, const Palette& palette,
                            Console& console, const SaveFile& save) {
    // One read-only view of the folder serves all parts, while the draft gathers what they
    // produce.
    const FolderContents contents(files, folder, palette);
    PreviewDraft draft(folder, contents.dithered, save);
    preview_tables(contents, draft);
    preview_textures(contents, console, draft);
    preview_trn(contents, draft);
    // Runs after the other parts because the chart and its caption use the quality figures in the
    // draft.
    preview_palette(contents, draft);
    draft.preview.palette_choice = palette_choice(contents);
    // Needs the palette choice set just above, and may add to draft.found, so it comes before the
    // grouping and the moves.
    palette_tool_note(folder, draft.preview.quality, draft.preview.palette_choice.has_value(),
                      terrain_palette_taken(contents), draft.found);
    group_by_cause(draft.found.findings);
    draft.preview.findings = std::move(draft.found.findings);
    draft.preview.notes = std::move(draft.found.notes);
    draft.preview.details = std::move(draft.found.details);
    // draft.preview is a member, not a local variable, so without std::move the return would copy
    // the whole preview.
    return std::move(draft.preview);
}

}  // namespace quorl::view
