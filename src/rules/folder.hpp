// A folder as the rules see it: its path, the names it holds in the
// tool's listing order, and its files read by name. Listed once when
// made; a folder made in memory holds its files itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_io.hpp"

namespace quorl {

class Folder {
public:
    // The current directory as it is now (path: its full name, when the
    // system gives it); its files are read by their names alone.
    static Folder current();
    // The folder at path (as the user gave it or a full path), the current
    // directory unchanged; nothing when it cannot be listed. Its files are
    // read and written as path, the platform's separator, name.
    static std::optional<Folder> at(const std::string& path);
    // A folder of the given files (name, bytes), nothing else on disk.
    static Folder in_memory(std::string path, std::map<std::string, std::vector<std::uint8_t>> files);

    const std::string& path() const { return path_; }
    // Every name, as the folder stores it, in listing order.
    const std::vector<std::string>& names() const { return names_; }
    // The names matching an exact name or a "*.ext" pattern, letter case
    // ignored, in listing order.
    std::vector<std::string> entries(std::string_view pattern) const;
    // Whether an entry of that name (letter case ignored) is there.
    bool has(std::string_view name) const;

    // The file's bytes into data (its memory used again), at most
    // max_bytes of them; false when it is not a regular file that can be
    // read.
    bool read(const std::string& name, std::uint64_t max_bytes, std::vector<std::uint8_t>& data) const;
    // "could not read NAME; " and why, for a file read could not take
    // (program: the one to run again).
    std::string could_not_read(const std::string& name, std::string_view program) const;
    // Writes a whole file under that name (written under a temporary name
    // first, so that the name only ever holds a complete file; in memory,
    // at once), as far as durability says. False when it could not be
    // written. The folder's listing holds the name from then on.
    bool write(const std::string& name, std::span<const std::uint8_t> data,
               Durability durability = Durability::kRenamed);
    // The name a file of the folder goes by for the platform.
    std::string file_name(const std::string& name) const;

private:
    std::string path_;
    std::string prefix_;  // what file names are given before a name
    std::vector<std::string> names_;
    std::optional<std::map<std::string, std::vector<std::uint8_t>>> memory_;
};

// A folder's name as the tool and its companions take it: the text after
// the last separator of its full path ("" for a root).
std::string folder_name_of(const std::string& full_path, char separator);

}  // namespace quorl
