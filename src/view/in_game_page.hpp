// The page's section on the terrain as the player sees it: every palette
// texture at 8 of the light levels over its source faded alike, and the
// folder's figure at each of the 32 rows.
#pragma once

#include <functional>
#include <string>

#include "view/preview.hpp"

namespace quorl::view {

// How the page shows one picture at a zoom.
using FigureHtml = std::function<std::string(const Picture&, double zoom)>;

std::string in_game_section(const FolderPreview& preview, const FigureHtml& figure);

// "in the game" figures as the quality table and summary give them.
std::string two_places(double value);

}  // namespace quorl::view
