#include "pipeline/stage_lines.hpp"

#include "console/console.hpp"
#include "palette/palette_generation.hpp"

namespace quorl {

void print_section_header(Console& console, const std::string& title) {
    const char rule[] = "-------------------------------------------------------------------------------\n";
    console.write_in(kYellow, std::string("\n") + rule + title + "\n" + rule);
}

void print_eight_bit_notice(Console& console) { console.write_in(kRed, " WARNING! 8 bit source image... "); }

void print_when_none(Console& console, const std::vector<TextureSource>& sources, SourceKind kind) {
    if (count_sources(sources, kind) == 0)
        console.line(std::string("no ") + source_extension(kind) + " textures found");
}

void report_source(Console& console, const TextureSource& source, const Decoded& decoded,
                   const std::function<void()>& count_colours) {
    if (source.kind == SourceKind::kBitmap) {
        console.write("Loading " + source.name + "...");
        if (decoded && decoded.bits == 8) print_eight_bit_notice(console);
        if (decoded) {
            count_colours();
            console.write(" OK \n");
        } else {
            console.failure_line("Failed.");
        }
    } else {
        // A TGA the 24-bit reader refuses is taken for a 32-bit one.
        console.write("Loading " + source.name + "\n");
        if (decoded) count_colours();
        else console.write_in(kYellow, "skipped: 32 bit file.\n");
    }
}

void count_source(Console& console, ColourHistogram& histogram, const TextureSource& source, const Decoded& decoded,
                  const SourceImage& image) {
    report_source(console, source, decoded, [&] { accumulate_histogram(histogram, image); });
}

void print_loading(Console& console, const std::string& source, bool auto_mip) {
    console.write("\nloading " + source + "...");
    if (auto_mip) console.write_in(kYellow, " auto-mipping enabled...");
}

void print_read_outcome(Console& console, bool failed, bool sixteen_bit) {
    if (failed) console.failure_line("Failed.");
    else console.line(sixteen_bit ? "32 bit tga OK" : "OK");
}

void print_chain_stopped(Console& console, std::int32_t width, std::int32_t height) {
    console.line_in(kYellow, "mip chain stopped: " + std::to_string(width) + " x " + std::to_string(height) +
                                 " cannot be halved");
}

}  // namespace quorl
