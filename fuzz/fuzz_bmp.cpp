// Any bytes as a bitmap. The decoder must stay inside the input, and what
// it accepts must be a whole image of the depth it reports.
#include <cstdint>
#include <cstdlib>

#include "formats/formats.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    quorl::SourceImage image;
    const quorl::Decoded decoded = quorl::decode_bmp(std::span<const std::uint8_t>(data, size), image);
    const int depth = decoded.bits;
    if (!decoded) {
        if (decoded.bits != 0 || decoded.refusal == quorl::Refusal::kNone) std::abort();
        // A refused file leaves the image as it was.
        if (image.width != 0 || image.height != 0 || !image.pixels.empty()) std::abort();
        return 0;
    }
    if (depth != 8 && depth != 24) std::abort();
    if (image.width < 0 || image.height < 0) std::abort();
    const std::uint64_t expected = std::uint64_t(image.width) * std::uint64_t(image.height) * 3;
    if (image.pixels.size() != expected || expected >= quorl::kMaxImageBytes) std::abort();
    return 0;
}
