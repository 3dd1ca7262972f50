// The texture stage on two threads. Both threads take whatever work is
// next: reading a texture (decoding it and making its mip levels),
// matching a stretch of its pixels, or saving its finished levels and
// printing their lines. One thread at a time saves, texture after texture
// and level after level, so the console says exactly what the one-thread
// stage says, in the same order, and every file is written whole through
// write_file_replacing.
//
// A texture with mip levels is read in two steps: level 0, whose pixels
// can be matched at once, then its halvings, made meanwhile on the other
// thread.
//
// Matching runs as one long chain over the levels of every texture in
// order, since with dithering each match takes off the error the one
// before left. The chain is cut into stretches; a thread with nothing
// better to do matches a stretch ahead from guessed errors (none), and
// the thread that reaches it with the true errors puts it right up to
// where the two agree (the speculation of matching.hpp), a pixel or two
// on textures.
#include "pipeline/texture_stage.hpp"

#include <deque>
#include <memory>
#include <mutex>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/saving.hpp"
#include "pipeline/stage_lines.hpp"
#include "pipeline/texture_job.hpp"
#include "pipeline/two_threads.hpp"
#include "rules/folder.hpp"
#include "rules/texture_road.hpp"

namespace quorl {
namespace {

// Pixels a thread matches in one go.
constexpr size_t kStretchPixels = size_t{1} << 16;
// Textures read before the one being saved is done: no more than this
// many, and no new one once those read hold kReadAheadBytes.
constexpr size_t kMaxTexturesAhead = 2;
constexpr size_t kReadAheadBytes = size_t{1} << 20;

struct Stretch {
    Job* job;
    Level* level;
    size_t first, count;
    enum class State { kWaiting, kMatching, kGuessed, kFinal } state = State::kWaiting;
    DitherState guessed_end;
};

class TexturePipeline {
public:
    TexturePipeline(RunContext& context, const Folder& found, Folder& folder, const std::vector<TextureSource>& sources,
                    TextureStageStart& start)
        : context_(context),
          folder_(found),
          written_(folder),
          matcher_(weighted_matcher(context)),
          sources_(sources),
          start_(start),
          errors_(context.state.dither) {}

    void run() {
        if (sources_.empty()) return;
        threads_.run([this](int worker) { work(worker); });
    }

private:
    enum class Task { kNone, kFinish, kMatchFront, kFixFront, kSave, kLoad, kMakeLevels, kGuess };

    void work(int worker) {
        std::unique_lock lock(threads_.mutex());
        for (;;) {
            Stretch* stretch = nullptr;
            const Task task = next_task(stretch);
            if (task == Task::kFinish) break;
            if (task == Task::kNone) {
                threads_.wait(lock);
                continue;
            }
            lock.unlock();
            perform(task, stretch, worker);
            lock.lock();
            finish(task, stretch);
            threads_.changed();
        }
    }

    // Chooses the next task (with the lock held) and marks it taken.
    Task next_task(Stretch*& stretch) {
        if (threads_.stopped() || (saved_ == sources_.size())) return Task::kFinish;
        // First what moves the chain on, then what frees memory and
        // prints, then reading ahead, then guessing.
        if (const Task front = take_front(stretch); front != Task::kNone) return front;
        if (reader_ == Reader::kLevelsWanted) {
            reader_ = Reader::kMakingLevels;
            return Task::kMakeLevels;
        }
        if (saver_ == Saver::kIdle && save_ready()) {
            saver_ = Saver::kSaving;
            return Task::kSave;
        }
        if (reader_ == Reader::kIdle && loaded_ < sources_.size() && live_.size() < kMaxTexturesAhead &&
            (live_.empty() || live_bytes_ < kReadAheadBytes)) {
            reader_ = Reader::kReading;
            return Task::kLoad;
        }
        return take_guess(stretch);
    }

    // The front stretch, to be matched with the true errors or put right
    // up to where its guess agrees, unless a thread is at it already.
    Task take_front(Stretch*& stretch) {
        if (chain_.empty() || front_busy_) return Task::kNone;
        Stretch& front = chain_.front();
        if (front.state != Stretch::State::kWaiting && front.state != Stretch::State::kGuessed) return Task::kNone;
        front_busy_ = true;
        stretch = &front;
        if (front.state == Stretch::State::kGuessed) return Task::kFixFront;
        front.state = Stretch::State::kMatching;
        return Task::kMatchFront;
    }

