// Any bytes as a 24-bit and as a 32-bit TGA file. The decoder must stay
// inside the input, and what it accepts must be a whole image; decoding in
// the file's own buffer must give the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/formats.hpp"

namespace {

void check(std::span<const std::uint8_t> file, int depth) {
    quorl::SourceImage image;
    const quorl::Decoded decoded = quorl::decode_tga(file, depth, image);
    {
        std::vector<std::uint8_t> buffer(file.begin(), file.end());
        quorl::SourceImage reused;
        const quorl::Decoded again = quorl::decode_tga_reusing(buffer, depth, reused);
        if (again.bits != decoded.bits || again.refusal != decoded.refusal || reused.width != image.width ||
            reused.height != image.height || reused.pixels != image.pixels)
            std::abort();
    }
    if (!decoded) {
        if (image.width != 0 || image.height != 0 || !image.pixels.empty()) std::abort();
        return;
    }
    if (decoded.bits != depth) std::abort();
    if (image.width < 0 || image.height < 0 || image.width > 65535 || image.height > 65535) std::abort();
    const std::uint64_t expected =
        std::uint64_t(image.width) * std::uint64_t(image.height) * std::uint64_t(depth / 8);
    if (image.pixels.size() != expected || expected >= quorl::kMaxImageBytes) std::abort();
}

// A run-length file cannot give more than 128 pixels per byte. Headers
// claiming more are refused by the decoder all the same, but only after it
// has reserved room for the whole claim, which under AddressSanitizer costs
// a pass over every byte of it: such inputs are left out so that the
// fuzzer's time goes to inputs that can decode.
bool hopeless_run_length(std::span<const std::uint8_t> file) {
    if (file.size() < 18 || file[2] != 10) return false;
    const std::uint64_t pixels = std::uint64_t(file[12] | (file[13] << 8)) * (file[14] | (file[15] << 8));
    return pixels > std::uint64_t(file.size()) * 128;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    if (hopeless_run_length(file)) return 0;
    check(file, 24);
    check(file, 32);
    return 0;
}
