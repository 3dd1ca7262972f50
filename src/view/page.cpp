#include "console/readable_text.hpp"
#include "view/page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/game_layout.hpp"
#include "view/in_game_page.hpp"
#include "view/render.hpp"

namespace quorl::view {
namespace {

const char kStyle[] = R"(body { font: 14px/1.4 sans-serif; margin: 1.5em; background: #f4f4f2; color: #222; }
h1 { margin-bottom: 0.2em; }
h2 { border-bottom: 1px solid #bbb; margin-top: 1.6em; }
.summary { color: #555; }
ul.messages { padding-left: 1.2em; }
ul.messages li { margin: 0.3em 0; }
.finding .what { color: #a00; }
.note .what { color: #865400; }
.advice { font-style: italic; }
.file { font-family: monospace; font-weight: bold; }
.row { display: flex; flex-wrap: wrap; align-items: flex-start; gap: 1em; margin: 0.6em 0 1.2em; }
figure { margin: 0; }
figcaption { font-size: 12px; color: #444; max-width: 22em; }
figcaption .file { display: block; }
img { image-rendering: pixelated; display: block; border: 1px solid #999; background: #fff; }
.none { width: 64px; height: 64px; border: 1px dashed #999; display: flex; align-items: center;
  justify-content: center; color: #777; font-size: 12px; }
.texture { border-top: 1px solid #ddd; padding-top: 0.4em; }
pre { background: #fff; border: 1px solid #ccc; padding: 0.6em; }
table.quality { border-collapse: collapse; margin: 0.6em 0; }
table.quality th, table.quality td { padding: 0.15em 0.8em; border-bottom: 1px solid #ddd; }
table.quality th { text-align: left; font-weight: normal; color: #555; }
table.quality .number { text-align: right; font-variant-numeric: tabular-nums; }
table.quality td.why { color: #865400; }
table.quality tr.stale td.number { color: #888; font-style: italic; }
.zooms figure img:not([usemap]) { cursor: zoom-in; }
#zoom { position: fixed; inset: 0; background: rgba(20, 20, 20, 0.85); display: flex; flex-direction: column;
  align-items: center; justify-content: center; cursor: zoom-out; z-index: 10; color: #eee; }
#zoom[hidden] { display: none; }
#zoom img { border-color: #666; }
#entry { font-family: monospace; min-height: 1.4em; }
)";

// Clicking a picture shows it enlarged over the page (whole steps for a
// small one, as large as the window holds for a large one); a click or
// Escape closes it. Pointing at a palette entry writes its title under
// the chart. Without scripts the page reads the same, and the titles
// still show on pointing.
const char kScript[] = R"(<script>
(function () {
  document.body.classList.add('zooms');
  var box = null;
  function close() { if (box) box.hidden = true; }
  function show(picture) {
    if (!box) {
      box = document.createElement('div');
      box.id = 'zoom';
      box.appendChild(document.createElement('img'));
      box.appendChild(document.createElement('p'));
      box.addEventListener('click', close);
      document.body.appendChild(box);
    }
    var big = box.firstChild;
    var width = picture.naturalWidth, height = width * picture.height / picture.width;
    var fit = Math.min(0.9 * window.innerWidth / width, 0.85 * window.innerHeight / height);
    var scale = fit >= 1 ? Math.floor(fit) : fit;
    big.src = picture.getAttribute('src');
    big.alt = picture.alt;
    big.width = Math.max(1, Math.round(width * scale));
    big.height = Math.max(1, Math.round(height * scale));
    box.lastChild.textContent = picture.alt;
    box.hidden = false;
  }
  document.addEventListener('click', function (event) {
    var target = event.target;
    if (target.tagName === 'IMG' && !target.useMap && target.closest('figure') && !target.closest('#zoom')) show(target);
  });
  document.addEventListener('keydown', function (event) { if (event.key === 'Escape') close(); });
  var entry = document.getElementById('entry');
  document.querySelectorAll('map[name=entries] area').forEach(function (area) {
    area.addEventListener('mouseover', function () { entry.textContent = area.title; });
  });
})();
</script>
)";

// Small pictures are shown enlarged by a whole factor so that their pixels
// stay square; large ones shrunk to fit a row.
constexpr double kSmallSide = 128;
constexpr double kLargeSide = 256;

double zoom_for(std::int32_t width, std::int32_t height) {
    const double side = std::max(width, height);
    if (side <= 0) return 1;
    if (side <= kSmallSide) return std::floor(kSmallSide / side);
    return std::min(1.0, kLargeSide / side);
}

std::string figure(const Picture& picture, double zoom, const std::string& map = "") {
    std::string out = "<figure>";
    if (!picture.png.empty()) {
        const auto shown = [&](std::int32_t side) {
            return std::to_string(std::max<long>(1, std::lround(side * zoom)));
        };
        out += "<img src=\"" + escape_html(picture.png) + "\" width=\"" + shown(picture.width) + "\" height=\"" +
               shown(picture.height * picture.row_height) + "\" alt=\"" + escape_html(picture.title) + "\"" +
               (map.empty() ? "" : " usemap=\"#" + map + "\"") + ">";
    } else {
        out += "<div class=\"none\">no picture</div>";
    }
    out += "<figcaption><span class=\"file\">" + escape_html(picture.title) + "</span>" +
           escape_html(picture.caption) + "</figcaption></figure>";
    return out;
}

std::string message_list(const std::vector<Message>& messages, const char* kind) {
    std::string out = "<ul class=\"messages\">\n";
    for (const Message& m : messages) {
        out += std::string("<li class=\"") + kind + "\"><a class=\"file\" href=\"#" + escape_html(m.anchor) + "\">" +
               escape_html(m.file) + "</a> <span class=\"what\">" + escape_html(m.text) + "</span>";
        if (!m.advice.empty()) out += "; <span class=\"advice\">" + escape_html(m.advice) + "</span>";
        if (!m.detail.empty()) out += "<pre>" + escape_html(m.detail) + "</pre>";
        out += "</li>\n";
    }
    return out + "</ul>\n";
}

std::string texture_row(const TexturePreview& texture) {
    // Every level at the scale of level 0, so the levels show their size.
    const Picture& base = texture.maps.empty() || texture.maps.front().png.empty()
                              ? texture.source_picture
                              : texture.maps.front();
    const double zoom = zoom_for(base.width, base.height);
    std::string out = "<div class=\"texture\" id=\"" + escape_html(texture.anchor) + "\"><div class=\"row\">";
    if (!texture.source_picture.title.empty()) out += figure(texture.source_picture, zoom);
    for (size_t level = 0; level < texture.maps.size(); ++level) {
        out += figure(texture.maps[level], zoom);
        if (level == 0 && !texture.difference.title.empty()) out += figure(texture.difference, zoom);
    }
    return out + "</div></div>\n";
}

std::string count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string link(const std::string& anchor, const std::string& text) {
    return "<a class=\"file\" href=\"#" + escape_html(anchor) + "\">" + escape_html(text) + "</a>";
}

// Entry numbers with runs of three or more as "first–last".
std::string entry_ranges(const std::vector<int>& entries) {
    std::string out;
    for (size_t i = 0; i < entries.size();) {
        size_t j = i;
        while (j + 1 < entries.size() && entries[j + 1] == entries[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(entries[i]);
        if (j >= i + 2) {
            out += "\u2013" + std::to_string(entries[j]);
        } else if (j == i + 1) {
            out += ", " + std::to_string(entries[j]);
        }
        i = j + 1;
    }
    return out;
}

std::string quality_section(const FolderPreview& p) {
    std::string out = "<section id=\"quality\">\n<h2>Quality</h2>\n";
    out += "<p>How far each texture's .map, seen through the palette, is from its source: the colour difference "
           "\u0394E (CIEDE2000) of every pixel. About 1 is the least difference the eye sees side by side; above 10 "
           "a pixel has become another colour. Worst first; each name leads to its texture, where a heat map shows "
           "which pixels lost most.</p>\n";
    if (p.dithered)
        out += "<p>The folder is dithered: a pixel may be far from its source while its neighbours make up for it, "
               "so these figures run higher than what the eye sees from a distance.</p>\n";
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
        if (p.quality.folder_stale_left_out > 0)
            out += " Left out: " + count(p.quality.folder_stale_left_out, "texture", "textures") +
                   " whose .map is stale.";
        out += "</p>\n";
    }
    out += "<table class=\"quality\">\n<thead><tr><th>texture</th><th class=\"number\">mean \u0394E</th>"
           "<th class=\"number\">99 % of pixels within \u0394E</th><th class=\"number\">pixels above \u0394E 10</th>"
           "<th class=\"number\">pixels scored</th><th class=\"number\">in the game</th>"
           "<th class=\"number\">worst light level</th><th></th></tr></thead>\n<tbody>\n";
    bool any_alpha = false, any_stale = false;
    for (const TextureQuality& t : p.quality.textures) {
        out += std::string(t.stale.empty() ? "<tr>" : "<tr class=\"stale\">") + "<td>" + link(t.anchor, t.source) +
               "</td>";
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
                out += "<td></td><td></td>";
            }
            std::vector<std::string> remarks;
            if (t.alpha) remarks.push_back("only its fully opaque pixels are scored: only those are drawn as they are");
            if (!t.stale.empty()) remarks.push_back("stale: " + t.stale + "; run quorl on the folder");
            if (t.in_game && !p.quality.table_stale.empty())
                remarks.push_back("in the game: stale, " + p.quality.table_stale);
            std::string joined;
            for (const auto& r : remarks) joined += (joined.empty() ? "" : "; ") + r;
            out += "<td class=\"why\">" + escape_html(joined) + "</td>";
            any_alpha = any_alpha || t.alpha;
            any_stale = any_stale || !t.stale.empty();
        } else {
            out += "<td class=\"why\" colspan=\"7\">no figures: " + escape_html(t.no_figures) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
    if (any_alpha)
        out += "<p>A texture with alpha is scored on its fully opaque pixels alone: only those are drawn as they "
               "are, the game blends the others with what lies behind them.</p>\n";
    if (any_stale)
        out += "<p>Figures in grey are stale: their .map is older than its source, or not what quorl makes of "
               "it now, so they measure an old conversion. They are never the summary's worst texture; run quorl "
               "on the folder to have them measured again.</p>\n";
    out += "<div class=\"row\">" + figure(p.heat_legend, 1) + "</div>\n";
    return out + "</section>\n";
}

// The chart's entries as areas of an image map, each titled with its
// number and colour, so that pointing at a swatch says which it is.
std::string entry_areas(const FolderPreview& p) {
    if (p.palette.png.empty()) return "";
    std::string out = "<map name=\"entries\">\n";
    for (int e = 0; e < 256; ++e) {
        const Rect r = swatch_rect(e);
        const Rgb c = p.colours[static_cast<size_t>(e)];
        const bool terrain = e >= kTerrainFirst && e < kTerrainEnd;
        const std::string title = "entry " + std::to_string(e) + (terrain ? " (terrain)" : "") + ": RGB " +
                                  std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
                                  std::to_string(c.blue);
        out += "<area shape=\"rect\" coords=\"" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
               std::to_string(r.x + r.width) + "," + std::to_string(r.y + r.height) + "\" href=\"#palette\" title=\"" +
               title + "\" alt=\"" + title + "\">\n";
    }
    return out + "</map>\n";
}

std::string palette_use(const QualityReport& q) {
    if (q.maps_counted == 0) return "<p>No .map of palette indices to count the entries' use in.</p>\n";
    const std::string counted = "the textures' .map files (level 0, " +
                                count(q.maps_counted, "file", "files") + " of palette indices)";
    if (q.unused_terrain.empty()) return "<p>Every terrain entry is used in " + counted + ".</p>\n";
    return "<p>" + count(q.unused_terrain.size(), "terrain entry is", "terrain entries are") + " used nowhere in " +
           counted + ", crossed out on the chart: " + entry_ranges(q.unused_terrain) +
           ". Their colours could go to the textures that lost most.</p>\n";
}

}  // namespace

std::string escape_html(const std::string& raw) {
    // Names come as the folder stores them: bytes that are no UTF-8 are
    // shown as the replacement sign.
    const std::string text = readable_text(raw);
    std::string out;
    out.reserve(text.size());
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
    const std::string folder = escape_html(p.folder);
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + folder +
                      " - quorl-view</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>\n" + kStyle +
                      "</style>\n</head>\n<body>\n<h1>" + folder + "</h1>\n";
    out += "<p class=\"summary\">" + count(p.textures.size(), "texture", "textures") + ", " +
           count(p.findings.size(), "finding", "findings") + ", " + count(p.notes.size(), "note", "notes") +
           (p.dithered ? "; dithered" : "") + ".";
    if (const TextureQuality* worst = worst_texture(p.quality.textures)) {
        out += " Worst texture: " + link(worst->anchor, worst->source) + ", mean \u0394E " +
               fixed(worst->figures->mean, 2) + ".";
    }
    out += "</p>\n";

    out += "<section id=\"findings\">\n<h2>Findings</h2>\n";
    out += p.findings.empty() ? "<p>None: everything is as the current palette and sources give it.</p>\n"
                              : message_list(p.findings, "finding");
    out += "</section>\n";
    if (!p.notes.empty()) out += "<section id=\"notes\">\n<h2>Notes</h2>\n" + message_list(p.notes, "note") + "</section>\n";

    out += quality_section(p);
    out += in_game_section(p, [](const Picture& picture, double zoom) { return figure(picture, zoom); });

    out += "<section id=\"palette\">\n<h2>Palette</h2>\n<div class=\"row\">" + figure(p.palette, 1, "entries") +
           "</div>\n" + entry_areas(p) + "<p id=\"entry\">Point at an entry for its number and colour.</p>\n" +
           palette_use(p.quality) + "</section>\n";

    out += "<section id=\"textures\">\n<h2>Textures</h2>\n";
    if (p.textures.empty()) out += "<p>The folder has no .bmp or .tga textures.</p>\n";
    out += "<p>Each source as the tool reads it, its .map as the game shows it, where the two differ (the heat "
           "map of the Quality section), then its mip levels.</p>\n";
    if (p.dithered)
        out += "<p>The folder is dithered: each .map depends on everything matched before it in the run, so the "
               ".map files are not compared with what quorl would make of their sources now. Their dates, sizes "
               "and forms are checked.</p>\n";
    for (const TexturePreview& texture : p.textures) out += texture_row(texture);
    if (!p.other_maps.empty()) {
        out += "<h3>Other .map files</h3>\n";
        for (const TexturePreview& texture : p.other_maps) out += texture_row(texture);
    }
    out += "</section>\n";

    out += "<section id=\"tables\">\n<h2>Tables</h2>\n<p>Each table has a row for every light level or mix and "
           "a column for every palette entry; each cell is drawn in the colour of the entry it holds.</p>\n";
    out += "<div class=\"row\">";
    for (const TablePreview& table : p.tables) {
        Picture picture = table.picture;
        picture.caption += "; " + table.status;
        out += "<div id=\"" + escape_html(table.anchor) + "\">" + figure(picture, 1) + "</div>";
    }
    out += "</div>\n</section>\n";

    out += "<section id=\"trn\">\n<h2>trn.txt</h2>\n";
    out += p.has_trn ? "<pre>" + escape_html(p.trn_text) + "</pre>\n" : "<p>The folder has no trn.txt.</p>\n";
    out += "</section>\n";
    out += kScript;
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace quorl::view
