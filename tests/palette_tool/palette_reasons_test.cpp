// quorl-palette says why a file could not be written: the disk refusing
// its first write (through the test build's fault point) for each kind of
// refusal, named on the same line as the file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "palette_test_support.hpp"
#include "support/image_files.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {

namespace fs = std::filesystem;

TEST(PaletteReasons, RefusedWriteSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 full", "; the disk is full: make room on it and run quorl-palette again"},
        {"1 in-use", "; another program has it open (the game?): close it and run quorl-palette again"},
        {"1 read-only", "; this user is not allowed to change it or its folder"},
    };
    for (const auto& [fault, reason] : cases) {
        SCOPED_TRACE(fault);
        TempDir dir;
        const fs::path folder = dir / "Fen";
        fs::create_directories(folder);
        write_file(folder / "grass.bmp", solid_bmp24(4, 4, 40, 120, 30));
        write_file(folder / "rock.bmp", solid_bmp24(4, 4, 120, 110, 100));
        const RunResult run = palette_tool_with_fault({"Fen"}, dir.path(), fault);
        EXPECT_NE(run.exit_status, 0) << run.output;
        const size_t at = run.output.find("could not write ");
        ASSERT_NE(at, std::string::npos) << run.output;
        const size_t end = run.output.find('\n', at);
        const std::string line = run.output.substr(at, end - at);
        EXPECT_NE(line.find(reason), std::string::npos) << line;
    }
}

// A source of another kind than its name says is named as what it is, in
// the tool's own words, and left out of the choice.
TEST(PaletteReasons, MisnamedSourcesAreNamed) {
    TempDir dir;
    const fs::path folder = dir / "Fen";
    fs::create_directories(folder);
    write_file(folder / "grass.bmp", solid_bmp24(4, 4, 40, 120, 30));
    write_file(folder / "photo.bmp", Bytes{0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1});
    write_file(folder / "rock.tga", make_bmp24(2, 2, counting_bytes(12)));
    const RunResult run = run_program_detached(QUORL_PALETTE_BINARY, {"Fen", "--dry-run"}, dir.path());
    EXPECT_EQ(run.exit_status, 1) << "a source left out counts as not done\n" << run.output;
    for (const char* line : {"  photo.bmp: a JPEG picture named .bmp; save it as a 24-bit BMP (left out)\n",
                             "  rock.tga: a BMP picture named .tga; rename it to .bmp (left out)\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

}  // namespace
}  // namespace quorl::testing
