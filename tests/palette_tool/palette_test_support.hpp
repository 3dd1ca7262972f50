// What quorl-palette's tests share: the program built with the counted
// fault point, run with a fault for it alone, and clusters of counted
// colours from a fixed little generator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "palette_tool/counted_colours.hpp"
#include "support/test_support.hpp"

namespace quorl::testing {

// quorl-palette-faults with QUORL_FAULT set for this run alone.
inline RunResult palette_tool_with_fault(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                         const std::string& fault) {
#ifdef _WIN32
    _putenv_s("QUORL_FAULT", fault.c_str());
#else
    setenv("QUORL_FAULT", fault.c_str(), 1);
#endif
    RunResult run = run_program_detached(QUORL_PALETTE_FAULTS_BINARY, args, cwd);
#ifdef _WIN32
    _putenv_s("QUORL_FAULT", "");
#else
    unsetenv("QUORL_FAULT");
#endif
    return run;
}

// clusters clusters of per_cluster colours each, around random centres,
// each spread by 2 + up to max_spread - 1 a channel; each colour counts
// 1 + up to max_extra - 1 more every time it is drawn.
inline std::vector<palette_tool::CountedColour> clustered_colours(std::uint32_t seed, int clusters, int per_cluster,
                                                                  std::uint32_t max_spread, std::uint32_t max_extra) {
    std::uint32_t state = seed;
    const auto next = [&](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    std::vector<std::uint32_t> count(1u << 24, 0);
    for (int cluster = 0; cluster < clusters; ++cluster) {
        const int centre[3] = {static_cast<int>(next(256)), static_cast<int>(next(256)), static_cast<int>(next(256))};
        const int spread = 2 + static_cast<int>(next(max_spread));
        for (int n = 0; n < per_cluster; ++n) {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::clamp(centre[k] + static_cast<int>(next(2 * spread + 1)) - spread, 0, 255);
            count[(static_cast<std::uint32_t>(c[0]) << 16) | (static_cast<std::uint32_t>(c[1]) << 8) |
                  static_cast<std::uint32_t>(c[2])] += 1 + next(max_extra);
        }
    }
    std::vector<palette_tool::CountedColour> colours;
    for (std::uint32_t key = 0; key < count.size(); ++key)
        if (count[key] != 0)
            colours.push_back({Rgb{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                                   static_cast<std::uint8_t>(key)},
                               count[key]});
    return colours;
}

}  // namespace quorl::testing
