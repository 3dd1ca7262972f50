// The texture stage on two threads. Both threads take whatever work is
// next: reading a texture (decoding it and making its mip levels),
// matching a stretch of its pixels, or saving its finished levels and
// printing their lines. One thread at a time saves, texture after texture
// and level after level, so the console says exactly what the one-thread
// stage says, in the same order, and every file is written whole through
// write_file_replacing as before.
//
// A texture with mip levels is read in two steps: level 0, whose pixels
// can be matched at once, then its halvings, made meanwhile on the other
// thread.
//
// Matching runs as one long chain over the levels of every texture in
// order, since with dithering each match takes off the error the one
// before left. A carried error depends only on the entry a match chose and
// the pixel, not on the errors before it, so a stretch of pixels matched
// from guessed errors (none) gives the true answers from the first pixel
// on whose answer the true chain agrees with: the thread that reaches the
// stretch with the true errors re-matches only up to there (a pixel or
// two on textures) and takes the rest as it stands.
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

#include "console/console.hpp"
#include "formats/directory.hpp"
#include "formats/formats.hpp"
#include "pipeline/map_levels.hpp"
#include "pipeline/pipeline.hpp"
#include "pipeline/stage_support.hpp"
#include "textures/textures.hpp"

namespace quorl {
namespace {

// Pixels a thread matches in one go.
constexpr size_t kStretchPixels = size_t{1} << 16;
// Textures read before the one being saved is done: no more than this
// many, and no new one once those read hold kReadAheadBytes.
constexpr size_t kMaxTexturesAhead = 2;
constexpr size_t kReadAheadBytes = size_t{1} << 20;
struct Level {
    std::string name;
    SourceImage image;
    std::vector<std::uint8_t> file;  // the .map as written: header, then indices or words
    size_t stretches_left = 0;       // stretches not yet final
};

// One texture, from reading to saving. Jobs are used again for later
// textures, buffers and all.
struct Job {
    TextureSource source;
    TextureNames names;
    bool failed = false;
    bool eight_bit = false;  // a bitmap of 8 bits: the red notice
    int bytes_per_pixel = 3;
    std::vector<Level> levels;  // the first level_count are this texture's
    int level_count = 0;
    bool levels_made = false;    // every level there is (level 0 alone until then)
    bool chain_stopped = false;  // and the size that could not be halved
    std::int32_t stop_width = 0, stop_height = 0;
    size_t bytes = 0;
    int saved_levels = 0;
    bool announced = false;  // its "loading" line is out
};

struct Stretch {
    Job* job;
    Level* level;
    size_t first, count;
    enum class State { kWaiting, kMatching, kGuessed, kFinal } state = State::kWaiting;
    DitherState guessed_end;
};

class TexturePipeline {
public:
    TexturePipeline(RunContext& context, const FolderSnapshot& listing, const std::vector<TextureSource>& sources)
        : context_(context),
          listing_(listing),
          matcher_(weighted_matcher(context)),
          sources_(sources),
          file_buffer_(std::move(context.folder.spare_buffer)),
          errors_(context.dither) {}

    void run() {
        if (sources_.empty()) return;
        std::thread helper([this] { work(1); });
        work(0);
        helper.join();
        if (failure_) std::rethrow_exception(failure_);
        // The chain's errors go on into whatever is matched next.
        context_.dither.error_red = errors_.error_red;
        context_.dither.error_green = errors_.error_green;
        context_.dither.error_blue = errors_.error_blue;
    }

private:
    enum class Task { kNone, kFinish, kMatchFront, kFixFront, kSave, kLoad, kMakeLevels, kGuess };

