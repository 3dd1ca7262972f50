// The note quorl-palette leaves beside the files it kept
// (FOLDER.before-palette.txt): a few lines of plain words for the modder,
// then one "key: value" line each:
//
//   note format: 2
//   kept: NAME SIZE FINGERPRINT    a file that was there, kept as
//                                  NAME.before-palette (fingerprint as
//                                  palette_fingerprint gives it)
//   none: NAME                     a file that was not there
//   palette written: FINGERPRINT   the palette quorl-palette put in place
//                                  (quorl-view reads this line)
//   palette writing: FINGERPRINT   one being put in place (while a run
//                                  switches palettes; gone once it is in)
//   chosen: TEXT                   when the palette was chosen
//   ...                            any other "key: value" line, kept as it
//                                  is and in its order when the note is
//                                  written again
//   end of note
//
// The four files are recorded in the order FOLDER.act, .tbl, .alb, .lum.
// To carry something new, give BackupNote a field and read and write it
// here (or leave it to `extra`, which keeps unknown lines as they are).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorl::palette_tool {

struct KeptRecord {
    std::string name;
    bool existed = false;     // false: "none", there was no such file
    std::uint64_t size = 0;   // of the file that was there
    std::string fingerprint;  // of the file that was there
};

struct BackupNote {
    std::vector<KeptRecord> files;
    std::optional<std::string> palette_written;
    std::optional<std::string> palette_writing;
    std::optional<std::string> chosen;
    std::vector<std::pair<std::string, std::string>> extra;  // other lines, in order
    // Read from the note of the first version, which records no files:
    // the caller fills them in from the kept files and writes it anew.
    bool first_version = false;
};

std::string serialise_note(const BackupNote& note);

// The note of the text, or nothing when it is none of quorl-palette's
// notes as it writes them (other text, edited, cut short).
std::optional<BackupNote> parse_note(const std::string& text);

}  // namespace quorl::palette_tool
