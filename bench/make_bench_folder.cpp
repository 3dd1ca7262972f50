// Writes a benchmark folder for whole-process timing:
//   quorl_make_bench_folder DIR [--look smooth|photo|random] [--textures N]
//                               [--size S] [--big S] [--no-sky] [--no-fog]
//                               [--no-dither]
//   quorl_make_bench_folder DIR --many-small N [--plain-names]
// Without options it is the standard benchmark folder (see bench_folder.hpp).
// --many-small writes N textures of 8 x 8 with mip names (or plain names)
// and a terrain palette instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_folder.hpp"

int main(int argc, char** argv) {
    // The folder comes first; an option there is a mistake (a folder named
    // "--help" is not made).
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: %s DIR [--look smooth|photo|random] [--textures N] [--size S] [--big S] [--no-sky] "
                     "[--no-fog] [--no-dither]\n       %s DIR --many-small N [--plain-names]\n",
                     argv[0], argv[0]);
        return 2;
    }
    quorl::bench::FolderShape shape;
    int many_small = -1;
    bool plain_names = false;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(a, "--textures") && has_value) shape.textures = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--size") && has_value) shape.size = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--big") && has_value) shape.big = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--no-sky")) shape.sky = false;
        else if (!std::strcmp(a, "--no-fog")) shape.fog = false;
        else if (!std::strcmp(a, "--no-dither")) shape.dither = false;
        else if (!std::strcmp(a, "--many-small") && has_value) many_small = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--plain-names")) plain_names = true;
        else if (!std::strcmp(a, "--look") && has_value) {
            const char* look = argv[++i];
            if (!std::strcmp(look, "smooth")) shape.look = quorl::bench::Look::smooth;
            else if (!std::strcmp(look, "photo")) shape.look = quorl::bench::Look::photo;
            else if (!std::strcmp(look, "random")) shape.look = quorl::bench::Look::random;
            else {
                std::fprintf(stderr, "unknown look %s\n", look);
                return 2;
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", a);
            return 2;
        }
    }
    if (many_small >= 0) quorl::bench::make_many_small_folder(argv[1], many_small, !plain_names);
    else quorl::bench::make_benchmark_folder(argv[1], shape);
    return 0;
}
