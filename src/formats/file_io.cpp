#include "formats/file_io.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/failures.hpp"
#include "platform/platform.hpp"

namespace quorl {
namespace {

// Buffers from this size on may come straight from the system (the C
// library's first threshold for that); for memory already in use, asking
// costs a call and no more.
constexpr size_t kAnnouncedReadBytes = size_t{128} << 10;

}  // namespace

bool read_regular_file(const std::string& name, std::uint64_t max_bytes, std::vector<std::uint8_t>& data) {
    std::error_code error;
    const std::filesystem::path path = platform::file_path(name);
    if (!std::filesystem::is_regular_file(path, error)) return false;
    // The size the file has now: read in one go. A file that changes while
    // it is read is read to its end all the same, in chunks.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::FILE* in = platform::open_file(name, "rb");
    if (in == nullptr) return false;
    const auto whole = static_cast<size_t>(error ? 0 : std::min<std::uint64_t>(size, max_bytes));
    if (whole > data.capacity() && whole >= kAnnouncedReadBytes) {
        // A new large buffer comes from the system untouched: its pages
        // are asked for in one call rather than a fault each as the bytes
        // are zeroed and read in. Its old bytes are not kept.
        data.clear();
        data.reserve(whole);
        platform::prepare_for_writing(data.data(), whole);
    }
    data.resize(whole);
    size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), in);
    constexpr size_t kChunk = 1 << 16;
    std::uint8_t probe;
    while (got == data.size() && got < max_bytes && std::fread(&probe, 1, 1, in) == 1) {
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(kChunk, max_bytes - got));
        data.resize(got + want);
        data[got++] = probe;
        got += std::fread(data.data() + got, 1, want - 1, in);
    }
    data.resize(got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    return !failed;
}

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& name,
                                                           std::uint64_t max_bytes) {
    std::vector<std::uint8_t> data;
    if (!read_regular_file(name, max_bytes, data)) return std::nullopt;
    return data;
}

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
        // The caller may ask why (failure_words.hpp): the clean-up keeps the
        // failure's own error code.
        const long code = platform::last_error_code();
        platform::remove_file(temp);
        platform::restore_error_code(code);
        return false;
    }
    // The rename itself is kept in the folder; a folder that cannot be
    // flushed still holds the whole file.
    if (durability == Durability::kOnDisk) platform::flush_folder_of(name);
    return true;
}

}  // namespace quorl
