#include "pipeline/saving.hpp"

#include "console/console.hpp"
#include "formats/failure_words.hpp"
#include "formats/formats.hpp"
#include "rules/folder.hpp"

namespace quorl {

bool save_file(Console& console, Folder& folder, const std::string& name, std::span<const std::uint8_t> data,
               Durability durability) {
    if (folder.write(name, data, durability)) return true;
    console.failure_line(could_not_write(name, folder.file_name(name), "quorl"));
    return false;
}

bool save_map(Console& console, Folder& folder, const std::string& name, std::int32_t width, std::int32_t height,
              bool sixteen_bit, std::span<const std::uint8_t> pixels) {
    return save_map_file(console, folder, name, sixteen_bit, encode_map(width, height, sixteen_bit, pixels));
}

bool save_map_file(Console& console, Folder& folder, const std::string& name, bool sixteen_bit, std::span<const std::uint8_t> file) {
    if (!save_file(console, folder, name, file)) return false;
    console.write_in(kWhite, (sixteen_bit ? "saved 16 bit " : "saved ") + name + "\n");
    return true;
}

bool save_table(Console& console, Folder& folder, const std::string& name, std::span<const std::uint8_t> table) {
    console.write_in(kWhite, "saving data to " + name + "\n");
    // A table that exists is kept by every later run, so it must not be
    // left broken by a power cut: it goes to the disk before it is named.
    return save_file(console, folder, name, table, Durability::kOnDisk);
}

}  // namespace quorl
