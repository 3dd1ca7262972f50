#include <cstdio>
#include <random>

#include "formats/formats.hpp"
#include "platform/platform.hpp"

namespace quorl {
namespace {

// A name in the same folder that none of the tool's searches can match
// ("*.bmp", "*.tga", "*.act", the marker and the output names), so a file
// left behind by a killed run is never taken for a texture or palette.
std::string temporary_name_for(const std::string& name) {
    // One generator a thread: files may be written from two threads.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".quorl-%016llx.tmp",
                  static_cast<unsigned long long>(generator()));
    // Whatever folder part the name has stays in front ('/' everywhere,
    // '\\' as well on Windows).
    const size_t folder_end = name.find_last_of(platform::path_separator() == '/' ? "/" : "/\\");
    return (folder_end == std::string::npos ? std::string() : name.substr(0, folder_end + 1)) + suffix;
}

}  // namespace

bool write_file_replacing(const std::string& name, std::span<const std::uint8_t> data, Durability durability) {
    // A file the user marked read-only (or this process may not write) is
    // kept, as opening it for writing would have failed; the rename below
    // would not ask.
    if (!platform::may_replace(name)) return false;
    const std::string temp = temporary_name_for(name);
    // fopen creates with the permissions an ordinary create gives (0666
    // less the umask), which the renamed file keeps.
    std::FILE* out = platform::open_file(temp, "wb");
    if (out == nullptr) return false;
    bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    // A file renamed into place before its bytes reach the disk can come
    // back empty after a power cut, under its final name.
    if (written && durability == Durability::kOnDisk) written = platform::flush_to_disk(out);
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed || !platform::replace_file(temp, name)) {
        platform::remove_file(temp);
        return false;
    }
    // The rename itself is kept in the folder; a folder that cannot be
    // flushed still holds the whole file.
    if (durability == Durability::kOnDisk) platform::flush_folder_of(name);
    return true;
}

}  // namespace quorl
