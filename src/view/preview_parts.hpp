// The parts a folder's preview is made of, and what they share: the
// folder as read once, and the preview as it is gathered. Of the viewer
// only; build_preview (preview.hpp) runs the parts in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/fog.hpp"
#include "palette/colour.hpp"
#include "rules/folder.hpp"
#include "view/findings.hpp"
#include "view/png_writer.hpp"
#include "view/preview.hpp"

namespace quorl {
class Console;
}

namespace quorl::view {

// What every part reads of the folder: its entries as listed once, its
// fog bitmap as the tool reads it, its palette and whether it is dithered.
struct FolderContents {
    FolderContents(const Folder& files, const std::string& folder, const Palette& palette);

    const Folder& files;       // its files, read through files.file_name
    const std::string folder;  // its name: the tool's file names start with it
    const Palette& palette;
    const Fog fog;
    const bool dithered;

    // The colour the luminance table fades to: the first pixel of fog.bmp
    // as the tool reads it, black when it cannot be read. Nothing when the
    // folder has no fog.bmp.
    std::optional<Rgb> fog_colour() const;
    // The name the folder stores for an entry of that name, letter case
    // ignored: the exact name when the folder has it, otherwise the first
    // in listing order. Nothing when there is none.
    std::optional<std::string> find(std::string_view name) const;
    // What a file of the folder is read by.
    std::string path_of(const std::string& name) const { return files.file_name(name); }
};

// The preview as the parts fill it in: its pictures, each PNG saved as it
// is drawn, and the findings and notes.
class PreviewDraft {
public:
    PreviewDraft(const std::string& folder, bool dithered, const SaveFile& save);

    // Saves a picture's PNG under png; on failure the picture is left
    // without one and the name is remembered.
    void save_png(Picture& picture, const std::string& png, const std::vector<std::uint8_t>& bytes);
    // When zoom shrinks the picture: its copy at the size shown, by area
    // averaging, saved as its small_png.
    void save_small(Picture& picture, const RgbImage& image, double zoom);

    FolderPreview preview;
    Findings found;
    // The luminance table as stored, when it is a file of 65536 bytes, and
    // why it is not what the tool makes of the folder now (empty when it is).
    std::optional<std::vector<std::uint8_t>> luminance;
    std::string luminance_stale;

private:
    const SaveFile& save_;
};

// A name safe in a URL and on every file system: letters, digits, '.',
// '-' and '_' stay, anything else becomes '_'.
std::string file_safe(const std::string& name);
// prefix and the number in at least four digits: t0001.
std::string numbered(char prefix, size_t number);

// The three tables: each drawn through the palette and compared with the
// one the tool makes of it now.
void preview_tables(const FolderContents& folder, PreviewDraft& draft);
// trn.txt: its text, and whether it names what the folder holds.
void preview_trn(const FolderContents& folder, PreviewDraft& draft);
// Every source beside its .map levels, the .map files no source makes,
// and the quality of the conversions; prints progress for a folder of
// many textures.
void preview_textures(const FolderContents& folder, Console& console, PreviewDraft& draft);

}  // namespace quorl::view
