// Writes a benchmark folder for whole-process timing:
//   quorl_make_bench_folder DIR [--textures N] [--size S] [--big S]
//                               [--no-sky] [--no-fog] [--no-dither]
// Without options it is the standard benchmark folder (see bench_folder.hpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_folder.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s DIR [--textures N] [--size S] [--big S] [--no-sky] [--no-fog] [--no-dither]\n",
                     argv[0]);
        return 2;
    }
    quorl::bench::FolderShape shape;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(a, "--textures") && has_value) shape.textures = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--size") && has_value) shape.size = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--big") && has_value) shape.big = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--no-sky")) shape.sky = false;
        else if (!std::strcmp(a, "--no-fog")) shape.fog = false;
        else if (!std::strcmp(a, "--no-dither")) shape.dither = false;
        else {
            std::fprintf(stderr, "unknown option %s\n", a);
            return 2;
        }
    }
    quorl::bench::make_benchmark_folder(argv[1], shape);
    return 0;
}
