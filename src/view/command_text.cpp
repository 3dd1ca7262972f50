/*
 * Builds the command line that names a folder for a given shell, and wraps text to a width in
 * terminal columns. folder_command has shell_word quote the folder; an empty word means no quoting
 * will do, so the line says FOLDER instead and command_lines adds the raw name on a second line.
 * wrap_words measures through display_width, which decodes UTF-8 and counts wide characters as two
 * columns.
 */
#include "view/command_text.hpp"

#include <cstdint>

namespace quorl::view {
namespace {

bool bare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// What cmd or PowerShell would still read inside double quotes: the
// quote itself, PowerShell's $ and backtick, cmd's % and ! (delayed
// expansion), and the typographic double quotes PowerShell takes for ".
// A backslash before the closing quote would escape it.
bool windows_quotable(const std::string& name) {
    if (name.find_first_of("\"$`%!\\") != std::string::npos) return false;
    for (const char* quote : {"\u201C", "\u201D", "\u201E"})
        if (name.find(quote) != std::string::npos) return false;
    return true;
}

// The code point starting at text[at] and how many bytes it takes; a byte
// that starts no valid character is one of its own.
std::pair<std::uint32_t, size_t> decode(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    // A length of 1 on bad input keeps display_width moving forward, one column for each such
    // byte.
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    // The mask drops the lead byte's length bits: E2 80 9C has length 3, mask 0x0F, and gives 2,
    // then 0x80, then 0x201C.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    return {code, length};
}

bool wide(std::uint32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string shell_word(const std::string& folder, Shell shell) {
    const bool windows = shell == Shell::kWindows;
    // A leading dash would read as an option, so the name becomes a path. The tests below look at
    // folder, not name, since the backslash of the added prefix would fail windows_quotable.
    const std::string name = !folder.empty() && folder[0] == '-' ? (windows ? ".\\" : "./") + folder : folder;
    // An empty folder comes out as a pair of quotes, so an empty result only ever means a name
    // that cannot be quoted.
    bool plain = !folder.empty();
    for (const char c : folder) plain = plain && bare(c);
    if (plain) return name;
    if (windows) return windows_quotable(folder) ? "\"" + name + "\"" : "";
    std::string out = "'";
    // A single quote closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (const char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

FolderCommand folder_command(const std::string& program, const std::string& folder, Shell shell) {
    const std::string word = shell_word(folder, shell);
    if (word.empty()) return {program + " FOLDER", folder};
    return {program + " " + word, ""};
}

std::vector<std::string> command_lines(const FolderCommand& command) {
    std::vector<std::string> out{command.line};
    if (!command.by_hand.empty()) out.push_back("FOLDER, to type or paste by hand: " + command.by_hand);
    return out;
}

size_t display_width(const std::string& text) {
    size_t columns = 0;
    for (size_t at = 0; at < text.size();) {
        const auto [code, length] = decode(text, at);
        columns += wide(code) ? 2 : 1;
        at += length;
    }
    return columns;
}

// Runs of spaces collapse to one, and empty text still gives one line holding first. No space is
// put after first or indent, so they bring their own.
std::vector<std::string> wrap_words(const std::string& text, const std::string& first, const std::string& indent,
                                    size_t width) {
    std::vector<std::string> lines;
    std::string line = first;
    size_t used = display_width(first);
    bool empty = true;  // nothing but the line's start so far
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) {
            const std::string word = text.substr(at, end - at);
            const size_t columns = display_width(word);
            // The 1 is the joining space: at width 10 with 6 used, a word of 3 fits and one of 4
            // wraps. A word wider than the line stays whole.
            if (!empty && used + 1 + columns > width) {
                lines.push_back(line);
                line = indent, used = display_width(indent), empty = true;
            }
            if (!empty) line += ' ', ++used;
            line += word, used += columns, empty = false;
        }
        at = end + 1;
    }
    lines.push_back(line);
    return lines;
}

}  // namespace quorl::view
