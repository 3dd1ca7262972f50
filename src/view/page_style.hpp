// The page's style sheet and its script, as the page carries them inline.
#pragma once

namespace quorl::view {

extern const char kStyle[];
extern const char kScript[];

}  // namespace quorl::view