    void work(int lane) {
        std::unique_lock lock(mutex_);
        try {
            for (;;) {
                Stretch* stretch = nullptr;
                const Task task = next_task(stretch);
                if (task == Task::kFinish) break;
                if (task == Task::kNone) {
                    changed_.wait(lock);
                    continue;
                }
                lock.unlock();
                perform(task, stretch, lane);
                lock.lock();
                finish(task, stretch);
                changed_.notify_all();
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            if (!failure_) failure_ = std::current_exception();
            changed_.notify_all();
        }
    }

    // Chooses the next task (with the lock held) and marks it taken.
    Task next_task(Stretch*& stretch) {
        if (failure_ || (saved_ == sources_.size())) return Task::kFinish;
        // First what moves the chain on, then what frees memory and
        // prints, then reading ahead, then guessing.
        if (!chain_.empty() && !front_busy_) {
            Stretch& front = chain_.front();
            if (front.state == Stretch::State::kWaiting || front.state == Stretch::State::kGuessed) {
                front_busy_ = true;
                stretch = &front;
                if (front.state == Stretch::State::kGuessed) return Task::kFixFront;
                front.state = Stretch::State::kMatching;
                return Task::kMatchFront;
            }
        }
        if (levels_wanted_ != nullptr && !making_levels_) {
            making_levels_ = true;
            return Task::kMakeLevels;
        }
        if (!saving_ && save_ready()) {
            saving_ = true;
            return Task::kSave;
        }
        if (!loading_ && loaded_ < sources_.size() && live_.size() < kMaxTexturesAhead &&
            (live_.empty() || live_bytes_ < kReadAheadBytes)) {
            loading_ = true;
            return Task::kLoad;
        }
        for (size_t i = chain_.empty() ? 0 : 1; i < chain_.size(); ++i) {
            if (chain_[i].state == Stretch::State::kWaiting) {
                chain_[i].state = Stretch::State::kMatching;
                stretch = &chain_[i];
                return Task::kGuess;
            }
        }
        return Task::kNone;
    }

    void perform(Task task, Stretch* stretch, int lane) {
        switch (task) {
            case Task::kMatchFront:
                // The true errors are at hand: no guessing.
                matcher_.match_pixels(errors_, pixels_of(*stretch), stretch->count, indices_of(*stretch), lane);
                break;
            case Task::kFixFront:
                matcher_.rematch_until_agreeing(errors_, stretch->guessed_end, pixels_of(*stretch), stretch->count,
                                                indices_of(*stretch), lane);
                break;
            case Task::kGuess: {
                DitherState guess;
                guess.enabled = errors_.enabled;
                matcher_.match_pixels(guess, pixels_of(*stretch), stretch->count, indices_of(*stretch), lane);
                stretch->guessed_end = guess;
                break;
            }
            case Task::kSave: save(); break;
            case Task::kLoad: load(); break;
            case Task::kMakeLevels: make_mip_levels(*levels_wanted_); break;
            case Task::kNone:
            case Task::kFinish: break;
        }
    }

    // Records a task's outcome (with the lock held).
    void finish(Task task, Stretch* stretch) {
        switch (task) {
            case Task::kMatchFront:
            case Task::kFixFront:
                front_busy_ = false;
                stretch->state = Stretch::State::kFinal;
                while (!chain_.empty() && chain_.front().state == Stretch::State::kFinal) {
                    --chain_.front().level->stretches_left;
                    chain_.pop_front();
                }
                break;
            case Task::kGuess:
                // Without dithering nothing is carried: every answer is true.
                stretch->state = errors_.enabled != 0 ? Stretch::State::kGuessed : Stretch::State::kFinal;
                while (!chain_.empty() && chain_.front().state == Stretch::State::kFinal && !front_busy_) {
                    --chain_.front().level->stretches_left;
                    chain_.pop_front();
                }
                break;
            case Task::kSave:
                saving_ = false;
                while (!live_.empty() && live_.front()->announced &&
                       (live_.front()->failed ||
                        (live_.front()->levels_made && live_.front()->saved_levels == live_.front()->level_count))) {
                    live_bytes_ -= live_.front()->bytes;
                    for (Level& level : live_.front()->levels) {
                        give_back_if_large(level.image.pixels);
                        give_back_if_large(level.file);
                    }
                    spare_.push_back(std::move(live_.front()));
                    live_.pop_front();
                    ++saved_;
                }
                break;
            case Task::kLoad: {
                live_.push_back(std::move(loaded_job_));
                Job& job = *live_.back();
                ++loaded_;
                add_stretches(job, 0);
                // Its halvings next, before any later texture is read.
                if (job.levels_made) loading_ = false;
                else levels_wanted_ = &job;
                break;
            }
            case Task::kMakeLevels: {
                Job& job = *levels_wanted_;
                levels_wanted_ = nullptr;
                making_levels_ = false;
                loading_ = false;
                add_stretches(job, 1);
                break;
            }
            case Task::kNone:
            case Task::kFinish: break;
        }
    }

    // Counts the bytes of the job's levels from level first on and puts
    // their pixels on the chain (with the lock held).
    void add_stretches(Job& job, int first) {
        for (int l = first; l < job.level_count; ++l) {
            const Level& level = job.levels[static_cast<size_t>(l)];
            job.bytes += level.image.pixels.size() + level.file.size();
            live_bytes_ += level.image.pixels.size() + level.file.size();
        }
        if (job.failed || job.bytes_per_pixel != 3) return;
        for (int l = first; l < job.level_count; ++l) {
            Level& level = job.levels[static_cast<size_t>(l)];
            const size_t pixels = static_cast<size_t>(level.image.width) * static_cast<size_t>(level.image.height);
            for (size_t at = 0; at < pixels; at += kStretchPixels) {
                chain_.push_back(
                    Stretch{&job, &level, at, std::min(kStretchPixels, pixels - at), Stretch::State::kWaiting, DitherState{}});
                ++level.stretches_left;
            }
        }
    }

    static const std::uint8_t* pixels_of(const Stretch& s) { return s.level->image.pixels.data() + 3 * s.first; }
    static std::uint8_t* indices_of(const Stretch& s) { return s.level->file.data() + kMapHeaderBytes + s.first; }

    // Whether the texture being saved has something to print now.
    bool save_ready() const {
        if (live_.empty()) return false;
        const Job& job = *live_.front();
        if (!job.announced) return true;
        return !job.failed && job.levels_made && job.saved_levels < job.level_count &&
               job.levels[static_cast<size_t>(job.saved_levels)].stretches_left == 0;
    }

    // Reads the next texture into a job (its own while loading_ is set).
    void load() {
        std::unique_ptr<Job> made;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                made = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!made) made = std::make_unique<Job>();
        Job& job = *made;
        job.source = sources_[loaded_];
        job.names = texture_names(job.source.name, source_extension(job.source.kind),
                                  [&](const std::string& sibling) { return listing_.contains(sibling); });
        job.failed = false;
        job.eight_bit = false;
        job.level_count = 0;
        job.levels_made = false;
        job.chain_stopped = false;
        job.bytes = 0;
        job.saved_levels = 0;
        job.announced = false;
        if (job.levels.size() < size_t{kMipLevels}) job.levels.resize(kMipLevels);
        read(job);
        give_back_if_large(file_buffer_);
        if (job.failed) {
            job.levels_made = true;
        } else {
            job.level_count = 1;
            job.levels[0].name = job.names.level0;
            prepare_level(job.levels[0], job.bytes_per_pixel);
            // A 4-byte texture is not matched: nothing to start on early.
            if (!job.names.auto_mip || job.bytes_per_pixel != 3) make_mip_levels(job);
        }
        loaded_job_ = std::move(made);  // finish() takes it in
    }

