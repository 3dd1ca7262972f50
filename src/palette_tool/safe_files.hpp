// FOLDER.act and the three tables of a folder, and what
// quorl-palette keeps of them. The state is read from the files each time,
// against the note (backup_note.hpp) that records what was there before
// the first run: each of the four files was there (and is now either at
// its own name or kept as NAME + kKeptSuffix, byte for byte) or was not.
// Every step is one rename or one file written whole and flushed, in an
// order that leaves the modder's files in one of those two places at
// every moment; a run or undo that stopped is finished by running it
// again. docs/PALETTE.md describes the steps and how each state is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "palette_tool/backup_note.hpp"
#include "rules/folder.hpp"

namespace quorl::palette_tool {

using Bytes = std::vector<std::uint8_t>;

struct WriteResult {
    std::vector<std::string> lines;  // what was done, for the console
    std::string refusal;             // the files are not as the note says: nothing was changed
    std::string failure;             // "could not write ...": running again finishes it
};

struct UndoResult {
    bool nothing_to_undo = false;
    std::vector<std::string> lines;
    std::string refusal;
    std::string failure;
};

// "key: value" lines for the note, as (key, value).
using NoteLines = std::vector<std::pair<std::string, std::string>>;

class KeptFiles {
public:
    // The files of folder (its name) in the folder place.
    KeptFiles(std::string folder, Folder place);

    bool exists(const std::string& name) const;
    // Why quorl-palette may not go on in this folder (a note that does not
    // match the files, a kept file missing or not a plain file); nothing
    // when it may. Changes nothing.
    std::optional<std::string> refusal() const;
    // Writes the palette as FOLDER.act, keeping what was there first; the
    // note records the choice's lines with it.
    WriteResult write_palette(const Bytes& palette, const NoteLines& choice = {});
    UndoResult undo();

private:
    struct State;
    std::optional<std::string> read_state(State& state) const;
    // The name the platform knows a file of the folder by.
    std::string at(const std::string& name) const { return place_.file_name(name); }

    Folder place_;
    std::string folder_;
    std::vector<std::string> names_;  // FOLDER.act and the three tables
    std::string note_;
};

}  // namespace quorl::palette_tool