    // The first waiting stretch behind the front, to be matched from
    // guessed errors.
    Task take_guess(Stretch*& stretch) {
        for (size_t i = chain_.empty() ? 0 : 1; i < chain_.size(); ++i) {
            if (chain_[i].state == Stretch::State::kWaiting) {
                chain_[i].state = Stretch::State::kMatching;
                stretch = &chain_[i];
                return Task::kGuess;
            }
        }
        return Task::kNone;
    }

    void perform(Task task, Stretch* stretch, int worker) {
        switch (task) {
            case Task::kMatchFront:
                // The true errors are at hand: no guessing.
                matcher_.match_pixels(errors_, pixels_of(*stretch), stretch->count, indices_of(*stretch), worker);
                break;
            case Task::kFixFront:
                matcher_.rematch_until_agreeing(errors_, stretch->guessed_end, pixels_of(*stretch), stretch->count,
                                                indices_of(*stretch), worker);
                break;
            case Task::kGuess: {
                DitherState guess;
                guess.enabled = errors_.enabled;
                matcher_.match_pixels(guess, pixels_of(*stretch), stretch->count, indices_of(*stretch), worker);
                stretch->guessed_end = guess;
                break;
            }
            case Task::kSave: save(); break;
            case Task::kLoad: load(); break;
            case Task::kMakeLevels: make_mip_levels(*live_.back()); break;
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
                drop_final_stretches();
                break;
            case Task::kGuess:
                // Without dithering nothing is carried: every answer is true.
                stretch->state = errors_.enabled != 0 ? Stretch::State::kGuessed : Stretch::State::kFinal;
                if (!front_busy_) drop_final_stretches();
                break;
            case Task::kSave:
                saver_ = Saver::kIdle;
                retire_done_jobs();
                break;
            case Task::kLoad: take_loaded_job(); break;
            case Task::kMakeLevels:
                reader_ = Reader::kIdle;
                add_stretches(*live_.back(), 1);
                break;
            case Task::kNone:
            case Task::kFinish: break;
        }
    }

    // Takes the final stretches off the front of the chain (with the lock
    // held).
    void drop_final_stretches() {
        while (!chain_.empty() && chain_.front().state == Stretch::State::kFinal) {
            --chain_.front().level->stretches_left;
            chain_.pop_front();
        }
    }

    // Moves the jobs at the front that are done to the spare ones (with
    // the lock held).
    void retire_done_jobs() {
        while (!live_.empty() && live_.front()->state == JobState::kDone) {
            live_bytes_ -= live_.front()->bytes;
            for (Level& level : live_.front()->levels) {
                give_back_if_large(level.image.pixels);
                give_back_if_large(level.file);
            }
            spare_.push_back(std::move(live_.front()));
            live_.pop_front();
            ++saved_;
        }
    }

    // Takes in the job load() read (with the lock held): its level 0 on
    // the chain, and its halvings next, before any later texture is read.
    void take_loaded_job() {
        live_.push_back(std::move(loaded_job_));
        Job& job = *live_.back();
        ++loaded_;
        add_stretches(job, 0);
        reader_ = job.state == JobState::kHalving ? Reader::kLevelsWanted : Reader::kIdle;
    }

    // Counts the bytes of the job's levels from level first on and puts
    // their pixels on the chain (with the lock held).
    void add_stretches(Job& job, int first) {
        for (int l = first; l < job.level_count; ++l) {
            const Level& level = job.levels[static_cast<size_t>(l)];
            job.bytes += level.image.pixels.size() + level.file.size();
            live_bytes_ += level.image.pixels.size() + level.file.size();
        }
        if (job.state == JobState::kFailed || job.bytes_per_pixel != 3) return;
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
        if (!job.announced()) return true;
        return job.state == JobState::kSaving &&
               job.levels[static_cast<size_t>(job.saved_levels)].stretches_left == 0;
    }

