// FOLDER.act and the three tables of the current directory, and the state
// quorl-palette keeps of them: the first run moves the palette and tables
// that were there aside (NAME + kKeptSuffix, names the tool never reads)
// and leaves a note that it holds them; later runs replace only their own
// palette; undo puts the kept state back. Each step checks first what it
// will need, so that a file that cannot be moved or written changes
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorl::palette_tool {

using Bytes = std::vector<std::uint8_t>;

struct WriteResult {
    std::vector<std::string> lines;  // what was done, for the console
    std::string failure;             // "could not write ...": nothing was changed
};

struct UndoResult {
    bool nothing_to_undo = false;
    std::vector<std::string> lines;
    std::string failure;
};

class KeptFiles {
public:
    explicit KeptFiles(std::string folder);

    bool exists(const std::string& name) const;
    // Writes the palette as FOLDER.act (keeping the earlier state on the
    // first run, removing tables made from an earlier output on later ones).
    // choice ("key: value" lines) goes into the note after the palette's
    // fingerprint.
    WriteResult write_palette(const Bytes& palette, const std::string& choice = "");
    UndoResult undo();

private:
    // The palette and the three tables: what the program writes or moves.
    std::vector<std::string> own_files() const;
    // The first of names that is there and may not be replaced.
    std::optional<std::string> first_locked(const std::vector<std::string>& names) const;

    std::string act_;
    std::vector<std::string> tables_;
    std::string note_;
};

}  // namespace quorl::palette_tool
