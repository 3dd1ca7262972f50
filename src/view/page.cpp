#include "view/page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

std::string figure(const Picture& picture, double zoom) {
    std::string out = "<figure>";
    if (!picture.png.empty()) {
        const auto shown = [&](std::int32_t side) {
            return std::to_string(std::max<long>(1, std::lround(side * zoom)));
        };
        out += "<img src=\"" + escape_html(picture.png) + "\" width=\"" + shown(picture.width) + "\" height=\"" +
               shown(picture.height * picture.row_height) + "\" alt=\"" + escape_html(picture.title) + "\">";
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
    out += "<table class=\"quality\">\n<thead><tr><th>texture</th><th class=\"number\">mean \u0394E</th>"
           "<th class=\"number\">99 % of pixels within \u0394E</th><th class=\"number\">pixels above \u0394E 10</th>"
           "</tr></thead>\n<tbody>\n";
    for (const TextureQuality& t : p.quality.textures) {
        out += "<tr><td>" + link(t.anchor, t.source) + "</td>";
        if (t.figures) {
            out += "<td class=\"number\">" + fixed(t.figures->mean, 2) + "</td><td class=\"number\">" +
                   fixed(t.figures->percentile_99, 2) + "</td><td class=\"number\">" +
                   fixed(t.figures->share_lost * 100, 1) + " %</td>";
        } else {
            out += "<td class=\"why\" colspan=\"3\">no figures: " + escape_html(t.no_figures) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
    out += "<div class=\"row\">" + figure(p.heat_legend, 1) + "</div>\n";
    return out + "</section>\n";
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

std::string escape_html(const std::string& text) {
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
    if (!p.quality.textures.empty() && p.quality.textures.front().figures) {
        const TextureQuality& worst = p.quality.textures.front();
        out += " Worst texture: " + link(worst.anchor, worst.source) + ", mean \u0394E " +
               fixed(worst.figures->mean, 2) + ".";
    }
    out += "</p>\n";

    out += "<section id=\"findings\">\n<h2>Findings</h2>\n";
    out += p.findings.empty() ? "<p>None: everything is as the current palette and sources give it.</p>\n"
                              : message_list(p.findings, "finding");
    out += "</section>\n";
    if (!p.notes.empty()) out += "<section id=\"notes\">\n<h2>Notes</h2>\n" + message_list(p.notes, "note") + "</section>\n";

    out += quality_section(p);

    out += "<section id=\"palette\">\n<h2>Palette</h2>\n<div class=\"row\">" + figure(p.palette, 1) + "</div>\n" +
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
    out += "</section>\n</body>\n</html>\n";
    return out;
}

}  // namespace quorl::view
