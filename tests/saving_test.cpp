// Saving from the pipeline: what the console shows around each .map and
// table written, in which colours, when the write succeeds or fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "console/console.hpp"
#include "formats/formats.hpp"
#include "pipeline/pipeline.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl {

namespace {
namespace fs = std::filesystem;
using testing::Bytes;
using testing::counting_bytes;
using Segments = std::vector<CaptureConsole::Segment>;

TEST(MapWriters, ReportTheSavedFileInWhiteThenGoBackToGreen) {
    testing::TempDir dir;
    testing::ScopedCurrentDirectory cwd(dir.path());
    const Bytes pixels8 = counting_bytes(6), pixels16 = counting_bytes(12);
    CaptureConsole console;
    console.set_colour(kGreen, kBlack);
    EXPECT_TRUE(save_map(console, "a.map", 3, 2, false, pixels8));
    console.write("x");
    EXPECT_TRUE(save_map(console, "b.map", 3, 2, true, pixels16));
    console.write("y");
    EXPECT_EQ(console.segments(), (Segments{{kWhite, "saved a.map\n"}, {kGreen, "x"},
                                            {kWhite, "saved 16 bit b.map\n"}, {kGreen, "y"}}));
    EXPECT_EQ(testing::read_file("a.map"), encode_map(3, 2, false, pixels8));
    EXPECT_EQ(testing::read_file("b.map"), encode_map(3, 2, true, pixels16));
}

TEST(MapWriters, ReportAFailedWriteInRed) {
    testing::TempDir dir;
    testing::ScopedCurrentDirectory cwd(dir.path());
    fs::create_directory("a.map");
    fs::create_directory("b.map");
    CaptureConsole console;
    console.set_colour(kGreen, kBlack);
    EXPECT_FALSE(save_map(console, "a.map", 1, 1, false, Bytes{0}));
    console.write("x");
    EXPECT_FALSE(save_map(console, "b.map", 1, 1, true, Bytes{0, 0}));
    console.write("y");
    EXPECT_EQ(console.segments(), (Segments{{kRed, "could not write a.map\n"}, {kGreen, "x"},
                                            {kRed, "could not write b.map\n"}, {kGreen, "y"}}));
}

TEST(WriteTable, AnnouncesTheFileBeforeWriting) {
    testing::TempDir dir;
    testing::ScopedCurrentDirectory cwd(dir.path());
    fs::create_directory("taken.tbl");
    const Bytes table = counting_bytes(300);
    CaptureConsole console;
    console.set_colour(kGreen, kBlack);
    EXPECT_TRUE(save_table(console, "good.tbl", table));
    EXPECT_FALSE(save_table(console, "taken.tbl", table));
    console.write("x");
    EXPECT_EQ(console.segments(), (Segments{{kWhite, "saving data to good.tbl\nsaving data to taken.tbl\n"},
                                            {kRed, "could not write taken.tbl\n"}, {kGreen, "x"}}));
    EXPECT_EQ(testing::read_file("good.tbl"), table);
}

}  // namespace
}  // namespace quorl
