// A whole folder run over a small folder laid out from the input, in a
// fresh temporary folder. After the run every file under a final name
// must be complete, and no temporary file may be left.
//
// Input layout:
//   byte 0      flags: 1 "dither" file, 2 "DITHER" folder, 4 an empty
//               Fz.tbl, 8 an empty Fz.lum, 32 an empty Fz.alb (tables
//               that exist are not built, which makes a run much faster),
//               16 run the folder twice
//   then records, each
//               a name byte: low 7 bits pick a name from kNames, or 0x7f
//                 for a name of its own (a length byte, then the bytes;
//                 '/' and NUL become '_', "." and ".." are skipped);
//                 bit 7 makes the entry a folder instead of a file
//               a 16-bit little-endian length, then that many bytes
//               (cut at the end of the input)
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.hpp"
#include "large_pictures.hpp"
#include "pipeline/folder_run.hpp"
#include "pipeline/run_context.hpp"
#include "rules/folder.hpp"

namespace {
namespace fs = std::filesystem;

const char* const kNames[] = {"a0.bmp", "a1.bmp", "b.bmp",   "C0.BMP",      "d0.tga",
                              "e.tga",  "f1.tga", "t.act",   "objects.act", "fog.bmp",
                              "z.act",  "Fz.act", "g0.tga",  "H.TGA",       "FOG.BMP"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
const char kFolderName[] = "Fz";

void write_bytes(const fs::path& path, const std::uint8_t* data, size_t size) {
    if (quorl_fuzz::is_large_run_length_bitmap(data, size)) return;  // left out, as if never there
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;  // a name the file system refuses
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
}

void lay_out(const fs::path& dir, const std::uint8_t* data, size_t size) {
    const std::uint8_t flags = data[0];
    if (flags & 1) write_bytes(dir / "dither", nullptr, 0);
    std::error_code error;
    if (flags & 2) fs::create_directory(dir / "DITHER", error);
    if (flags & 4) write_bytes(dir / "Fz.tbl", nullptr, 0);
    if (flags & 8) write_bytes(dir / "Fz.lum", nullptr, 0);
    if (flags & 32) write_bytes(dir / "Fz.alb", nullptr, 0);
    size_t at = 1;
    while (at < size) {
        const std::uint8_t pick = data[at++];
        std::string name;
        if ((pick & 0x7f) == 0x7f) {
            if (at >= size) return;
            const size_t stated = data[at++];
            const size_t length = std::min(stated, size - at);
            name.assign(reinterpret_cast<const char*>(data + at), length);
            at += length;
            for (char& c : name)
                if (c == '/' || c == '\0') c = '_';
            if (name.empty() || name == "." || name == "..") continue;
        } else {
            name = kNames[(pick & 0x7f) % kNameCount];
        }
        size_t length = 0;
        if (at + 2 <= size) length = data[at] | (data[at + 1] << 8);
        at = std::min(at + 2, size);
        length = std::min(length, size - at);
        if (pick & 0x80) {
            fs::create_directory(dir / name, error);
        } else {
            write_bytes(dir / name, data + at, length);
        }
        at += length;
    }
}

// The first bytes of a file (at most 8).
std::vector<std::uint8_t> head(const fs::path& path) {
    std::vector<std::uint8_t> bytes(8);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), 8);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::uint32_t u32(const std::vector<std::uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t(d[at + 3]) << 24);
}

bool has_extension(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    return name.size() >= n && name.compare(name.size() - n, n, extension) == 0;
}

// Every file the run wrote is whole; the files the input laid out are
// not judged.
void check_outputs(const fs::path& dir, const std::vector<std::string>& laid_out) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(laid_out.begin(), laid_out.end(), name) != laid_out.end()) continue;
        if (name.rfind(".quorl-", 0) == 0) std::abort();  // a temporary file left behind
        if (!entry.is_regular_file()) std::abort();
        const std::uint64_t size = entry.file_size();
        if (name == "Fz.act") {
            if (size != 768) std::abort();
        } else if (name == "Fz.tbl" || name == "Fz.alb" || name == "Fz.lum") {
            if (size != 65536) std::abort();
        } else if (name == "trn.txt") {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) std::abort();
            if (text.size() < 2 || text.back() != '\n') std::abort();
        } else if (has_extension(name, ".map")) {
            const auto bytes = head(entry.path());
            if (bytes.size() < 8) std::abort();
            const std::uint32_t first = u32(bytes, 0), height = u32(bytes, 4);
            const std::uint64_t row = first < 65536 ? first : first - 65536;
            if (first >= 65536 && (first >> 16) != 1) std::abort();
            if (size != 8 + row * height) std::abort();
        } else {
            std::abort();  // nothing else is ever written
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const fs::path home = fs::current_path();

    std::string pattern = (fs::temp_directory_path() / "quorl-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path dir = pattern;
    lay_out(dir, data, size);
    std::vector<std::string> laid_out;
    for (const auto& entry : fs::directory_iterator(dir)) laid_out.push_back(entry.path().filename().string());

    if (chdir(dir.c_str()) != 0) std::abort();
    const int runs = (data[0] & 16) ? 2 : 1;
    for (int run = 0; run < runs; ++run) {
        quorl::CaptureConsole console;
        quorl::RunContext context(console);
        context.settings.folder_name = kFolderName;
        quorl::Folder folder = quorl::Folder::current();
        quorl::process_folder(context, folder);
    }
    if (chdir(home.c_str()) != 0) std::abort();
    check_outputs(dir, laid_out);
    std::error_code error;
    fs::remove_all(dir, error);
    return 0;
}
