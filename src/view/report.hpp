// report.json: the preview's findings and figures for a modder's scripts.
#pragma once

#include <string>

#include "view/preview.hpp"

namespace quorl::view {

// The figures are rounded to four decimals, as the page shows them to two:
// the last digits of a ΔE depend on the system's mathematics library.
std::string report_json(const FolderPreview& preview);

}  // namespace quorl::view
