// Any bytes as a palette file: read through a real file as the pipeline
// reads one, then spliced in as a terrain palette.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "rules/events.hpp"
#include "rules/folder.hpp"
#include "rules/palette_rules.hpp"

namespace {

// One scratch file name for the whole fuzzing process. The file is removed
// after every input (libFuzzer may end the process without running exit
// handlers).
const std::string& scratch_file() {
    static const std::string name =
        (std::filesystem::temp_directory_path() / ("quorl-fuzz-" + std::to_string(getpid()) + ".act")).string();
    return name;
}

// The folder the scratch file lies in, as the rules read a folder.
const quorl::Folder& scratch_folder() {
    static const quorl::Folder folder = [] {
        auto found = quorl::Folder::at(std::filesystem::temp_directory_path().string());
        if (!found) std::abort();
        return *found;
    }();
    return folder;
}

bool read_through_file(const std::uint8_t* data, size_t size, quorl::Palette& palette) {
    std::FILE* out = std::fopen(scratch_file().c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    if (std::fclose(out) != 0) std::abort();
    const bool read = quorl::read_palette_file(scratch_folder(), std::filesystem::path(scratch_file()).filename().string(), palette);
    std::remove(scratch_file().c_str());
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using quorl::Palette;
    // The file's bytes replace the start of the palette; the rest stays.
    Palette before;
    for (size_t i = 0; i < sizeof(Palette); ++i)
        reinterpret_cast<std::uint8_t*>(before.data())[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Palette read = before;
    if (!read_through_file(data, size, read)) std::abort();
    const size_t taken = std::min(size, sizeof(Palette));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.data());
    if (taken > 0 && std::memcmp(bytes, data, taken) != 0) std::abort();
    if (std::memcmp(bytes + taken, reinterpret_cast<const std::uint8_t*>(before.data()) + taken,
                    sizeof(Palette) - taken) != 0)
        std::abort();

    // Spliced in: only entries 96..223 change, taken from 0..127 or 96..223.
    quorl::Events events;
    const quorl::Palette world = quorl::spliced(read, quorl::default_objects_palette(), events);
    bool shifted = false;
    for (const quorl::Event& event : events)
        shifted = shifted || event.text.find("shifting index 0 to 96") != std::string::npos;
    const int first = shifted ? 0 : 96;
    for (int e = 0; e < 256; ++e) {
        const auto& got = world[static_cast<size_t>(e)];
        const bool terrain = e >= 96 && e <= 223;
        const auto& want = terrain ? read[static_cast<size_t>(e - 96 + first)]
                                   : quorl::default_objects_palette()[static_cast<size_t>(e)];
        if (!(got == want)) std::abort();
    }
    return 0;
}
