// One texture's way through the texture stage: its states, whichever of
// announcing and halving comes first, and a job used again for a later
// texture starting from nothing but its buffers.
#include <gtest/gtest.h>

#include "pipeline/texture_job.hpp"

namespace quorl {
namespace {

// Checks the two things a job must get right to be used for one texture after another: its state
// and its reset. Announcing and making levels are separate steps from one state to the next, and
// applying both to a halving job must end in saving whichever comes first. Repeating a step that
// is already behind the job leaves the state alone. The reset is tested by filling a job with
// leftovers and comparing it with a new one.
TEST(TextureJob, AnnouncingAndHalvingInEitherOrderLeadToSaving) {
    EXPECT_EQ(with_levels_made(announced(JobState::kHalving)), JobState::kSaving);
    EXPECT_EQ(announced(with_levels_made(JobState::kHalving)), JobState::kSaving);
    // A failed texture makes no levels: announcing it is all there is.
    EXPECT_EQ(with_levels_made(JobState::kFailed), JobState::kFailed);
    EXPECT_EQ(announced(JobState::kFailed), JobState::kDone);
    // Announcing once more, or levels made again, changes nothing.
    for (const JobState state : {JobState::kAnnouncedHalving, JobState::kSaving, JobState::kDone})
        EXPECT_EQ(announced(state), state);
    for (const JobState state : {JobState::kMade, JobState::kSaving, JobState::kDone})
        EXPECT_EQ(with_levels_made(state), state);
    Job job;
    // Only the first element names std::pair: the list's type is deduced from it, and the bare
    // braces after it are converted. A failed job counts as unannounced until its failure has been
    // told.
    for (const auto& [state, out] : {std::pair{JobState::kHalving, false}, {JobState::kMade, false},
                                     {JobState::kFailed, false}, {JobState::kAnnouncedHalving, true},
                                     {JobState::kSaving, true}, {JobState::kDone, true}}) {
        job.state = state;
        EXPECT_EQ(job.announced(), out) << static_cast<int>(state);
    }
}

TEST(TextureJob, ResetLeavesNothingOfTheLastTextureButItsBuffers) {
    // Every field gets a value unlike that of a new job, so one that reset misses will show. A
    // field added to Job needs a leftover here and a comparison below.
    Job job;
    job.source = TextureSource{"grass0.tga", SourceKind::kTarga};
    job.names.level0 = "grass0.map";
    job.names.auto_mip = true;
    job.names.levels = {"grass1.map", "grass2.map", "grass3.map"};
    job.state = JobState::kDone;
    job.eight_bit = true;
    job.bytes_per_pixel = 4;
    // Four levels are held but only three counted, so reset must restore the count without
    // shrinking the vector.
    job.levels.resize(4);
    for (Level& level : job.levels) {
        level.name = "old.map";
        level.image = SourceImage{8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 7)};
        level.file.assign(100, 9);
        level.stretches_left = 3;
    }
    job.level_count = 3;
    job.chain_stopped = true;
    job.stop_width = 3;
    job.stop_height = 1;
    job.bytes = 12345;
    job.saved_levels = 2;
    // The addresses are noted before the reset and only compared later, never read through.
    // Clearing a vector keeps its memory and so its address; putting a new Level in its place
    // would lose both.
    std::vector<const std::uint8_t*> pixels, files;
    for (const Level& level : job.levels) {
        pixels.push_back(level.image.pixels.data());
        files.push_back(level.file.data());
    }

    job.reset();
    // Comparing with a new job instead of written-out values keeps the test right when a default
    // changes.
    const Job fresh{};
    EXPECT_EQ(job.source.name, fresh.source.name);
    EXPECT_EQ(job.source.kind, fresh.source.kind);
    EXPECT_EQ(job.names.level0, fresh.names.level0);
    EXPECT_EQ(job.names.auto_mip, fresh.names.auto_mip);
    EXPECT_EQ(job.names.levels, fresh.names.levels);
    EXPECT_EQ(job.state, fresh.state);
    EXPECT_EQ(job.eight_bit, fresh.eight_bit);
    EXPECT_EQ(job.bytes_per_pixel, fresh.bytes_per_pixel);
    EXPECT_EQ(job.level_count, fresh.level_count);
    EXPECT_EQ(job.chain_stopped, fresh.chain_stopped);
    EXPECT_EQ(job.stop_width, fresh.stop_width);
    EXPECT_EQ(job.stop_height, fresh.stop_height);
    EXPECT_EQ(job.bytes, fresh.bytes);
    EXPECT_EQ(job.saved_levels, fresh.saved_levels);
    // The levels keep their memory, and nothing else.
    ASSERT_EQ(job.levels.size(), 4u);
    // The size check has to stop the test, because the loop indexes the four noted addresses by
    // level.
    for (size_t l = 0; l < job.levels.size(); ++l) {
        const Level& level = job.levels[l];
        EXPECT_EQ(level.image.pixels.data(), pixels[l]);
        EXPECT_EQ(level.file.data(), files[l]);
        EXPECT_TRUE(level.name.empty());
        EXPECT_EQ(level.image.width, 0);
        EXPECT_EQ(level.image.height, 0);
        EXPECT_EQ(level.stretches_left, 0u);
    }
}

}  // namespace
}  // namespace quorl
