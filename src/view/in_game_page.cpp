/*
 * Writes the HTML section that explains and shows the textures under the game's light levels. It
 * turns figures and pictures already held by the preview into text and measures nothing itself;
 * pictures go through the caller's figure function, so they look like those in the rest of the
 * page.
 */
#include "view/in_game_page.hpp"

#include <algorithm>
#include <cstdio>

#include "view/page.hpp"

namespace quorl::view {

std::string two_places(double value) {
    // snprintf cuts text longer than 31 characters instead of overrunning the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string in_game_section(const FolderPreview& p, const FigureHtml& figure) {
    const QualityReport& q = p.quality;
    std::string out = "<section id=\"in-game\">\n<h2>In the game</h2>\n";
    out += "<p>The game draws a terrain texture through the luminance table: at each of its 32 light levels every "
           "palette entry is shown as the entry the table holds for it, ";
    out += p.fog ? "fading from the fog colour (level 0) to full colour (level 16), then darker down to 9/24 "
                   "(level 31)."
                 : "from full colour (level 0) down to 1/32 (level 31).";
    out += " What the player sees in the distance and in shade has lost twice: once to the palette, once more to "
           "the table. Each texture is shown at every fourth level, and below it the source faded the same way "
           "without any palette: where the two differ, the table bands.</p>\n";
    // Without in-game figures the section ends here, so this return has to close the tag itself.
    if (!q.in_game_none.empty()) return out + "<p>No figures: " + escape_html(q.in_game_none) + ".</p>\n</section>\n";
    if (const auto& f = q.folder_in_game) {
        out += "<p class=\"in-game-figures\">Over the folder's palette textures, each light level weighing the "
               "same: mean \u0394E <b>" + two_places(f->mean) + "</b> (at full light " +
               two_places(q.folder ? q.folder->mean : 0) + "), worst at level " + std::to_string(f->worst_row) +
               " with " + two_places(f->worst()) + "; 99 % of pixels within \u0394E " +
               two_places(f->percentile_99) + " over all levels, " + two_places(f->share_lost * 100) +
               " % above \u0394E 10.";
        if (!q.table_stale.empty())
            out += " Stale: " + escape_html(q.table_stale) + ", so these are the figures of an old table; run quorl "
                   "on the folder after removing it.";
        out += "</p>\n";
        // A chart with a title but no picture is still handed on, so that its caption can appear.
        if (!p.row_chart.png.empty() || !p.row_chart.title.empty())
            out += "<div class=\"row\">" + figure(p.row_chart, 1) + "</div>\n";
    }
    // Worst first, as in the quality table, each folded to its name.
    if (!p.light_levels.empty())
        out += "<p class=\"folding\">Click a texture's name to see it at the light levels.</p>\n"
               "<div class=\"strips\">\n";
    for (const LightLevels& l : p.light_levels) {
        // Small textures by a whole factor, so that their pixels stay square.
        const double zoom = l.picture.width >= 512 ? 1.0 : std::min(4, 512 / std::max(1, l.picture.width));
        out += "<details class=\"light-levels\"><summary><a class=\"file\" href=\"#" + escape_html(l.anchor) + "\">" + escape_html(l.source) +
               "</a></summary><div class=\"row\">" + figure(l.picture, zoom) + "</div></details>\n";
    }
    // Closes the strips container under the same condition that opened it.
    if (!p.light_levels.empty()) out += "</div>\n";
    return out + "</section>\n";
}

}  // namespace quorl::view
