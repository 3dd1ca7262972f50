// Runs killed at random moments. Whatever moment the run dies at, every
// file under a final name is absent or whole (the one an uninterrupted
// run writes), the temporary files left behind are never taken for
// textures or palettes, and the next run makes the folder's files again.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "formats/directory.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kFolder[] = "Big";

// Smooth colour ramps with some noise, different for every texture: many
// colours to count and match, and dithering has errors to carry.
Bytes picture(int width, int height, int bytes_per_pixel, unsigned seed) {
    Bytes pixels;
    pixels.reserve(static_cast<size_t>(width * height * bytes_per_pixel));
    std::uint32_t noise = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345;
            const int n = static_cast<int>((noise >> 16) & 15);
            pixels.push_back(static_cast<std::uint8_t>((x + seed * 37 + n) & 255));
            pixels.push_back(static_cast<std::uint8_t>((y * 2 + seed * 11) & 255));
            pixels.push_back(static_cast<std::uint8_t>(((x ^ y) + seed * 53 + n) & 255));
            if (bytes_per_pixel == 4) pixels.push_back(static_cast<std::uint8_t>((x * y) & 255));
        }
    }
    return pixels;
}

// Dithering on, no terrain palette (it is chosen from the textures), ten
// bitmaps and two 32-bit TGA files named for automatic mip levels, and a
// fog colour.
std::map<std::string, Bytes> folder_contents() {
    constexpr int kSide = 512;
    std::map<std::string, Bytes> files;
    files["dither"] = {};
    for (unsigned i = 0; i < 10; ++i)
        files[std::string(1, static_cast<char>('a' + i)) + "0.bmp"] = make_bmp24(kSide, kSide, picture(kSide, kSide, 3, i));
    files["k0.tga"] = make_tga(kSide, kSide, 32, picture(kSide, kSide, 4, 10));
    files["l0.tga"] = make_tga(kSide, kSide, 32, picture(kSide, kSide, 4, 11));
    files["fog.bmp"] = solid_bmp24(2, 2, 90, 100, 120);
    return files;
}

void lay_out(const fs::path& dir, const std::map<std::string, Bytes>& files) {
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
}

