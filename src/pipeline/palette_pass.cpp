// The palette pass on two threads: both read and decode the textures (a
// couple ahead, whichever thread would otherwise wait), and both count
// each texture's colours, each the pixels of its own share of the buckets
// (so that every bucket still sees its pixels in order), while the calling
// thread prints the lines in order, exactly as the one-thread pass does.
// Nothing is written.
#include "pipeline/palette_pass.hpp"

#include <future>
#include <mutex>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "palette/palette_generation.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/stage_lines.hpp"
#include "pipeline/texture_stage.hpp"
#include "rules/folder.hpp"
#include "rules/texture_road.hpp"
#include "pipeline/two_threads.hpp"
#include "rules/zeroed_histogram.hpp"

namespace quorl {
namespace {

// Textures held at once: the one being counted and two read ahead, so
// that reading is shared by the threads instead of one thread reading while
// the other waits.
constexpr size_t kSlots = 3;

struct Slot {
    SourceImage image;
    TextureRead read;
    size_t texture = 0;           // which, once taken
    bool taken = false;           // being read or held, until both shares are counted
    bool ready = false;           // read and decoded
    bool counted[kShares] = {};  // each share's pixels counted
};

class PalettePass {
public:
    PalettePass(Console& console, ColourHistogram& histogram, const Folder& folder,
                const std::vector<TextureSource>& sources)
        : console_(console), histogram_(histogram), folder_(folder), sources_(sources) {}

    // The largest buffer used, for the texture stage.
    std::vector<std::uint8_t> largest;

    void run() {
        if (sources_.empty()) return;
        threads_.run([this](int share) { work(share); });
        for (Slot& slot : slots_) keep_if_largest(slot.image.pixels);
        for (std::vector<std::uint8_t>& file : files_) keep_if_largest(file);
    }

private:
    // Keeps buffer in largest if it is larger; gives back a large one that
    // is not kept.
    void keep_if_largest(std::vector<std::uint8_t>& buffer) {
        if (buffer.capacity() > largest.capacity()) std::swap(buffer, largest);
        give_back_if_large(buffer);
    }

    // Share 0 on the calling thread, which prints; share 1 on the helper.
    // Each counts every texture in order; while the next is not read yet,
    // it reads one itself.
    void work(int share) {
        for (size_t k = 0; k < sources_.size(); ++k) {
            Slot* slot = wait_until_read(k, share);
            if (slot == nullptr) return;
            if (share == 0) {
                report_source(console_, sources_[k], slot->read,
                              [&] { accumulate_histogram_share(histogram_, slot->image, 0); });
            } else if (counted_in_palette(slot->read)) {
                accumulate_histogram_share(histogram_, slot->image, 1);
            }
            std::lock_guard lock(threads_.mutex());
            slot->counted[share] = true;
            if (slot->counted[0] && slot->counted[1]) {
                // Both shares are in: the slot is free for a later texture.
                keep_if_largest(slot->image.pixels);
                slot->taken = slot->ready = false;
                slot->counted[0] = slot->counted[1] = false;
                threads_.changed();
            }
        }
    }

    // The slot of texture k once it is read and decoded, reading the next
    // texture not yet taken meanwhile whenever there is a slot for it;
    // null when the other thread has failed.
    Slot* wait_until_read(size_t k, int share) {
        std::unique_lock lock(threads_.mutex());
        for (;;) {
            if (threads_.stopped()) return nullptr;
            Slot& wanted = slots_[k % kSlots];
            if (wanted.ready && wanted.texture == k) return &wanted;
            Slot& next = slots_[next_read_ % kSlots];
            if (next_read_ < sources_.size() && !next.taken) {
                const size_t texture = next_read_++;
                next.taken = true;
                next.texture = texture;
                lock.unlock();
                read(texture, next, files_[share]);
                lock.lock();
                next.ready = true;
                threads_.changed();
                continue;
            }
            threads_.wait(lock);
        }
    }

    // Reads and decodes texture k into slot, through file (the reading
    // thread's own buffer).
    void read(size_t k, Slot& slot, std::vector<std::uint8_t>& file) {
        slot.read = read_source(folder_, sources_[k], TextureRule::kPalettePass, file, slot.image);
        give_back_if_large(file);
    }

    Console& console_;
    ColourHistogram& histogram_;
    const Folder& folder_;
    const std::vector<TextureSource>& sources_;
    TwoThreads threads_;
    Slot slots_[kSlots];
    size_t next_read_ = 0;                      // the next texture to read
    std::vector<std::uint8_t> files_[kShares];  // each thread's
};

// The texture stage starts with the same first file: read on a second
// thread while the colours are chosen and the tables made. Only textures
// are read, and nothing written meanwhile is one.
std::future<ReadAhead> start_read_ahead(const Folder& folder, const std::string& name, std::vector<std::uint8_t> buffer) {
    return std::async(std::launch::async, [folder, name, buffer = std::move(buffer)]() mutable {
        ReadAhead read{name, false, std::move(buffer), {}};
        read.readable = folder.read(name, kMaxSourceFileBytes, read.bytes);
        if (read.readable) read.map_room.resize(kMapHeaderBytes + read.bytes.size() / 3);
        return read;
    });
}

void choose_and_sort(RunContext& context, ColourHistogram& histogram) {
    Palette& palette = context.state.folder.palette;
    context.console.write("choosing colours");
    // A dot a pick, in the colour in force.
    context.settings.operations->choose_colours(histogram, palette, [&] { context.console.write("."); });
    context.console.write("\n");
    context.console.line("sorting palette...");
    sort_palette(palette);
}

}  // namespace

void count_textures_overlapped(Console& console, ColourHistogram& histogram, const Folder& folder,
                               const std::vector<TextureSource>& sources, std::vector<std::uint8_t>& spare_buffer) {
    PalettePass pass(console, histogram, folder, sources);
    pass.run();
    spare_buffer = std::move(pass.largest);
}

void generate_terrain_palette(RunContext& context, const Folder& folder, TextureStageStart& start) {
    Console& console = context.console;
    const HotOperations& operations = *context.settings.operations;
    print_section_header(console, "Creating " + context.settings.folder_name + " terrain palette from textures");
    // Each folder's palette depends on its own textures only: a fresh
    // histogram, released once the colours are chosen.
    const ZeroedHistogram histogram;

    // Nothing is written meanwhile: the TGA files listed now are those
    // listed after the bitmaps.
    const auto sources = texture_sources(folder);
    print_when_none(console, sources, SourceKind::kBitmap);
    operations.count_textures(console, *histogram, folder, sources, start.buffer);
    print_when_none(console, sources, SourceKind::kTarga);
    if (operations.steps_side_by_side && !sources.empty())
        start.first_file = start_read_ahead(folder, sources.front().name, std::move(start.buffer));
    choose_and_sort(context, *histogram);
}

}  // namespace quorl
