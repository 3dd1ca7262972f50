// The palette pass on two threads: a helper reads and decodes the textures
// in order, a couple ahead, while the calling thread counts their colours
// and prints their lines in order, exactly as the one-thread pass does.
// Nothing is written.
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

// Textures decoded ahead of the one being counted.
constexpr int kSlots = 2;

struct Slot {
    SourceImage image;
    Decoded decoded;
    bool ready = false;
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
        std::thread helper([this, total] { load_all(total); });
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

    void load_all(size_t total) {
        std::vector<std::uint8_t>& file = file_;
        try {
            for (size_t k = 0; k < total; ++k) {
                Slot& slot = slots_[k % kSlots];
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return !slot.ready || stop_; });
                    if (stop_) return;
                }
                const TextureSource& source = sources_[k];
                const bool readable = read_regular_file(source.name, kMaxSourceFileBytes, file);
                if (!readable) slot.decoded = Decoded{0, Refusal::kUnreadable};
                else if (source.kind == SourceKind::kBitmap) slot.decoded = decode_bmp_reusing(file, slot.image);
                else slot.decoded = decode_tga_reusing(file, 24, slot.image);
                give_back_if_large(file);
                {
                    std::lock_guard lock(mutex_);
                    slot.ready = true;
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

    // Prints texture k's lines and counts its colours, as the one-thread
    // pass does.
    void count(size_t k) {
        Slot& slot = slots_[k % kSlots];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slot.ready || stop_; });
            if (!slot.ready) return;  // the loader failed; run() rethrows
        }
        count_source(console_, histogram_, sources_[k], slot.decoded, slot.image);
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
    std::vector<std::uint8_t> file_;  // the loader's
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