    // Reads and decodes the source into level 0. The file is read into the
    // loader's buffer, which the image then takes over where it can (its
    // previous memory coming back for the next file).
    void read(Job& job) {
        SourceImage& image = job.levels[0].image;
        bool readable = false;
        std::future<ReadAhead>& ahead = context_.folder.read_ahead;
        if (ahead.valid()) {
            // Read while the colours were chosen: the first file, as a rule.
            ReadAhead read = ahead.get();
            if (read.name == job.source.name) {
                std::swap(read.bytes, file_buffer_);
                readable = read.readable;
                if (read.map_room.capacity() > job.levels[0].file.capacity()) std::swap(read.map_room, job.levels[0].file);
            } else {
                if (read.bytes.capacity() > file_buffer_.capacity()) std::swap(read.bytes, file_buffer_);
                readable = read_regular_file(job.source.name, kMaxSourceFileBytes, file_buffer_);
            }
        } else {
            readable = read_regular_file(job.source.name, kMaxSourceFileBytes, file_buffer_);
        }
        job.bytes_per_pixel = 3;
        if (job.source.kind == SourceKind::kBitmap) {
            const Decoded decoded =
                readable ? decode_bmp_reusing(file_buffer_, image) : Decoded{0, Refusal::kUnreadable};
            job.eight_bit = decoded && decoded.bits == 8;
            job.failed = !decoded || !map_width_fits(image.width, false);
        } else if (!(readable && decode_tga_reusing(file_buffer_, 24, image))) {
            job.bytes_per_pixel = 4;
            job.failed = !(readable && decode_tga_reusing(file_buffer_, 32, image)) || !map_width_fits(image.width, true);
        }
    }

