// The palette pass on two threads: a helper reads and decodes the textures
// in order, one ahead, and both threads count each texture's colours, each
// the pixels of its own share of the buckets (so that every bucket still
// sees its pixels in order), while the calling thread prints the lines in
// order, exactly as the one-thread pass does. Nothing is written.
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "palette/palette_generation.hpp"
#include "pipeline/stage_support.hpp"

namespace quorl {
namespace {

// Textures held at once: the one being counted and the one read ahead.
constexpr int kSlots = 2;

struct Slot {
    SourceImage image;
    Decoded decoded;
    bool ready = false;           // read and decoded, not yet given back
    bool helper_counted = false;  // the helper's share is counted
};

class PalettePass {
public:
    PalettePass(Console& console, ColourHistogram& histogram, const std::vector<TextureSource>& sources)
        : console_(console), histogram_(histogram), sources_(sources) {}

    // The largest buffer used, for the texture stage.
    std::vector<std::uint8_t> largest;

    void run() {
        const size_t total = sources_.size();
        if (total == 0) return;
        std::thread helper([this, total] { load_and_count(total); });
        try {
            for (size_t k = 0; k < total; ++k) count(k);
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            helper.join();
            throw;
        }
        helper.join();
        if (failure_) std::rethrow_exception(failure_);
        for (Slot& slot : slots_) keep_if_largest(slot.image.pixels);
        keep_if_largest(file_);
    }

private:
    // Keeps buffer in largest if it is larger; gives back a large one that
    // is not kept.
    void keep_if_largest(std::vector<std::uint8_t>& buffer) {
        if (buffer.capacity() > largest.capacity()) std::swap(buffer, largest);
        give_back_if_large(buffer);
    }

    // Reads and decodes texture k into its slot once the slot is free;
    // false when told to stop.
    bool load(size_t k) {
        Slot& slot = slots_[k % kSlots];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !slot.ready || stop_; });
            if (stop_) return false;
        }
        const TextureSource& source = sources_[k];
        const bool readable = read_regular_file(source.name, kMaxSourceFileBytes, file_);
        if (!readable) slot.decoded = Decoded{0, Refusal::kUnreadable};
        else if (source.kind == SourceKind::kBitmap) slot.decoded = decode_bmp_reusing(file_, slot.image);
        else slot.decoded = decode_tga_reusing(file_, 24, slot.image);
        give_back_if_large(file_);
        {
            std::lock_guard lock(mutex_);
            slot.ready = true;
            slot.helper_counted = false;
        }
        changed_.notify_all();
        return true;
    }

    // The helper: texture k + 1 is read before k's share is counted, so
    // that the calling thread finds it ready when it is done with k.
    void load_and_count(size_t total) {
        try {
            if (!load(0)) return;
            for (size_t k = 0; k < total; ++k) {
                if (k + 1 < total && !load(k + 1)) return;
                Slot& slot = slots_[k % kSlots];
                if (slot.decoded) accumulate_histogram_share(histogram_, slot.image, 1);
                {
                    std::lock_guard lock(mutex_);
                    slot.helper_counted = true;
                }
                changed_.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            stop_ = true;
            changed_.notify_all();
        }
    }

    // Prints texture k's lines and counts its share of colours, as the
    // one-thread pass does; gives the slot back once both shares are in.
    void count(size_t k) {
        Slot& slot = slots_[k % kSlots];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slot.ready || stop_; });
            if (!slot.ready) return;  // the helper failed; run() rethrows
        }
        report_source(console_, sources_[k], slot.decoded,
                      [&] { accumulate_histogram_share(histogram_, slot.image, 0); });
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slot.helper_counted || stop_; });
            if (!slot.helper_counted) return;
        }
        keep_if_largest(slot.image.pixels);
        {
            std::lock_guard lock(mutex_);
            slot.ready = false;
        }
        changed_.notify_all();
    }

    Console& console_;
    ColourHistogram& histogram_;
    const std::vector<TextureSource>& sources_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[kSlots];
    std::vector<std::uint8_t> file_;  // the helper's
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace

void count_textures_overlapped(Console& console, ColourHistogram& histogram, const std::vector<TextureSource>& sources,
                               std::vector<std::uint8_t>& spare_buffer) {
    PalettePass pass(console, histogram, sources);
    pass.run();
    spare_buffer = std::move(pass.largest);
}

}  // namespace quorl
