#include <cstdio>
#include <filesystem>
#include <random>

#include "formats/formats.hpp"

namespace quorl {
namespace {

// A name in the same folder that none of the tool's searches can match
// ("*.bmp", "*.tga", "*.act", the marker and the output names), so a file
// left behind by a killed run is never taken for a texture or palette.
std::string temporary_name_for(const std::string& name) {
    static std::mt19937_64 generator{std::random_device{}()};
    const std::filesystem::path final_path(name);
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".quorl-%016llx.tmp",
                  static_cast<unsigned long long>(generator()));
    std::filesystem::path temp = final_path.parent_path() / suffix;
    return temp.string();
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

bool write_file_replacing(const std::string& name, std::span<const std::uint8_t> data) {
    const std::string temp = temporary_name_for(name);
    // fopen creates with the permissions an ordinary create gives (0666
    // less the umask), which the renamed file keeps.
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    const bool closed = std::fclose(out) == 0;
    std::error_code error;
    if (written && closed) {
        std::filesystem::rename(temp, name, error);
        if (!error) return true;
    }
    std::filesystem::remove(temp, error);
    return false;
}

std::vector<std::uint8_t> encode_map(std::int32_t width, std::int32_t height, bool sixteen_bit,
                                     std::span<const std::uint8_t> pixels) {
    std::vector<std::uint8_t> out;
    out.reserve(8 + pixels.size());
    // Bytes 0..1: row length in bytes; bytes 2..3: 1 for the ARGB4444 form.
    const std::uint32_t first = sixteen_bit ? static_cast<std::uint32_t>(width) * 2 + 65536
                                            : static_cast<std::uint32_t>(width);
    put_u32(out, first);
    put_u32(out, static_cast<std::uint32_t>(height));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

}  // namespace quorl