    // Reads the next texture into a job (the reader's while it reads).
    void load() {
        std::unique_ptr<Job> made;
        {
            std::lock_guard lock(threads_.mutex());
            if (!spare_.empty()) {
                made = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!made) made = std::make_unique<Job>();
        Job& job = *made;
        job.reset();
        job.source = sources_[loaded_];
        job.names = level_names(folder_, job.source);
        read_level0(folder_, job, start_.buffer, start_.first_file);
        // A 4-byte texture is not matched: nothing to start on early.
        if (job.state == JobState::kHalving && (!job.names.auto_mip || job.bytes_per_pixel != 3))
            make_mip_levels(job);
        loaded_job_ = std::move(made);  // finish() takes it in
    }

    // The halvings, told to the others once all are made.
    void make_mip_levels(Job& job) {
        const int count = make_halvings(job);
        std::lock_guard lock(threads_.mutex());
        job.level_count = count;
        job.state = with_levels_made(job.state);
    }

    // Prints and writes what the texture at the front has ready: its
    // "loading" lines, then each finished level, then the end of its chain.
    void save() {
        Job* job;
        bool announced, failed;
        {
            std::lock_guard lock(threads_.mutex());
            job = live_.front().get();
            announced = job->announced();
            failed = job->state == JobState::kFailed;
        }
        Console& console = context_.console;
        if (!announced) {
            print_loading(console, job->source.name, job->names.auto_mip);
            if (job->eight_bit) print_eight_bit_notice(console);
            print_read_outcome(console, failed ? job->failure : std::string(), job->bytes_per_pixel == 4);
            std::lock_guard lock(threads_.mutex());
            job->state = quorl::announced(job->state);
        }
        save_finished_levels(*job);
    }

    // Saves the job's levels in order, as long as the next is matched.
    void save_finished_levels(Job& job) {
        Console& console = context_.console;
        for (;;) {
            int next;
            {
                std::lock_guard lock(threads_.mutex());
                next = job.saved_levels;
                if (job.state != JobState::kSaving || job.levels[static_cast<size_t>(next)].stretches_left != 0)
                    return;
            }
            const Level& level = job.levels[static_cast<size_t>(next)];
            save_map_file(console, written_, level.name, job.bytes_per_pixel == 4, level.file);
            if (next + 1 == job.level_count && job.chain_stopped)
                print_chain_stopped(console, job.stop_width, job.stop_height);
            std::lock_guard lock(threads_.mutex());
            if (++job.saved_levels == job.level_count) job.state = JobState::kDone;
        }
    }

    RunContext& context_;
    const Folder& folder_;  // as the stage found it: read from, asked about
    Folder& written_;       // the same folder, the .map files written into it, one at a time
    WeightedMatcher& matcher_;
    const std::vector<TextureSource>& sources_;

    // The reading and the buffer it reads files into (start_.buffer, or
    // the file read ahead), both the reader's alone.
    TextureStageStart& start_;

    TwoThreads threads_;
    // Jobs read and not yet saved, in order; jobs done with, for reuse.
    std::deque<std::unique_ptr<Job>> live_;
    std::vector<std::unique_ptr<Job>> spare_;
    size_t live_bytes_ = 0;
    size_t loaded_ = 0, saved_ = 0;
    // What the reader is at: one texture at a time, its file read and
    // level 0 made (kReading), then, for a mip chain of 24-bit pixels,
    // its halvings (wanted as soon as it is taken in, on whichever thread
    // is free) before any later texture is read.
    enum class Reader { kIdle, kReading, kLevelsWanted, kMakingLevels } reader_ = Reader::kIdle;
    std::unique_ptr<Job> loaded_job_;  // from load() to finish()
    // One thread at a time prints and writes.
    enum class Saver { kIdle, kSaving } saver_ = Saver::kIdle;
    // The stretches not yet final, in chain order; the true errors at the
    // front, owned by the thread working on the front (front_busy_).
    std::deque<Stretch> chain_;
    bool front_busy_ = false;
    // The run's dither chain (RunState::dither), whose errors go on into
    // whatever is matched next.
    DitherState& errors_;
};

}  // namespace

void convert_textures_overlapped(RunContext& context, const Folder& found, Folder& folder,
                                 const std::vector<TextureSource>& sources, TextureStageStart& start) {
    TexturePipeline(context, found, folder, sources, start).run();
}

void convert_all_textures(RunContext& context, Folder& folder, TextureStageStart& start) {
    Console& console = context.console;
    print_section_header(console, "Creating .map files for " + context.settings.folder_name + " palette");
    // The folder as the stage found it: the stage adds only .map files,
    // which no existence test asks about, so the answers are those of a
    // fresh search (and the folder is listed once, not once per texture).
    // For the same reason the TGA files listed now are those the stage
    // would find after the bitmaps are done. The stage reads and asks
    // about this copy, while its .map files go into the folder itself.
    const Folder found = folder;
    const auto sources = texture_sources(found);
    print_when_none(console, sources, SourceKind::kBitmap);
    context.settings.operations->convert_textures(context, found, folder, sources, start);
    print_when_none(console, sources, SourceKind::kTarga);
}

}  // namespace quorl
