/*
 * Turns a BackupNote into the text of a note and back. The text is words for a person, a format
 * line, one "key: value" line per fact and an end line; reading skips the words and splits what
 * follows at the first ": ". Text without the format line goes to a second parser, which accepts
 * only the older wording, byte for byte. A malformed line or a missing end gives nullopt rather
 * than a partial note.
 */
#include "palette_tool/backup_note.hpp"

#include <cstdio>
#include <sstream>

#include "formats/folder_files.hpp"

namespace quorl::palette_tool {
namespace {

// The words for the modder; the program reads the lines after them.
const char kWords[] =
    "quorl-palette wrote this folder's palette. The palette and the tables that\n"
    "were here before it are kept beside it, their names followed by\n"
    ".before-palette (the lines below say which were there). quorl-palette\n"
    "--undo puts them back and removes this note. A run or undo that was\n"
    "stopped is finished by running the same command again.\n";

// The whole note of the first version, with the fingerprint after it.
const char kFirstVersionWords[] =
    "quorl-palette wrote this folder's palette. The palette and the tables that\n"
    "were here before it are kept beside it, their names followed by\n"
    ".before-palette (a missing one was not there). quorl-palette --undo puts\n"
    "them back and removes this note.\n";

const char kFormatLine[] = "note format: 2";
const char kEndLine[] = "end of note";

// Exactly 16 hexadecimal digits, lower case only: "ABCDEF0123456789" is refused.
bool is_fingerprint(const std::string& text) {
    if (text.size() != 16) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// "NAME SIZE FINGERPRINT", the name possibly holding spaces.
std::optional<KeptRecord> parse_kept(const std::string& value) {
    // Cut from the right, since only the name may hold spaces: "my file.act 768 0123456789abcdef"
    // has its last space at 15 and the middle one at 11, which leaves "my file.act" and "768".
    const size_t last = value.rfind(' ');
    if (last == std::string::npos || last == 0) return std::nullopt;
    const size_t middle = value.rfind(' ', last - 1);
    if (middle == std::string::npos || middle == 0) return std::nullopt;
    KeptRecord record;
    record.existed = true;
    record.name = value.substr(0, middle);
    record.fingerprint = value.substr(last + 1);
    const std::string size = value.substr(middle + 1, last - middle - 1);
    // Nineteen digits at most, so the sum below cannot overflow: 9,999,999,999,999,999,999 is
    // still under 2^64.
    if (size.empty() || size.size() > 19 || !is_fingerprint(record.fingerprint)) return std::nullopt;
    for (char c : size) {
        if (c < '0' || c > '9') return std::nullopt;
        record.size = record.size * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return record;
}

std::optional<BackupNote> parse_first_version(const std::string& text) {
    const std::string head = std::string(kFirstVersionWords) + kPaletteNoteLine;
    // The 17 bytes after the head are the 16 digits and the line end.
    if (text.size() != head.size() + 17 || text.compare(0, head.size(), head) != 0 || text.back() != '\n')
        return std::nullopt;
    const std::string fingerprint = text.substr(head.size(), 16);
    if (!is_fingerprint(fingerprint)) return std::nullopt;
    // The older form lists no files, so files gets no records here; first_version tells the caller
    // why.
    BackupNote note;
    note.palette_written = fingerprint;
    note.first_version = true;
    return note;
}

}  // namespace

// Nothing is escaped, so names and values must hold no line break. first_version is not written: a
// note read from the older form comes out in the current one.
std::string serialise_note(const BackupNote& note) {
    std::string text = kWords;
    text += std::string(kFormatLine) + "\n";
    for (const KeptRecord& file : note.files) {
        if (file.existed)
            text += "kept: " + file.name + " " + std::to_string(file.size) + " " + file.fingerprint + "\n";
        else
            text += "none: " + file.name + "\n";
    }
    if (note.palette_written) text += kPaletteNoteLine + *note.palette_written + "\n";
    if (note.palette_writing) text += "palette writing: " + *note.palette_writing + "\n";
    if (note.chosen) text += "chosen: " + *note.chosen + "\n";
    for (const auto& [key, value] : note.extra) text += key + ": " + value + "\n";
    text += std::string(kEndLine) + "\n";
    return text;
}

std::optional<BackupNote> parse_note(const std::string& text) {
    if (text.find(kFormatLine) == std::string::npos) return parse_first_version(text);
    std::istringstream lines(text);
    std::string line;
    // The words before the format line are for the modder alone.
    while (std::getline(lines, line) && line != kFormatLine) {
    }
    // The format text was found, but only inside a longer line.
    if (line != kFormatLine) return std::nullopt;
    BackupNote note;
    bool ended = false;
    // sizeof counts the closing null, so 3 less drops it and the final ": ", leaving the key as
    // the split below yields it.
    const std::string written_key(kPaletteNoteLine, sizeof kPaletteNoteLine - 3);
    while (std::getline(lines, line)) {
        if (ended) return std::nullopt;  // nothing after the end
        if (line == kEndLine) {
            ended = true;
            continue;
        }
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || colon == 0) return std::nullopt;
        const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
        // Sets a field that may appear once; a second line with the same key makes the whole note
        // invalid.
        const auto once = [&](std::optional<std::string>& field, bool fingerprint) {
            if (field || (fingerprint && !is_fingerprint(value))) return false;
            field = value;
            return true;
        };
        if (key == "kept") {
            const auto record = parse_kept(value);
            if (!record) return std::nullopt;
            note.files.push_back(*record);
        } else if (key == "none") {
            if (value.empty()) return std::nullopt;
            note.files.push_back(KeptRecord{value, false, 0, {}});
        } else if (key == written_key) {
            if (!once(note.palette_written, true)) return std::nullopt;
        } else if (key == "palette writing") {
            if (!once(note.palette_writing, true)) return std::nullopt;
        } else if (key == "chosen") {
            if (!once(note.chosen, false)) return std::nullopt;
        } else {
            // Unknown keys are kept in order, repeats included, so serialise_note can write them
            // back.
            note.extra.emplace_back(key, value);
        }
    }
    // Cut short: the end line and its line end are the last bytes.
    if (!ended || text.empty() || text.back() != '\n') return std::nullopt;
    return note;
}

}  // namespace quorl::palette_tool
