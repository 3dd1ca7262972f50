// One texture of the texture stage, from reading its source to saving its
// levels: what it holds, the state it is in, and the reading and halving
// that make its levels. The stage (texture_stage.cpp) decides which thread
// does what, and when.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "formats/source_image.hpp"
#include "pipeline/run_context.hpp"
#include "pipeline/texture_stage.hpp"
#include "rules/folder.hpp"
#include "textures/textures.hpp"

namespace quorl {

struct Level {
    std::string name;
    SourceImage image;
    std::vector<std::uint8_t> file;  // the .map as written: header, then indices or words
    size_t stretches_left = 0;       // stretches of its pixels not yet matched for good
};

// Where a texture is on its way. Reading gives kHalving, kMade or
// kFailed; its "loading" lines may go out (announced) before or after
// its halvings are made, and a failed texture makes no levels:
//
//   kHalving ──halvings made──> kMade
//      │                          │
//   announced                  announced
//      v                          v
//   kAnnouncedHalving ─halvings made─> kSaving ──every level saved──> kDone
//
//   kFailed ──announced──> kDone
enum class JobState {
    kHalving,           // level 0 read; its halvings being made
    kMade,              // every level it has is made; nothing printed yet
    kFailed,            // not read, or too wide: no levels; nothing printed yet
    kAnnouncedHalving,  // its lines are out; its halvings still being made
    kSaving,            // its lines are out, every level made: each saved once matched
    kDone,              // every line printed and every level saved
};

// One texture. Jobs are used again for later textures, buffers and all.
struct Job {
    TextureSource source;
    TextureNames names;
    JobState state = JobState::kHalving;
    bool eight_bit = false;  // a bitmap of 8 bits: the red notice
    std::string failure;     // why it is not converted (kFailed)
    int bytes_per_pixel = 3;
    std::vector<Level> levels;  // the first level_count are this texture's
    int level_count = 0;
    bool chain_stopped = false;  // the chain ended before its last level,
    std::int32_t stop_width = 0, stop_height = 0;  // at a level of this size
    size_t bytes = 0;            // of its levels' pixels and files
    int saved_levels = 0;

    // Every field as in a new job, the levels' buffers kept for reuse.
    void reset();
    bool announced() const {
        return state == JobState::kAnnouncedHalving || state == JobState::kSaving || state == JobState::kDone;
    }
};

// The state after the "loading" lines go out.
JobState announced(JobState state);
// The state once every level is made.
JobState with_levels_made(JobState state);

// Reads and decodes the job's source into level 0 and prepares its .map:
// kFailed, or kHalving with one level. The file is read into file_buffer
// (or taken from the read ahead, when it holds this source), which the
// image then takes over where it can (its previous memory coming back for
// the next file).
void read_level0(const Folder& folder, Job& job, std::vector<std::uint8_t>& file_buffer,
                 std::future<ReadAhead>& read_ahead);

// Makes the mip levels after level 0, each with its .map buffer (the
// header filled in; the words too for 4-byte pixels), from level 0's
// pixels, which matching meanwhile only reads; notes where the chain
// stopped. Returns the job's level count; the caller records it.
int make_halvings(Job& job);

}  // namespace quorl
