#include <algorithm>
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

void put_map_header(std::int32_t width, std::int32_t height, bool sixteen_bit,
                    std::span<std::uint8_t, kMapHeaderBytes> header) {
    // Bytes 0..1: row length in bytes; bytes 2..3: 1 for the ARGB4444 form.
    const std::uint32_t first = sixteen_bit ? static_cast<std::uint32_t>(width) * 2 + 65536
                                            : static_cast<std::uint32_t>(width);
    const auto second = static_cast<std::uint32_t>(height);
    for (int i = 0; i < 4; ++i) {
        header[static_cast<size_t>(i)] = static_cast<std::uint8_t>(first >> (8 * i));
        header[static_cast<size_t>(4 + i)] = static_cast<std::uint8_t>(second >> (8 * i));
    }
}

std::vector<std::uint8_t> encode_map(std::int32_t width, std::int32_t height, bool sixteen_bit,
                                     std::span<const std::uint8_t> pixels) {
    std::vector<std::uint8_t> out(kMapHeaderBytes + pixels.size());
    put_map_header(width, height, sixteen_bit, std::span<std::uint8_t, kMapHeaderBytes>(out.data(), kMapHeaderBytes));
    std::copy(pixels.begin(), pixels.end(), out.begin() + kMapHeaderBytes);
    return out;
}

}  // namespace quorl
