// Writing the tool's files into the folder and saying so. Each writes
// through Folder::write and prints the red "could not write NAME" when
// that fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/formats.hpp"

namespace quorl {

class Console;
class Folder;

// "saved NAME" (or "saved 16 bit NAME") in white after the write.
bool save_map(Console& console, Folder& folder, const std::string& name, std::int32_t width, std::int32_t height,
              bool sixteen_bit, std::span<const std::uint8_t> pixels);
// The same for a .map already encoded (header and pixels).
bool save_map_file(Console& console, Folder& folder, const std::string& name, bool sixteen_bit, std::span<const std::uint8_t> file);
// "saving data to NAME" in white before the write. Tables are kept once
// made, so they are on the disk before they get their name.
bool save_table(Console& console, Folder& folder, const std::string& name, std::span<const std::uint8_t> table);
// No announcement: the caller has printed its own. Files that every run
// writes again (.map, .act, trn.txt) are only renamed into place.
bool save_file(Console& console, Folder& folder, const std::string& name, std::span<const std::uint8_t> data,
               Durability durability = Durability::kRenamed);

}  // namespace quorl
