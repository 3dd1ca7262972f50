/*
 * Carries textures from folder entries to buffers of indices or colour words. texture_sources
 * fixes the order, read_source decodes one entry, and from there a caller either takes the levels
 * through read_folder_textures or builds .map bytes with undithered_map_files. The file buffer is
 * used again from source to source, so what must outlast a step is moved or copied out.
 */
#include "rules/texture_road.hpp"

#include <span>

#include "formats/game_layout.hpp"
#include "formats/map_file.hpp"
#include "textures/textures.hpp"

namespace quorl {

std::vector<TextureSource> texture_sources(const Folder& folder) {
    std::vector<TextureSource> sources;
    for (const SourceKind kind : {SourceKind::kBitmap, SourceKind::kTarga})
        for (auto& name : folder.entries(std::string("*") + source_extension(kind)))
            sources.push_back({std::move(name), kind});
    return sources;
}

TextureRead read_source(const Folder& folder, const TextureSource& source, TextureRule rule,
                        std::vector<std::uint8_t>& file, SourceImage& image) {
    const bool readable = folder.read(source.name, kMaxSourceFileBytes, file);
    // After a failed read null is passed, so that bytes left in the buffer by an earlier source
    // are not decoded as this one.
    return read_texture(source.kind, readable ? &file : nullptr, rule, image);
}

TextureNames level_names(const Folder& folder, const TextureSource& source) {
    return texture_names(source.name, source_extension(source.kind),
                         [&](const std::string& name) { return folder.has(name); });
}

bool folder_dithered(const Folder& folder) { return folder.has(kDitherMarker); }

std::vector<FolderTexture> read_folder_textures(const Folder& folder,
                                                const std::function<void(const SourceImage&)>& each_level) {
    std::vector<FolderTexture> out;
    std::vector<std::uint8_t> file;  // each source read into the memory of the one before
    for (const TextureSource& source : texture_sources(folder)) {
        FolderTexture t;
        t.source = source.name;
        const TextureNames names = level_names(folder, source);
        t.map = names.level0;
        // The texture stage's rule: what it converts, and to which form.
        const TextureRead got = read_source(folder, source, TextureRule::kTextureStage, file, t.level0);
        t.read = static_cast<bool>(got.decoded);
        // A 32-bit TGA becomes ARGB4444 words, not palette indices; the
        // palette pass counts bitmaps and 24-bit TGA files of any width.
        t.counted = counted_in_palette(got);
        if (!t.read) {
            t.refusal = refusal_reason(got.decoded);
        } else if (got.bytes_per_pixel == 4) {
            t.level0 = SourceImage{};
        } else if (got.too_wide) {
            // A texture that is too wide keeps its read and counted flags and its level0, since
            // the palette pass may still count it; it only gets no palette indices and no call of
            // each_level.
            t.refusal = kTooWideReason;
        } else {
            t.palette = true;
            each_level(t.level0);
            if (names.auto_mip) {
                // Halving works in place, so a copy is halved and t.level0 keeps its full size.
                // each_level sees that same copy at every step, so it must not hold on to the
                // reference.
                SourceImage level = t.level0;
                for (int k = 1; k < kMipLevels && can_halve(level); ++k) {
                    halve_image(level, 3);
                    each_level(level);
                }
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

void prepare_map_file(const SourceImage& level, int bytes_per_pixel, std::vector<std::uint8_t>& file) {
    const bool sixteen_bit = bytes_per_pixel == 4;
    const size_t pixels = static_cast<size_t>(level.width) * static_cast<size_t>(level.height);
    // A 64 by 64 level takes 4096 bytes after the header as indices, 8192 as words. Room for
    // indices is not cleared: in a buffer used again, old bytes remain until the matcher fills it.
    file.resize(kMapHeaderBytes + pixels * (sixteen_bit ? 2 : 1));
    put_map_header(level.width, level.height, sixteen_bit,
                   std::span<std::uint8_t, kMapHeaderBytes>(file.data(), kMapHeaderBytes));
    if (sixteen_bit) pack_argb4444(level, std::span(file).subspan(kMapHeaderBytes));
}

std::vector<std::vector<std::uint8_t>> undithered_map_files(const SourceImage& source, int bytes_per_pixel,
                                                            bool mip_chain, WeightedMatcher& matcher) {
    std::vector<std::vector<std::uint8_t>> files;
    SourceImage level = source;
    for (;;) {
        files.emplace_back();
        prepare_map_file(level, bytes_per_pixel, files.back());
        if (bytes_per_pixel == 3) {
            // Made anew for each level, so no dither state passes from one level to the next.
            DitherState off;
            matcher.quantise(off, level, std::span(files.back()).subspan(kMapHeaderBytes));
        }
        // Tested after the level is stored, so there is one file even when no halving is possible.
        if (!mip_chain || files.size() == kMipLevels || !can_halve(level)) return files;
        halve_image(level, bytes_per_pixel);
    }
}

}  // namespace quorl