std::map<std::string, Bytes> files_of(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

bool is_temporary(const std::string& name) { return name.rfind(".quorl-", 0) == 0; }

// Starts the tool detached (no terminal, output discarded); the caller
// kills or waits for it.
pid_t start_tool(const fs::path& cwd) {
    std::string binary = binary_path(), folder = kFolder;
    char* argv[] = {binary.data(), folder.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execv(argv[0], argv);
        _exit(127);
    }
    return child;
}

TEST(InterruptedRun, LeavesOnlyWholeFilesAndTheNextRunMakesTheRest) {
    const auto contents = folder_contents();
    TempDir work;

    // The uninterrupted run: its files, and how long it takes.
    lay_out(work / "clean" / kFolder, contents);
    const auto started = Clock::now();
    const RunResult clean_run = run_tool_detached({kFolder}, work / "clean");
    const double duration = std::chrono::duration<double>(Clock::now() - started).count();
    ASSERT_EQ(clean_run.exit_status, 0);
    const auto clean = files_of(work / "clean" / kFolder);
    for (const auto& [name, bytes] : clean) {
        if (contents.count(name) == 0) {
            EXPECT_EQ(damage_of_output(kFolder, name, bytes), "") << name;
        }
    }
    ASSERT_EQ(clean.count("Big.tbl"), 1u);
    ASSERT_EQ(clean.count("l3.map"), 1u);
    std::cout << "[ clean    ] " << clean.size() - contents.size() << " outputs in " << duration << " s\n";

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> within(0.05, 0.95);
    constexpr int kKills = 6;
    for (int k = 0; k < kKills; ++k) {
        // One moment in each sixth of the run.
        const double delay = duration * (k + within(random)) / kKills;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(k) + " after " +
                     std::to_string(delay) + " s of a " + std::to_string(duration) + " s run");
        const fs::path root = work / ("killed" + std::to_string(k));
        const fs::path dir = root / kFolder;
        lay_out(dir, contents);
        const pid_t child = start_tool(root);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        // What the killed run left: inputs untouched, outputs whole and
        // the same as the uninterrupted run's, temporary files under names
        // that no search of the tool matches.
        std::vector<std::string> leftovers;
        for (const auto& [name, bytes] : files_of(dir)) {
            if (is_temporary(name)) {
                leftovers.push_back(name);
                for (const char* pattern : {"*.bmp", "*.tga", "*.act", "dither", "fog.bmp", "trn.txt",
                                            "Big.tbl", "Big.alb", "Big.lum"})
                    EXPECT_FALSE(name_matches(name, pattern)) << name << " matches " << pattern;
                continue;
            }
            if (contents.count(name)) {
                EXPECT_EQ(bytes, contents.at(name)) << "input changed: " << name;
                continue;
            }
            EXPECT_EQ(damage_of_output(kFolder, name, bytes), "") << name;
            ASSERT_EQ(clean.count(name), 1u) << "a file the whole run does not make: " << name;
            EXPECT_EQ(bytes, clean.at(name)) << name;
        }
        std::vector<std::string> kept_tables;
        for (const char* ext : {".tbl", ".alb", ".lum"})
            if (fs::exists(dir / (std::string(kFolder) + ext))) kept_tables.push_back(std::string(kFolder) + ext);
        const size_t outputs = files_of(dir).size() - contents.size() - leftovers.size();
        std::cout << "[ killed   ] after " << delay << " s of " << duration << " s: " << outputs << " of "
                  << clean.size() - contents.size() << " outputs, " << leftovers.size() << " temporary, "
                  << kept_tables.size() << " tables\n";

        // The next run: the killed run's Big.act is now the terrain
        // palette, tables that exist are kept; everything else is made
        // again.
        // A leftover of an earlier run holding a whole bitmap is ignored
        // as well.
        const std::string planted = ".quorl-00c0ffee00c0ffee.tmp";
        write_file(dir / planted, contents.at("a0.bmp"));
        leftovers.push_back(planted);
        const RunResult rerun = run_tool_detached({kFolder}, root);
        EXPECT_EQ(rerun.exit_status, 0);
        EXPECT_EQ(rerun.output.find(".quorl-"), std::string::npos) << "a temporary file was taken for input";
        const auto after = files_of(dir);
        for (const auto& name : leftovers) EXPECT_EQ(after.count(name), 1u) << "leftover went away: " << name;
        for (const auto& [name, bytes] : after) {
            if (is_temporary(name)) {
                EXPECT_NE(std::find(leftovers.begin(), leftovers.end(), name), leftovers.end())
                    << "the rerun left a temporary file: " << name;
                continue;
            }
            EXPECT_EQ(clean.count(name), 1u) << "unexpected file " << name;
        }
        const bool translucency_kept =
            std::find(kept_tables.begin(), kept_tables.end(), "Big.tbl") != kept_tables.end();
        int maps_differing = 0;
        std::string differing_names;
        for (const auto& [name, bytes] : clean) {
            if (after.count(name) == 0) {
                ADD_FAILURE() << "missing after the rerun: " << name;
                continue;
            }
            const Bytes& again = after.at(name);
            if (contents.count(name) == 0) {
                EXPECT_EQ(damage_of_output(kFolder, name, again), "") << name;
            }
            if (name == "trn.txt") continue;
            if (translucency_kept && name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0) {
                // With dithering, the error left by the translucency
                // table's last match runs on into the first texture; a
                // kept table makes no matches, so the textures may start
                // from another error.
                if (again != bytes) {
                    ++maps_differing;
                    size_t bytes_differing = 0;
                    for (size_t i = 0; i < std::min(again.size(), bytes.size()); ++i) bytes_differing += again[i] != bytes[i];
                    differing_names += " " + name + " (" + std::to_string(bytes_differing) + " bytes)";
                }
                continue;
            }
            EXPECT_EQ(again, bytes) << name << " differs from the uninterrupted run's";
        }
        if (maps_differing > 0)
            std::cout << "[ note     ] kill " << k << ": Big.tbl was kept and " << maps_differing
                      << " .map files differ from the uninterrupted run's:" << differing_names << "\n";
        // trn.txt names the tables made in this run only.
        const std::string text(after.at("trn.txt").begin(), after.at("trn.txt").end());
        if (kept_tables.empty()) {
            EXPECT_EQ(after.at("trn.txt"), clean.at("trn.txt"));
        } else {
            for (const char* ext : {".tbl", ".alb", ".lum"}) {
                const std::string table = std::string(kFolder) + ext;
                const bool kept = std::find(kept_tables.begin(), kept_tables.end(), table) != kept_tables.end();
                EXPECT_EQ(text.find("= " + table + "\r\n") == std::string::npos, kept) << table << "\n" << text;
            }
        }
    }
}

}  // namespace
}  // namespace quorl::testing