    // The mip levels after level 0, each with its .map buffer (the header
    // filled in; the words too for 4-byte pixels), made from level 0's
    // pixels, which matching meanwhile only reads.
    void make_mip_levels(Job& job) {
        const int bpp = job.bytes_per_pixel;
        int count = job.level_count;  // told to the others once all are made
        if (job.names.auto_mip) {
            for (const std::string& name : job.names.levels) {
                const SourceImage& from = job.levels[static_cast<size_t>(count - 1)].image;
                if (!can_halve(from)) {
                    job.chain_stopped = true;
                    job.stop_width = from.width;
                    job.stop_height = from.height;
                    break;
                }
                Level& level = job.levels[static_cast<size_t>(count)];
                halve_image(from, level.image, bpp);
                level.name = name;
                prepare_level(level, bpp);
                ++count;
            }
        }
        std::lock_guard lock(mutex_);
        job.level_count = count;
        job.levels_made = true;
    }

    static void prepare_level(Level& level, int bytes_per_pixel) {
        prepare_map_file(level.image, bytes_per_pixel, level.file);
        level.stretches_left = 0;
    }

    // Prints and writes what the texture at the front has ready: its
    // "loading" lines, then each finished level, then the end of its chain.
    void save() {
        Job* job;
        {
            std::lock_guard lock(mutex_);
            job = live_.front().get();
        }
        Console& console = context_.console;
        if (!job->announced) {
            print_loading(console, job->source.name, job->names.auto_mip);
            if (job->eight_bit) print_eight_bit_notice(console);
            print_read_outcome(console, job->failed, job->bytes_per_pixel == 4);
        }
        for (;;) {
            int next;
            {
                std::lock_guard lock(mutex_);
                job->announced = true;
                next = job->saved_levels;
                if (job->failed || !job->levels_made || next == job->level_count ||
                    job->levels[static_cast<size_t>(next)].stretches_left != 0)
                    return;
            }
            const Level& level = job->levels[static_cast<size_t>(next)];
            save_map_file(console, level.name, job->bytes_per_pixel == 4, level.file);
            if (next + 1 == job->level_count && job->chain_stopped)
                print_chain_stopped(console, job->stop_width, job->stop_height);
            std::lock_guard lock(mutex_);
            ++job->saved_levels;
        }
    }

    RunContext& context_;
    const FolderSnapshot& listing_;
    WeightedMatcher& matcher_;
    const std::vector<TextureSource>& sources_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::exception_ptr failure_;
    // Jobs read and not yet saved, in order; jobs done with, for reuse.
    std::deque<std::unique_ptr<Job>> live_;
    std::vector<std::unique_ptr<Job>> spare_;
    size_t live_bytes_ = 0;
    size_t loaded_ = 0, saved_ = 0;
    bool loading_ = false, saving_ = false;
    Job* levels_wanted_ = nullptr;  // read, its halvings not made yet
    bool making_levels_ = false;
    std::vector<std::uint8_t> file_buffer_;  // the loader's
    std::unique_ptr<Job> loaded_job_;        // from load() to finish()
    // The stretches not yet final, in chain order; the true errors at the
    // front, owned by the thread working on the front (front_busy_).
    std::deque<Stretch> chain_;
    bool front_busy_ = false;
    DitherState errors_;
};

}  // namespace

void convert_textures_overlapped(RunContext& context, const FolderSnapshot& listing,
                                 const std::vector<TextureSource>& sources) {
    TexturePipeline(context, listing, sources).run();
}

}  // namespace quorl
