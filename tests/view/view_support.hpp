// Helpers of the viewer's tests: previews made in-process, PNG files
// decoded back, folders prepared by the tool itself.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "palette/colour.hpp"
#include "support/test_support.hpp"
#include "view/preview.hpp"

namespace quorl::testing {

// A decoded PNG as red, green, blue bytes.
struct Png {
    int width = 0;
    int height = 0;
    Bytes rgb;
    std::array<std::uint8_t, 3> at(int x, int y) const;
};
// Fails the test (and returns an empty image) when the bytes are not a PNG.
Png decode_png(const Bytes& file);
std::array<std::uint8_t, 3> rgb_of(const Rgb& colour);

// A preview made in-process of folder, with the palette its .act file
// holds; the pictures kept in memory by their names.
struct Preview {
    view::FolderPreview model;
    std::map<std::string, Bytes> files;
    std::string console;

    // The picture of that title (a file name), decoded; fails the test
    // when there is none.
    Png picture(const std::string& title) const;
    const view::Picture* find(const std::string& title) const;
    // The findings (or notes) about file whose text holds words.
    std::vector<view::Message> findings_about(const std::string& file, const std::string& words = "") const;
    std::vector<view::Message> notes_about(const std::string& file, const std::string& words = "") const;
};
Preview preview_of(const std::filesystem::path& folder);
// The messages with each group replaced by its members.
std::vector<view::Message> each_file(const std::vector<view::Message>& messages);
// All findings and notes, one a line, for failure messages.
std::string listed(const std::vector<view::Message>& messages);

struct ViewRun {
    int status = -1;
    std::string text;
};
// The whole command in-process, its console captured.
ViewRun run_view(const std::vector<std::string>& args);

// Runs quorl over the folder in-process, as a modder does before looking.
void run_quorl(const std::filesystem::path& folder);

// Colours that differ in every entry (by red), none of them the chart's
// own greys.
Palette distinct_palette();
void write_palette(const std::filesystem::path& path, const Palette& palette);

// A 24-bit bitmap whose pixel (x, y) of the stored rows is a colour that
// differs per pixel and per seed.
Bytes patterned_bmp24(int width, int height, int seed);

}  // namespace quorl::testing
