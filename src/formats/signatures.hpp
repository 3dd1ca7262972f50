// What a source file that its own reader refused really is, told by its
// first bytes: a picture of another format under a .bmp or .tga name, a
// bitmap named .tga, a TGA named .bmp. Only the words of the refusal
// change: every file is still read by the rules of its extension.
#pragma once

#include <cstdint>
#include <span>

#include "formats/source_names.hpp"

namespace quorl {

enum class Signature : std::uint8_t {
    kNone,  // nothing else recognised: the file is what its name says, or unknown
    kPng,
    kJpeg,
    kGif,
    kWebp,
    kTiff,
    kDds,
    kPsd,
    kXcf,
    kQoi,
    kBitmap,          // a bitmap the tool reads (8 or 24 bits, uncompressed or RLE8)
    kOtherBitmap,     // a bitmap of a kind the tool does not read
    kTga,             // a TGA the tool reads (true colour, 24 or 32 bits)
    kOtherTga,        // a TGA of a kind the tool does not read
};

// The kind a file named as a source of that kind really is, where its
// bytes show another kind; kNone where they do not.
Signature foreign_signature(SourceKind named, std::span<const std::uint8_t> file);

// The reason for a refusal of a file named as a source of that kind that
// is in fact of the other kind: "a PNG picture named .bmp; save it as a
// 24-bit BMP".
std::string misnamed_reason(Signature actual, SourceKind named);

}  // namespace quorl
