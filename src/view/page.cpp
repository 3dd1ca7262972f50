/*
 * Builds the whole preview page as one HTML string from a finished FolderPreview. render_page
 * writes the sections in reading order and calls a helper for each larger one; the helpers return
 * markup, which it appends. Sections refer to each other by anchors, so a name in a message or the
 * quality table leads to the block whose id is the same anchor. Text from the folder passes
 * through escape_html at the point where it enters the markup, so helpers take raw text and hand
 * back markup that must not be escaped again.
 */
#include "console/readable_text.hpp"
#include "view/page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "formats/folder_files.hpp"
#include "formats/game_layout.hpp"
#include "companion/command_text.hpp"
#include "view/in_game_page.hpp"
#include "view/page_style.hpp"
#include "view/render.hpp"

namespace quorl::view {
namespace {

// The number of textures unfolded at the start, and the number of rows the quality table shows
// before it folds the rest.
constexpr size_t kOpenTextures = 5;
constexpr size_t kQualityRows = 8;

// Without a picture the title and caption still appear, over the words "no picture". A map name
// ties the image to the image map of that name, so it must match the name entry_areas writes.
std::string figure(const Picture& picture, double zoom, const std::string& map = "") {
    std::string out = "<figure>";
    if (!picture.png.empty()) {
        // Each stored row may stand for several shown ones: 32 rows with a row_height of 8 are
        // sized as if the picture were 256 high. The size is set from the full picture even when
        // the small one is loaded, so both fill the same space.
        const std::string width = std::to_string(shown_side(picture.width, zoom)),
                          height = std::to_string(shown_side(picture.height * picture.row_height, zoom));
        if (!picture.small_png.empty()) {
            // Shrunk smoothly when the page was written; a click shows the
            // exact pixels of the full picture.
            out += "<img class=\"smooth\" src=\"" + escape_html(picture.small_png) + "\" data-full=\"" +
                   escape_html(picture.png) + "\" data-width=\"" + std::to_string(picture.width) +
                   "\" data-height=\"" + std::to_string(picture.height) + "\"";
        } else {
            out += "<img src=\"" + escape_html(picture.png) + "\"";
        }
        out += " width=\"" + width + "\" height=\"" + height + "\" alt=\"" + escape_html(picture.title) + "\"" +
               (map.empty() ? "" : " usemap=\"#" + map + "\"") + ">";
    } else {
        out += "<div class=\"none\">no picture</div>";
    }
    out += "<figcaption><span class=\"file\">" + escape_html(picture.title) + "</span>" +
           escape_html(picture.caption) + "</figcaption></figure>";
    return out;
}

// Calls itself for the members, so a group of files becomes a folded list inside its own item, in
// the same style and with the same folder for its commands. The folder must be raw, since it goes
// into command text that is escaped afterwards.
std::string message_item(const Message& m, const char* kind, const std::string& folder) {
    std::string out = std::string("<li class=\"") + kind + "\">";
    // A message about no single file has no anchor to lead to, so it starts with its text.
    if (!m.file.empty())
        out += "<a class=\"file\" href=\"#" + escape_html(m.anchor) + "\">" + escape_html(m.file) + "</a> ";
    out += "<span class=\"what\">" + escape_html(m.text) + "</span>";
    if (!m.advice.empty()) out += "; <span class=\"advice\">" + escape_html(m.advice) + "</span>";
    for (const std::string& program : m.commands) {
        out += " <code class=\"command\">";
        const std::vector<std::string> lines = companion::command_lines(companion::folder_command(program, folder));
        // Escaped line by line, with the break added outside, so that the break stays markup.
        for (size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "<br>" : "") + escape_html(lines[i]);
        out += "</code>";
    }
    if (!m.detail.empty()) out += "<pre>" + escape_html(m.detail) + "</pre>";
    if (!m.members.empty()) {
        out += "<details class=\"files\"><summary>the " + std::to_string(m.members.size()) + " files</summary><ul>";
        for (const Message& member : m.members) out += message_item(member, kind, folder);
        out += "</ul></details>";
    }
    return out + "</li>\n";
}

std::string message_list(const std::vector<Message>& messages, const char* kind, const std::string& folder) {
    std::string out = "<ul class=\"messages\">\n";
    for (const Message& m : messages) out += message_item(m, kind, folder);
    return out + "</ul>\n";
}

// Declared ahead because texture_summary uses it before its definition below.
std::string fixed(double value, int decimals);

// A texture's folded line: its small picture, its name and its figures
// (or why it has none).
std::string texture_summary(const TexturePreview& texture, const TextureQuality* quality) {
    std::string out = "<summary>";
    const Picture& thumbnail = texture.thumbnail;
    if (!thumbnail.png.empty())
        out += "<img class=\"thumb smooth\" src=\"" + escape_html(thumbnail.png) + "\" width=\"" +
               std::to_string(thumbnail.width) + "\" height=\"" + std::to_string(thumbnail.height) + "\" alt=\"\">";
    else
        out += "<span class=\"thumb\"></span>";
    // A block without a source takes its name from its first .map, and without that from its
    // anchor, so the line to click on is not left blank.
    const std::string& name = texture.source_picture.title.empty()
                                  ? (texture.maps.empty() ? texture.anchor : texture.maps.front().title)
                                  : texture.source_picture.title;
    out += "<span class=\"file\">" + escape_html(name) + "</span>";
    // Three cases: figures, a reason for having none, or no quality record at all, where the line
    // ends after the name.
    if (quality != nullptr && quality->figures) {
        const Quality& q = *quality->figures;
        out += "<span class=\"figures\">mean \u0394E <b>" + fixed(q.mean, 2) + "</b>, 99 % within " +
               fixed(q.percentile_99, 2) + ", " + fixed(q.share_lost * 100, 1) + " % above 10</span>";
        if (!quality->stale.empty()) out += "<span class=\"why\">stale: " + escape_html(quality->stale) + "</span>";
    } else if (quality != nullptr) {
        out += "<span class=\"why\">no figures: " + escape_html(quality->no_figures) + "</span>";
    }
    return out + "</summary>";
}

// A texture's block, folded unless open: its line, then a fixed grid of
// the source, level 0, level 0's difference, the entries it uses and the
// mip levels, a cell each (empty where there is none) so that the columns
// line up from texture to texture.
std::string texture_row(const TexturePreview& texture, const TextureQuality* quality, bool open) {
    // Every level at the scale of level 0, so the levels show their size.
    const double zoom = texture.zoom;
    // The id is what links elsewhere on the page jump to, so it has to be the same anchor that the
    // quality table and the messages use.
    std::string out = "<details class=\"texture\" id=\"" + escape_html(texture.anchor) + "\"" +
                      (open ? " open" : "") + ">" + texture_summary(texture, quality) + "<div class=\"grid\">";
    const auto cell = [](const std::string& inside) { return "<div class=\"cell\">" + inside + "</div>"; };
    // An empty title marks a picture that does not exist. The cell is written all the same,
    // because leaving it out would move the later ones into the wrong column.
    out += cell(texture.source_picture.title.empty() ? "" : figure(texture.source_picture, zoom));
    out += cell(texture.maps.empty() ? "" : figure(texture.maps.front(), zoom));
    out += cell(texture.difference.title.empty() ? "" : figure(texture.difference, zoom));
    // The entries picture keeps its own size, as it is a chart and not an image of the texture.
    out += cell(texture.entries.title.empty() ? "" : figure(texture.entries, 1));
    std::string levels;
    // Starts at 1 because maps[0] is level 0 and already has its own cell.
    for (size_t level = 1; level < texture.maps.size(); ++level) levels += figure(texture.maps[level], zoom);
    out += "<div class=\"cell levels\">" + levels + "</div>";
    return out + "</div></details>\n";
}

// The singular is for exactly 1, so 0 gives "0 textures".
std::string count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Text longer than the buffer is cut off, not written past its end.
std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Takes raw text for both arguments and escapes them here.
std::string link(const std::string& anchor, const std::string& text) {
    return "<a class=\"file\" href=\"#" + escape_html(anchor) + "\">" + escape_html(text) + "</a>";
}

// Entry numbers with runs of three or more as "first–last".
std::string entry_ranges(const std::vector<int>& entries) {
    std::string out;
    // The entries must be ascending, or runs are not recognised. With 3, 4, 5, 9, 10 the first
    // pass stops at 5 and writes "3–5", the second finds a run of two and writes "9, 10".
    for (size_t i = 0; i < entries.size();) {
        size_t j = i;
        while (j + 1 < entries.size() && entries[j + 1] == entries[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(entries[i]);
        // j is the last index of the run, so j >= i + 2 means three or more numbers. A run of two
        // is written out, and a single number has already been added.
        if (j >= i + 2) {
            out += "\u2013" + std::to_string(entries[j]);
        } else if (j == i + 1) {
            out += ", " + std::to_string(entries[j]);
        }
        i = j + 1;
    }
    return out;
}

// Writes the legend, the folder's totals and one table row per texture, in the order the report
// holds them. It does no sorting, so "worst first" depends on the report arriving that way.
std::string quality_section(const FolderPreview& p) {
    // The scale of the heat maps beside the words that say what they show.
    std::string out = "<section id=\"quality\">\n<h2>Quality</h2>\n<div class=\"legend-beside\"><div class=\"row\">" +
                      figure(p.heat_legend, 1) + "</div>\n";
    out += "<p>How far each texture's .map, seen through the palette, is from its source: the colour difference "
           "\u0394E (CIEDE2000) of every pixel. About 1 is the least difference the eye sees side by side; above 10 "
           "a pixel has become another colour. Worst first; each name leads to its texture, where a heat map shows "
           "which pixels lost most.</p></div>\n";
    if (p.dithered)
        out += "<p>The folder is dithered: a pixel may be far from its source while its neighbours make up for it, "
               "so these figures run higher than what the eye sees from a distance.</p>\n";
    // Returns before the table, which would otherwise stand empty under its heading.
    if (p.quality.textures.empty()) return out + "<p>The folder has no textures.</p>\n</section>\n";
    if (const auto& f = p.quality.folder) {
        out += "<p class=\"folder-figures\">Over the folder's " +
               count(p.quality.folder_textures, "palette texture", "palette textures") + " (" +
               std::to_string(f->pixels) + " pixels at level 0, each counted once): mean \u0394E <b>" +
               fixed(f->mean, 2) + "</b>, 99 % of pixels within \u0394E " + fixed(f->percentile_99, 2) + ", " +
               fixed(f->share_lost * 100, 1) + " % of pixels above \u0394E 10.";
        if (const auto& g = p.quality.folder_in_game)
            out += " In the game, over the 32 light levels: mean \u0394E <b>" + fixed(g->mean, 2) +
                   "</b>, worst at level " + std::to_string(g->worst_row) + " with " + fixed(g->worst(), 2) +
                   (p.quality.table_stale.empty() ? "" : " (stale: of an old luminance table)") +
                   "; see <a href=\"#in-game\">In the game</a>.";
        // Tells the reader why the totals cover fewer textures than the table lists.
        if (p.quality.folder_stale_left_out > 0)
            out += " Left out: " + count(p.quality.folder_stale_left_out, "texture", "textures") +
                   " whose .map is stale.";
        out += "</p>\n";
    }
    // The worst kQualityRows textures, the others folded under them in a
    // table of the same columns.
    const std::string head =
        "<table class=\"quality textures\">\n<colgroup><col class=\"name\"><col class=\"figure\"><col class=\"figure\">"
        "<col class=\"figure\"><col class=\"figure\"><col class=\"figure\"><col class=\"figure\"><col></colgroup>\n"
        "<thead><tr><th>texture</th><th class=\"number\">mean \u0394E</th>"
        "<th class=\"number\">99 % of pixels within \u0394E</th><th class=\"number\">pixels above \u0394E 10</th>"
        "<th class=\"number\">pixels scored</th><th class=\"number\">in the game</th>"
        "<th class=\"number\">worst light level</th><th></th></tr></thead>\n<tbody>\n";
    // Leaves the table and its body open for the rows; the same text opens the second table, so
    // the columns of both have equal widths.
    out += head;
    bool any_alpha = false, any_stale = false;
    size_t row = 0;
    for (const TextureQuality& t : p.quality.textures) {
        // True once, at the ninth row: it ends the first table and opens the folded one. With 11
        // textures the summary says "the other 3 textures".
        if (row++ == kQualityRows)
            out += "</tbody>\n</table>\n<details class=\"more\"><summary>the other " +
                   count(p.quality.textures.size() - kQualityRows, "texture", "textures") + "</summary>\n" + head;
        out += std::string(t.stale.empty() ? "<tr>" : "<tr class=\"stale\">") + "<td>" + link(t.anchor, t.source) +
               "</td>";
        // Both branches must fill the eight columns: here the name, four figures, two in-game
        // cells and the remarks, below the name and one cell spanning seven.
        if (t.figures) {
            out += "<td class=\"number\">" + fixed(t.figures->mean, 2) + "</td><td class=\"number\">" +
                   fixed(t.figures->percentile_99, 2) + "</td><td class=\"number\">" +
                   fixed(t.figures->share_lost * 100, 1) + " %</td><td class=\"number\">" +
                   std::to_string(t.figures->pixels) +
                   (t.alpha ? " of " + std::to_string(t.texture_pixels) : std::string()) + "</td>";
            if (t.in_game) {
                out += "<td class=\"number\">" + fixed(t.in_game->mean, 2) + "</td><td class=\"number\">" +
                       fixed(t.in_game->worst(), 2) + " at " + std::to_string(t.in_game->worst_row) + "</td>";
            } else {
                // Two empty cells keep the remarks in the last column.
                out += "<td></td><td></td>";
            }
            // Collected as raw text and escaped once after joining, since the reasons for
            // staleness come from the report unescaped.
            std::vector<std::string> remarks;
            if (t.alpha) remarks.push_back("only its fully opaque pixels are scored: only those are drawn as they are");
            if (!t.stale.empty()) remarks.push_back("stale: " + t.stale + "; run quorl on the folder");
            if (t.in_game && !p.quality.table_stale.empty())
                remarks.push_back("in the game: stale, " + p.quality.table_stale);
            std::string joined;
            for (const auto& r : remarks) joined += (joined.empty() ? "" : "; ") + r;
            out += "<td class=\"why\">" + escape_html(joined) + "</td>";
            // Remembered so that the explanations under the table appear just when a scored row
            // needs them.
            any_alpha = any_alpha || t.alpha;
            any_stale = any_stale || !t.stale.empty();
        } else {
            out += "<td class=\"why\" colspan=\"7\">no figures: " + escape_html(t.no_figures) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
    // Has to match the condition under which the loop opened the folded part: the ninth row exists
    // exactly when there are more than kQualityRows textures.
    if (p.quality.textures.size() > kQualityRows) out += "</details>\n";
    if (any_alpha)
        out += "<p>A texture with alpha is scored on its fully opaque pixels alone: only those are drawn as they "
               "are, the game blends the others with what lies behind them.</p>\n";
    if (any_stale)
        out += "<p>Figures in grey are stale: their .map is older than its source, or not what quorl makes of "
               "it now, so they measure an old conversion. They are never the summary's worst texture; run quorl "
               "on the folder to have them measured again.</p>\n";
    return out + "</section>\n";
}

// The chart's entries as areas of an image map, each titled with its
// number and colour, so that pointing at a swatch says which it is.
std::string entry_areas(const FolderPreview& p) {
    // Without a chart there is nothing to point at, and figure() writes no usemap then either.
    if (p.palette.png.empty()) return "";
    std::string out = "<map name=\"entries\">\n";
    for (int e = 0; e < 256; ++e) {
        const Rect r = swatch_rect(e);
        const Rgb c = p.colours[static_cast<size_t>(e)];
        // kTerrainEnd itself is no longer a terrain entry.
        const bool terrain = e >= kTerrainFirst && e < kTerrainEnd;
        // Made of numbers and fixed words, so it goes into the attributes without escaping.
        const std::string title = "entry " + std::to_string(e) + (terrain ? " (terrain)" : "") + ": RGB " +
                                  std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
                                  std::to_string(c.blue);
        // A rect area takes left, top, right, bottom, so the width and height are added to the
        // corner: x = 10 with a width of 12 gives 10 and 22.
        out += "<area shape=\"rect\" coords=\"" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
               std::to_string(r.x + r.width) + "," + std::to_string(r.y + r.height) + "\" href=\"#palette\" title=\"" +
               title + "\" alt=\"" + title + "\">\n";
    }
    return out + "</map>\n";
}

std::string palette_use(const QualityReport& q) {
    // Stands apart from the next case because with no .map counted, neither "all used" nor
    // "unused" would mean anything.
    if (q.maps_counted == 0) return "<p>No .map of palette indices to count the entries' use in.</p>\n";
    const std::string counted = "the textures' .map files (level 0, " +
                                count(q.maps_counted, "file", "files") + " of palette indices)";
    if (q.unused_terrain.empty()) return "<p>Every terrain entry is used in " + counted + ".</p>\n";
    return "<p>" + count(q.unused_terrain.size(), "terrain entry is", "terrain entries are") + " used nowhere in " +
           counted + ", crossed out on the chart: " + entry_ranges(q.unused_terrain) +
           ". Their colours could go to the textures that lost most.</p>\n";
}

// When the palette is quorl-palette's: when it was chosen, the figures
// before, at the choice and now, and how to take it back.
std::string palette_choice_box(const FolderPreview& p) {
    // The caller must have checked that there is a choice; an empty optional may not be
    // dereferenced.
    const PaletteChoice& c = *p.palette_choice;
    std::string out = "<section id=\"palette-choice\" class=\"box\">\n<h2>Palette chosen by quorl-palette</h2>\n<p>";
    out += "quorl-palette chose the terrain colours of " + escape_html(p.folder) + ".act" +
           (c.chosen_at.empty() ? "" : " on " + escape_html(c.chosen_at)) + ", for this folder's own textures.";
    // The earlier means are recorded text and are shown as they stand, or as "not recorded" when
    // empty. The last column is the folder's mean from this page's own quality report, so it can
    // change while the other two stay.
    out += "</p>\n<table class=\"quality\"><thead><tr><th>mean \u0394E over the palette textures</th>"
           "<th class=\"number\">before</th><th class=\"number\">when chosen</th><th class=\"number\">now</th>"
           "</tr></thead>\n<tbody><tr><td>" +
           escape_html(c.before.empty() ? "the palette before" : "before: " + c.before) + "</td><td class=\"number\">" +
           escape_html(c.mean_before.empty() ? "not recorded" : c.mean_before) + "</td><td class=\"number\">" +
           escape_html(c.mean_chosen.empty() ? "not recorded" : c.mean_chosen) + "</td><td class=\"number\">" +
           (p.quality.folder ? fixed(p.quality.folder->mean, 2) : std::string("no figures")) +
           "</td></tr></tbody></table>\n";
    if (p.quality.folder_stale_left_out > 0)
        out += "<p>\"Now\" leaves out " + count(p.quality.folder_stale_left_out, "texture", "textures") +
               " whose .map is stale: run quorl on the folder to convert them with this palette.</p>\n";
    out += "<p>The palette and tables from before are kept beside it (their names end in " +
           escape_html(std::string(kPaletteKeptSuffix)) + ", the note in " + escape_html(c.note) +
           "). This takes them back:</p>\n<p><code class=\"command\">";
    // The command is built from the raw folder name and escaped afterwards, so that the quoting
    // works on the real name and the page shows it unchanged.
    const std::vector<std::string> lines = companion::command_lines(companion::folder_command("quorl-palette --undo", p.folder));
    for (size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "<br>" : "") + escape_html(lines[i]);
    return out + "</code></p>\n</section>\n";
}

}  // namespace

// Escapes both kinds of quote too, so the result fits inside attribute values as well as between
// tags. Calling it twice on the same text would show the entities themselves: "&lt;" would become
// "&amp;lt;".
std::string escape_html(const std::string& raw) {
    // Names come as the folder stores them: bytes that are no UTF-8 are
    // shown as the replacement sign.
    const std::string text = readable_text(raw);
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands it writes are not escaped again: "a<b" becomes
    // "a&lt;b".
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string render_page(const FolderPreview& p) {
    // The escaped form is for the title and heading alone. The helpers below are given p.folder
    // itself, because they build commands from it and escape them on their own.
    const std::string folder = escape_html(p.folder);
    // The icon is an empty data URL, which keeps the browser from asking for a favicon. The style
    // is inserted as it stands, since escaping would break its quotes.
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + folder +
                      " - quorl-view</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>\n" + kStyle +
                      "</style>\n</head>\n<body>\n<h1>" + folder + "</h1>\n";
    out += "<p class=\"summary\">" + count(p.textures.size(), "texture", "textures") + ", " +
           count(p.findings.size(), "finding", "findings") + ", " + count(p.notes.size(), "note", "notes") +
           (p.dithered ? "; dithered" : "") + ".";
    // A null pointer means no texture qualifies, and the sentence is left out.
    if (const TextureQuality* worst = worst_texture(p.quality.textures)) {
        out += " Worst texture: " + link(worst->anchor, worst->source) + ", mean \u0394E " +
               fixed(worst->figures->mean, 2) + ".";
    }
    out += "</p>\n";

    if (p.palette_choice) out += palette_choice_box(p);

    out += "<section id=\"findings\">\n<h2>Findings</h2>\n";
    out += p.findings.empty() ? "<p>None: everything is as the current palette and sources give it.</p>\n"
                              : message_list(p.findings, "finding", p.folder);
    out += "</section>\n";
    // The section appears when there are notes or details; each list is then written only if it
    // has something, the details folded away.
    if (!p.notes.empty() || !p.details.empty()) {
        out += "<section id=\"notes\">\n<h2>Notes</h2>\n";
        if (!p.notes.empty()) out += message_list(p.notes, "note", p.folder);
        if (!p.details.empty())
            out += "<details class=\"details\"><summary>details (" + std::to_string(p.details.size()) +
                   ", nothing to do)</summary>\n" + message_list(p.details, "detail", p.folder) + "</details>\n";
        out += "</section>\n";
    }

    out += quality_section(p);
    // Wrapped in a lambda because figure() has a third parameter: its default applies in a direct
    // call but is lost when the function is passed as a FigureHtml.
    out += in_game_section(p, [](const Picture& picture, double zoom) { return figure(picture, zoom); });

    // The chart, and beside it what pointing at it says and how the
    // entries are used.
    out += "<section id=\"palette\">\n<h2>Palette</h2>\n<div class=\"beside\"><div class=\"row\">" +
           figure(p.palette, 1, "entries") + "</div>\n<div>" + entry_areas(p) +
           "<p id=\"entry\">Point at an entry for its number and colour.</p>\n" + palette_use(p.quality) +
           "</div></div>\n</section>\n";

    out += "<section id=\"textures\">\n<h2>Textures</h2>\n";
    if (p.textures.empty()) out += "<p>The folder has no .bmp or .tga textures.</p>\n";
    const size_t opened = std::min(kOpenTextures, p.textures.size());
    if (!p.textures.empty())
        out += "<p class=\"folding\">Each source as the tool reads it, its .map as the game shows it, where the two "
               "differ (the heat map of the Quality section), the palette entries it uses, then its mip levels. "
               "First, open, the " + count(opened, "texture", "textures") +
               " that lost most, worst first; then the others, folded, in the tool's order: click a line to open "
               "it.</p>\n";
    if (p.dithered)
        out += "<p>The folder is dithered: each .map depends on everything matched before it in the run, so the "
               ".map files are not compared with what quorl would make of their sources now. Their dates, sizes "
               "and forms are checked.</p>\n";
    // The five that lost most are open, the others folded to a line.
    std::map<std::string, const TextureQuality*> quality_of;
    // Holds the anchors of the blocks to unfold. Textures without figures are passed over, so the
    // first five that have them are taken, and these are the worst as long as the report is sorted
    // that way.
    std::set<std::string> open;
    for (const TextureQuality& t : p.quality.textures) {
        // Points into the preview, which outlives this function's maps. Anchors have to be unique:
        // a second record with the same one would replace the first.
        quality_of[t.anchor] = &t;
        if (t.figures && open.size() < kOpenTextures) open.insert(t.anchor);
    }
    // Folded blocks stand side by side as lines; an open one takes the
    // whole width.
    std::map<std::string, const TexturePreview*> by_anchor;
    for (const TexturePreview& texture : p.textures) by_anchor[texture.anchor] = &texture;
    out += "<div class=\"blocks\">\n";
    // First pass, in the report's order, so the open blocks run from the worst down. The check of
    // by_anchor matters because operator[] would insert a null pointer for an unknown anchor, and
    // the next step dereferences it.
    for (const TextureQuality& t : p.quality.textures)
        if (open.count(t.anchor) && by_anchor.count(t.anchor)) out += texture_row(*by_anchor[t.anchor], &t, true);
    for (const TexturePreview& texture : p.textures) {
        // Already written by the first pass; a second block would repeat its id on the page.
        if (open.count(texture.anchor)) continue;
        const auto q = quality_of.find(texture.anchor);
        // Second pass, in the preview's own order. A texture missing from the report still gets a
        // block, just without figures in its line.
        out += texture_row(texture, q == quality_of.end() ? nullptr : q->second, false);
    }
    out += "</div>\n";
    if (!p.other_maps.empty()) {
        out += "<h3>Other .map files</h3>\n<div class=\"blocks\">\n";
        // These have no quality record, so their lines carry a name and no figures.
        for (const TexturePreview& texture : p.other_maps) out += texture_row(texture, nullptr, false);
        out += "</div>\n";
    }
    out += "</section>\n";

    out += "<section id=\"tables\">\n<h2>Tables</h2>\n<p>Each table has a row for every light level or mix and "
           "a column for every palette entry; each cell is drawn in the colour of the entry it holds.</p>\n";
    out += "<div class=\"row\">";
    for (const TablePreview& table : p.tables) {
        // A copy, because the status is added to the caption and the preview is const.
        Picture picture = table.picture;
        picture.caption += "; " + table.status;
        out += "<div id=\"" + escape_html(table.anchor) + "\">" + figure(picture, 1) + "</div>";
    }
    out += "</div>\n</section>\n";

    out += "<section id=\"trn\">\n<h2>trn.txt</h2>\n";
    // Shown in a pre element, which keeps the file's line breaks and spacing; the text is escaped,
    // as it could contain markup characters.
    out += p.has_trn ? "<pre>" + escape_html(p.trn_text) + "</pre>\n" : "<p>The folder has no trn.txt.</p>\n";
    out += "</section>\n";
    // Placed after the sections, so that their elements already exist when the browser reaches it.
    out += kScript;
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace quorl::view
