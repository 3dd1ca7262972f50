/*
 * Gives the viewer's tests previews held in memory and folders to make them from. A preview starts
 * from the folder's .act file; building it fills both the model and a map of written files keyed
 * by name. Looking up a title finds a picture in the model, whose PNG name then leads to the bytes
 * in that map, which are decoded for comparing single pixels. Failures are reported through
 * GoogleTest without throwing, and an empty value is returned, so callers carry on with that.
 */
#include "view_support.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include "cli/driver.hpp"
#include "platform/platform.hpp"
#include "rules/folder.hpp"
#include "view/viewer.hpp"

namespace quorl::testing {
namespace fs = std::filesystem;

std::array<std::uint8_t, 3> Png::at(int x, int y) const {
    // Rows are packed without padding, three bytes a pixel: in an image 4 wide, pixel (2, 1)
    // starts at (1 × 4 + 2) × 3 = 18. Nothing checks the range, so x and y must lie inside the
    // image.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Png decode_png(const Bytes& file) {
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        ADD_FAILURE() << "not a PNG: " << image.message;
        return out;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it. The
    // row stride of 0 passed below means tightly packed rows, as at() expects.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "PNG not decoded: " << image.message;
        // By now out.rgb has its full size but no picture, so a fresh empty image is returned
        // instead.
        return Png{};
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

std::array<std::uint8_t, 3> rgb_of(const Rgb& colour) { return {colour.red, colour.green, colour.blue}; }

// The first match wins: palette, then each texture's source before its maps, then other maps, then
// tables. The pointer refers into model and lasts only as long as that does.
const view::Picture* Preview::find(const std::string& title) const {
    const auto in = [&](const view::Picture& p) { return p.title == title; };
    if (in(model.palette)) return &model.palette;
    for (const auto* list : {&model.textures, &model.other_maps}) {
        for (const auto& texture : *list) {
            if (in(texture.source_picture)) return &texture.source_picture;
            for (const auto& map : texture.maps)
                if (in(map)) return &map;
        }
    }
    for (const auto& table : model.tables)
        if (in(table.picture)) return &table.picture;
    return nullptr;
}

Png Preview::picture(const std::string& title) const {
    const view::Picture* p = find(title);
    if (p == nullptr || p->png.empty() || files.count(p->png) == 0) {
        ADD_FAILURE() << "no picture of " << title;
        return Png{};
    }
    Png png = decode_png(files.at(p->png));
    EXPECT_EQ(png.width, p->width) << title;
    EXPECT_EQ(png.height, p->height) << title;
    return png;
}

namespace {

// Searches groups at any depth, a group before its members; members are searched even when the
// group itself does not match.
std::vector<view::Message> about(const std::vector<view::Message>& messages, const std::string& file,
                                 const std::string& words) {
    std::vector<view::Message> out;
    for (const auto& m : messages) {
        if (m.file == file && m.text.find(words) != std::string::npos) out.push_back(m);
        for (const auto& member : about(m.members, file, words)) out.push_back(member);
    }
    return out;
}

}  // namespace

std::vector<view::Message> Preview::findings_about(const std::string& file, const std::string& words) const {
    return about(model.findings, file, words);
}

std::vector<view::Message> Preview::notes_about(const std::string& file, const std::string& words) const {
    std::vector<view::Message> out = about(model.notes, file, words);
    for (const auto& m : about(model.details, file, words)) out.push_back(m);
    return out;
}

// Opens one level only: a group of three members gives three messages and is itself dropped.
std::vector<view::Message> each_file(const std::vector<view::Message>& messages) {
    std::vector<view::Message> out;
    for (const auto& m : messages) {
        if (m.members.empty()) out.push_back(m);
        out.insert(out.end(), m.members.begin(), m.members.end());
    }
    return out;
}

std::string listed(const std::vector<view::Message>& messages) {
    std::string out;
    for (const auto& m : messages) {
        out += "  " + m.file + ": " + m.text + "; " + m.advice + "\n";
        for (const auto& member : m.members) out += "    " + member.file + ": " + member.text + "\n";
    }
    return out;
}

Preview preview_of(const fs::path& folder) {
    const std::string name = folder.filename().string();
    const Bytes act = read_file(folder / (name + ".act"));
    Palette palette{};
    EXPECT_EQ(act.size(), sizeof(Palette));
    // A short file has already failed the check above; copying the smaller size avoids reading
    // past its end and leaves the remaining entries zero.
    std::copy_n(act.begin(), std::min(act.size(), sizeof(Palette)), reinterpret_cast<std::uint8_t*>(palette.data()));
    Preview preview;
    CaptureConsole console;
    const std::optional<Folder> files = Folder::at(folder.string());
    EXPECT_TRUE(files.has_value());
    if (!files) return preview;
    preview.model = view::build_preview(*files, name, palette, console,
                                        [&](const std::string& file, std::span<const std::uint8_t> bytes) {
                                            // A name written twice keeps only the later bytes.
                                            preview.files[file].assign(bytes.begin(), bytes.end());
                                            return true;
                                        });
    preview.console = console.text();
    return preview;
}

ViewRun run_view(const std::vector<std::string>& args) {
    CaptureConsole console;
    ViewRun run;
    run.status = view::run_viewer(args, console);
    run.text = console.text();
    return run;
}

void run_quorl(const fs::path& folder) {
    // The tool leaves the current directory in the folder it ends with.
    ScopedCurrentDirectory here(folder);
    CaptureConsole console;
    run_tool({platform::path_name(folder)}, console, [] { return 0; });
}

// Green and blue wrap at 256: entry 40 has green 283 - 256 = 27. Green minus red is 6e + 3, which
// is odd, so the two are never equal and no entry is a grey.
Palette distinct_palette() {
    Palette palette;
    for (int e = 0; e < 256; ++e)
        palette[static_cast<size_t>(e)] = Rgb{static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(e * 7 + 3),
                                              static_cast<std::uint8_t>(250 - e)};
    return palette;
}

void write_palette(const fs::path& path, const Palette& palette) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(palette.data());
    write_file(path, Bytes(bytes, bytes + sizeof(Palette)));
}

// Bytes wrap at 256, so the first two alone tell pixels apart up to 16 by 16. With seed 1, pixel
// (2, 3) is 33, 51, 11.
Bytes patterned_bmp24(int width, int height, int seed) {
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rows.push_back(static_cast<std::uint8_t>(x * 16 + seed));
            rows.push_back(static_cast<std::uint8_t>(y * 16 + seed * 3));
            rows.push_back(static_cast<std::uint8_t>(x * y + seed * 5));
        }
    }
    return make_bmp24(width, height, rows);
}

}  // namespace quorl::testing
