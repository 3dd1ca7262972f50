/*
 * Puts what the palette pass and the texture stage learn about a source on the console. Nothing is
 * kept between calls, so lines appear in the order the caller asks for them. In the palette pass,
 * count_source passes its histogram work to report_source as a callback, which places the counting
 * between the two groups of lines.
 */
#include "pipeline/stage_lines.hpp"

#include "console/console.hpp"
#include "palette/palette_generation.hpp"
#include "pipeline/palette_assembly.hpp"
#include "rules/folder_steps.hpp"

namespace quorl {

void print_section_header(Console& console, const std::string& title) {
    const char rule[] = "-------------------------------------------------------------------------------\n";
    // The std::string is needed because two plain character arrays cannot be joined with +.
    console.write_in(kYellow, std::string("\n") + rule + title + "\n" + rule);
}

void print_eight_bit_notice(Console& console) { console.write_in(kRed, kEightBitNotice); }

void print_when_none(Console& console, const std::vector<TextureSource>& sources, SourceKind kind) {
    if (count_sources(sources, kind) == 0)
        console.line(std::string("no ") + source_extension(kind) + " textures found");
}

void print_failed(Console& console, const std::string& reason) { console.failure_line("Failed. " + reason); }

void report_source(Console& console, const TextureSource& source, const TextureRead& read,
                   const std::function<void()>& count_colours) {
    const PassLines lines = palette_pass_lines(source, read);
    print_events(console, lines.before);
    // Called at most once, before this function returns, so the callback may capture its caller's
    // locals by reference.
    if (lines.counted) count_colours();
    print_events(console, lines.after);
}

void count_source(Console& console, ColourHistogram& histogram, const TextureSource& source, const TextureRead& read,
                  const SourceImage& image) {
    report_source(console, source, read, [&] { accumulate_histogram(histogram, image); });
}

void print_loading(Console& console, const std::string& source, bool auto_mip) {
    // No newline here: whatever is printed next continues this line.
    console.write("\nloading " + source + "...");
    if (auto_mip) console.write_in(kYellow, " auto-mipping enabled...");
}

void print_read_outcome(Console& console, const std::string& failure, bool sixteen_bit) {
    // An empty reason means success; sixteen_bit only matters then.
    if (!failure.empty()) print_failed(console, failure);
    else console.line(sixteen_bit ? "32 bit tga OK" : "OK");
}

void print_chain_stopped(Console& console, std::int32_t width, std::int32_t height) {
    console.line_in(kYellow, "mip chain stopped: " + std::to_string(width) + " x " + std::to_string(height) +
                                 " cannot be halved");
}

}  // namespace quorl
