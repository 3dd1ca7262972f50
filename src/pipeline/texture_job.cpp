/*
 * Carries one texture from its source file to a full set of mip levels, each with a .map buffer
 * ready. read_level0 fills level 0 and sets the state; make_halvings then derives each further
 * level from the one before. The two state functions record printing and halving separately, so
 * either may finish first and both orders end in kSaving.
 */
#include "pipeline/texture_job.hpp"

#include <utility>

#include "formats/formats.hpp"
#include "rules/texture_road.hpp"

namespace quorl {
namespace {

void prepare_level(Level& level, int bytes_per_pixel) {
    prepare_map_file(level.image, bytes_per_pixel, level.file);
    level.stretches_left = 0;
}

// Reads the source's file into file_buffer; whether it could be read.
bool read_source_file(const Folder& folder, const std::string& name, std::vector<std::uint8_t>& file_buffer,
                      std::vector<std::uint8_t>& map_room, std::future<ReadAhead>& ahead) {
    // The get() below waits for the other thread and leaves the future invalid, so a read ahead
    // serves one call and later ones go to the folder.
    if (!ahead.valid()) return folder.read(name, kMaxSourceFileBytes, file_buffer);
    // Read while the colours were chosen: the first file, as a rule.
    ReadAhead read = ahead.get();
    if (read.name != name) {
        // The bytes belong to another file, but the larger allocation is still worth keeping for
        // this read.
        if (read.bytes.capacity() > file_buffer.capacity()) std::swap(read.bytes, file_buffer);
        return folder.read(name, kMaxSourceFileBytes, file_buffer);
    }
    std::swap(read.bytes, file_buffer);
    if (read.map_room.capacity() > map_room.capacity()) std::swap(read.map_room, map_room);
    return read.readable;
}

}  // namespace

void Job::reset() {
    // Moved out first, since assigning a new Job would otherwise free the buffers with the old
    // levels.
    std::vector<Level> kept = std::move(levels);
    for (Level& level : kept) {
        Level fresh;
        fresh.image.pixels = std::move(level.image.pixels);
        fresh.file = std::move(level.file);
        level = std::move(fresh);
    }
    *this = Job{};
    levels = std::move(kept);
}

JobState announced(JobState state) {
    switch (state) {
        case JobState::kHalving: return JobState::kAnnouncedHalving;
        case JobState::kMade: return JobState::kSaving;
        case JobState::kFailed: return JobState::kDone;
        default: return state;
    }
}

JobState with_levels_made(JobState state) {
    switch (state) {
        case JobState::kHalving: return JobState::kMade;
        case JobState::kAnnouncedHalving: return JobState::kSaving;
        default: return state;
    }
}

void read_level0(const Folder& folder, Job& job, std::vector<std::uint8_t>& file_buffer,
                 std::future<ReadAhead>& read_ahead) {
    // Sized in full here so that make_halvings can hold a reference to one level while filling the
    // next.
    if (job.levels.size() < kMipLevels) job.levels.resize(kMipLevels);
    SourceImage& image = job.levels[0].image;
    const bool readable = read_source_file(folder, job.source.name, file_buffer, job.levels[0].file, read_ahead);
    const TextureRead got =
        read_texture(job.source.kind, readable ? &file_buffer : nullptr, TextureRule::kTextureStage, image);
    job.bytes_per_pixel = got.bytes_per_pixel;
    job.eight_bit = got.decoded.bits == 8;
    job.failure = failure_reason(got);
    give_back_if_large(file_buffer);
    if (!got.converts()) {
        job.state = JobState::kFailed;
        return;
    }
    job.state = JobState::kHalving;
    job.level_count = 1;
    job.levels[0].name = job.names.level0;
    prepare_level(job.levels[0], job.bytes_per_pixel);
}

int make_halvings(Job& job) {
    const int bpp = job.bytes_per_pixel;
    int count = job.level_count;
    if (!job.names.auto_mip) return count;
    for (const std::string& name : job.names.levels) {
        // With level_count 1, the first round reads levels[0] and fills levels[1]; if that one
        // cannot be halved, its size is noted and 2 is returned.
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
    return count;
}

}  // namespace quorl
