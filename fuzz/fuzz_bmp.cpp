// Any bytes as a bitmap. The decoder must stay inside the input, and what
// it accepts must be a whole image of the depth it reports; decoding in
// the file's own buffer must give the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/formats.hpp"
#include "large_pictures.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (quorl_fuzz::is_large_run_length_bitmap(data, size)) return 0;
    quorl::SourceImage image;
    const quorl::Decoded decoded = quorl::decode_bmp(std::span<const std::uint8_t>(data, size), image);
    {
        std::vector<std::uint8_t> buffer(data, data + size);
        quorl::SourceImage reused;
        const quorl::Decoded again = quorl::decode_bmp_reusing(buffer, reused);
        if (again.bits != decoded.bits || again.refusal != decoded.refusal || reused.width != image.width ||
            reused.height != image.height || reused.pixels != image.pixels)
            std::abort();
    }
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
