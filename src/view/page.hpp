// The preview's page: one HTML file that works opened from disk (no
// server, no scripts, nothing from elsewhere), its pictures beside it.
#pragma once

#include <string>

#include "view/preview.hpp"

namespace quorl::view {

std::string render_page(const FolderPreview& preview);

// Text made safe inside HTML elements and attribute values.
std::string escape_html(const std::string& text);

}  // namespace quorl::view
