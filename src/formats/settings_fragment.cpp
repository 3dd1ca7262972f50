/*
 * Builds the settings text by appending strings. Each key line comes from setting, which ends it
 * with one "\n"; full_fragment joins the palette, table and fog parts in that order. Turning the
 * line ends into CR LF is a separate last step that full_fragment leaves to its caller.
 */
#include "formats/settings_fragment.hpp"

namespace quorl {

const char* table_extension(TableKind kind) {
    switch (kind) {
        case TableKind::kTranslucency: return ".tbl";
        case TableKind::kAlpha: return ".alb";
        case TableKind::kLuminance: return ".lum";
    }
    return "";
}

namespace {

// "KEY = VALUE" and a line end. Appended piece by piece: GCC 12 warns
// falsely about a literal joined to a string with +.
std::string setting(const char* key, const std::string& value) {
    std::string line = key;
    line.append(" = ").append(value).append("\n");
    return line;
}

}  // namespace

std::string palette_lines(const std::string& palette_file) {
    return std::string("[Color]\n").append(setting("Palette", palette_file));
}

std::string table_line(TableKind kind, const std::string& table_file) {
    const char* key = kind == TableKind::kTranslucency ? "Translucency" : kind == TableKind::kAlpha ? "Alpha" : "Luma";
    return setting(key, table_file);
}

std::string fog_direction_lines(bool fog) {
    // The line before already ends in "\n", so the two here leave two blank lines above the
    // section.
    return fog ? "\n\n[NormalView]\nFogDirection = 1\n" : "\n\n[NormalView]\nFogDirection = 0\n\n";
}

std::string full_fragment(const std::string& folder, bool fog) {
    std::string lines = palette_lines(std::string(folder).append(".act"));
    for (const TableKind kind : kTableKinds)
        lines += table_line(kind, std::string(folder).append(table_extension(kind)));
    return lines.append(fog_direction_lines(fog));
}

std::string fragment_file_text(const std::string& fragment) {
    std::string out;
    for (const char c : fragment) {
        // Run this once only: text that already holds "\r\n" would come out as "\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace quorl
