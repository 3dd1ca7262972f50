// The table pictures and trn.txt of a folder's preview.
#include <filesystem>
#include <span>

#include "formats/file_io.hpp"
#include "platform/platform.hpp"
#include "formats/folder_files.hpp"
#include "formats/game_layout.hpp"
#include "formats/settings_fragment.hpp"
#include "tables/tables.hpp"
#include "view/png_writer.hpp"
#include "view/preview_parts.hpp"

namespace quorl::view {
namespace {

// One byte a cell, so a table file has exactly this size; preview_tables draws and compares
// nothing of another length.
constexpr size_t kTableBytes = kTableCells;

// What a table's picture shows, in plain words.
std::string table_caption(TableKind kind, bool fog) {
    switch (kind) {
        case TableKind::kTranslucency:
            return "translucency: how each colour looks through each other colour, a row for each colour behind";
        case TableKind::kAlpha:
            return "alpha blend: each colour mixed with a fixed colour (white, black, red, green and others) at 16 "
                   "strengths, a band of 16 rows for each; rows 160 to 175 leave the colours as they are";
        case TableKind::kLuminance:
            return std::string("luminance: how each colour looks at 32 light levels, ") +
                   (fog ? "fading to the fog colour (the top 16 rows from fog to full colour, then darker)"
                        : "from full colour at the top to nearly black") +
                   ". The game reads only these 32 rows; the other 224 rows of the file are empty and not drawn";
    }
    // Reached only by a value outside the three kinds, since each case returns.
    return "";
}

// The table through the palette, row r as row r of the picture; of the
// luminance table only the rows that hold data, each shown taller.
void draw_table(const FolderContents& folder, PreviewDraft& draft, Picture& picture, TableKind kind,
                const std::string& extension, const std::vector<std::uint8_t>& bytes) {
    // The caller must pass a full table: first() does not check its count against the size. For
    // luminance the picture takes 32 × 256 = 8192 bytes from the front of the file.
    const std::int32_t rows = kind == TableKind::kLuminance ? kLuminanceRows : kTableSide;
    picture.width = kTableSide;
    picture.height = rows;
    // 32 rows drawn 4 pixels high: half as high as the other tables.
    picture.row_height = kind == TableKind::kLuminance ? 4 : 1;
    draft.save_png(picture, "table-" + extension + ".png",
                   encode_indexed_png(kTableSide, rows, folder.palette,
                                      std::span(bytes).first(static_cast<size_t>(rows) * kTableSide)));
}

// Compares a table with the one the tool makes of the current palette.
void compare_table(const FolderContents& folder, TableState& state, const std::vector<std::uint8_t>& bytes) {
    LookupTable expected;
    switch (state.kind) {
        case TableKind::kTranslucency: {
            // The expected table is built with a fresh DitherState, so a dithered folder has
            // nothing to be held against. Returning here leaves compared false, which tells "not
            // compared" from "no differences".
            if (folder.dithered) return;
            DitherState off;
            expected = build_translucency_table(folder.palette, off);
            break;
        }
        case TableKind::kAlpha: expected = build_alpha_table(folder.palette); break;
        case TableKind::kLuminance: {
            // The fog colour decides which of two tables is expected; without one it is the table
            // that darkens to black.
            const std::optional<Rgb> fog = folder.fog_colour();
            expected = fog ? build_fog_luminance_table(folder.palette, *fog)
                           : build_black_luminance_table(folder.palette);
            break;
        }
    }
    state.compared = true;
    // Each unequal byte adds 1. The index is unchecked, so bytes must hold kTableBytes of them.
    for (size_t i = 0; i < kTableBytes; ++i) state.differing_cells += bytes[i] != expected[i];
}

}  // namespace

// Adds one entry for each kind in kTableKinds, whether or not its file exists. Must run before
// preview_textures, which sets up its in-game tallies only if draft.luminance is already filled.
void preview_tables(const FolderContents& folder, PreviewDraft& draft) {
    for (const TableKind kind : kTableKinds) {
        const std::string extension = table_extension(kind) + 1;  // without its dot
        TablePreview table;
        TableState state;
        state.kind = kind;
        state.name = table.picture.title = folder.folder + table_extension(kind);
        state.anchor = table.anchor = "table-" + extension;
        table.picture.caption = table_caption(kind, folder.fog.found);
        if (const auto stored = folder.find(state.name)) {
            state.present = true;
            // From here on the name is the one the folder stores, not the one put together above.
            state.name = table.picture.title = *stored;
            const auto bytes = read_regular_file(folder.path_of(*stored), kTableBytes + 1);
            state.readable = bytes.has_value();
            state.size = bytes ? bytes->size() : 0;
            // Only one byte past a table is read: a longer file is named
            // with its own size.
            std::error_code error;
            // A 70000-byte file arrives as 65537 bytes, and its real size is then asked of the
            // file system. If that fails, 65537 stays, still enough to show it is too long.
            if (state.size > kTableBytes) {
                const auto real = std::filesystem::file_size(platform::file_path(folder.path_of(*stored)), error);
                if (!error) state.size = real;
            }
            // Both calls below rely on this exact size.
            if (bytes && bytes->size() == kTableBytes) {
                draw_table(folder, draft, table.picture, kind, extension, *bytes);
                compare_table(folder, state, *bytes);
                if (kind == TableKind::kLuminance) {
                    // Kept even when it differs from the expected table: the in-game figures are
                    // still worked out from it, and luminance_stale goes with them as the reason
                    // they are marked stale.
                    draft.luminance = *bytes;
                    if (state.differing_cells > 0)
                        draft.luminance_stale = "the luminance table is not what quorl makes of the palette and fog now";
                }
            }
        }
        // Called for a missing or unreadable table too, so state must be complete by now.
        table.status = table_findings(state, draft.found);
        draft.preview.tables.push_back(std::move(table));
    }
}

// The findings are made whether or not the file exists.
void preview_trn(const FolderContents& folder, PreviewDraft& draft) {
    const auto stored = folder.find(kFragmentFile);
    // Reads at most 1 MiB.
    const auto bytes = stored ? read_regular_file(folder.path_of(*stored), 1 << 20) : std::nullopt;
    // Stays without a value when nothing could be read; an empty file gives an empty string
    // instead.
    std::optional<std::string> text;
    if (bytes) {
        draft.preview.has_trn = true;
        text.emplace();
        // Carriage returns are dropped, so "a\r\nb" becomes "a\nb".
        for (const std::uint8_t c : *bytes)
            if (c != '\r') *text += static_cast<char>(c);
        draft.preview.trn_text = *text;
    }
    // Presence goes by name alone; the tables' sizes are not looked at here.
    std::vector<std::string> present;
    for (const TableKind kind : kTableKinds)
        if (const auto table = folder.find(folder.folder + table_extension(kind))) present.push_back(*table);
    std::error_code error;
    // Asked only when a stored name gave no text; an error counts as no folder instead of
    // throwing.
    const bool stored_is_folder =
        !text && stored && std::filesystem::is_directory(platform::file_path(folder.path_of(*stored)), error);
    trn_findings(stored, stored_is_folder, text, folder.folder, folder.fog.found, present, draft.found);
}

}  // namespace quorl::view
