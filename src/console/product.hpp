// The title and version every program of the project shows: in the
// tool's banner, and in the answer to --version of the tool and the viewer.
#pragma once

namespace quorl {

inline constexpr char kProductTitle[] = "Quorl - Ironmeadow I Palette & Texture Utility";
inline constexpr char kProductVersion[] = "v0.34a";

}  // namespace quorl
