// Whole files read and written: a file is read at once into memory, and
// written under a temporary name, then renamed into place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorl {

// The contents of a regular file, or nothing (missing, a folder, unreadable).
// At most max_bytes are read.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& name,
                                                           std::uint64_t max_bytes);
// The same into data, whose memory is used again from file to file. False
// (data then undefined) when the file is missing, not a regular file or
// cannot be read.
bool read_regular_file(const std::string& name, std::uint64_t max_bytes, std::vector<std::uint8_t>& data);

// How far a written file has gone when write_file_replacing returns.
enum class Durability : std::uint8_t {
    // Renamed into place whole; its bytes may still be in the system's
    // cache, so a power cut may leave the name holding an empty or partly
    // written file. Right for files that every run writes again.
    kRenamed,
    // Its bytes on the disk before the rename, and the folder flushed after
    // it where the system allows: for files that are kept once made.
    kOnDisk,
};

// Writes data to a temporary file in the same folder and renames it over
// name, so that name only ever holds a complete file. False on failure
// (nothing is left behind), and at once when a file of that name exists
// that this process may not write (marked read-only): it is kept as it is.
// After a failure the system's error code is the failed step's, for
// could_not_write (failure_words.hpp) to name the reason.
bool write_file_replacing(const std::string& name, std::span<const std::uint8_t> data,
                          Durability durability = Durability::kRenamed);

}  // namespace quorl
