#include "view/page.hpp"

#include <algorithm>
#include <cmath>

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
.row { display: flex; flex-wrap: wrap; align-items: flex-end; gap: 1em; margin: 0.6em 0 1.2em; }
figure { margin: 0; }
figcaption { font-size: 12px; color: #444; max-width: 22em; }
figcaption .file { display: block; }
img { image-rendering: pixelated; display: block; border: 1px solid #999; background: #fff; }
.none { width: 64px; height: 64px; border: 1px dashed #999; display: flex; align-items: center;
  justify-content: center; color: #777; font-size: 12px; }
.texture { border-top: 1px solid #ddd; padding-top: 0.4em; }
pre { background: #fff; border: 1px solid #ccc; padding: 0.6em; }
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
               shown(picture.height) + "\" alt=\"" + escape_html(picture.title) + "\">";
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
    for (const Picture& map : texture.maps) out += figure(map, zoom);
    return out + "</div></div>\n";
}

std::string count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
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
           (p.dithered ? "; dithered" : "") + ".</p>\n";

    out += "<section id=\"findings\">\n<h2>Findings</h2>\n";
    out += p.findings.empty() ? "<p>None: everything is as the current palette and sources give it.</p>\n"
                              : message_list(p.findings, "finding");
    out += "</section>\n";
    if (!p.notes.empty()) out += "<section id=\"notes\">\n<h2>Notes</h2>\n" + message_list(p.notes, "note") + "</section>\n";

    out += "<section id=\"palette\">\n<h2>Palette</h2>\n<div class=\"row\">" + figure(p.palette, 1) + "</div>\n</section>\n";

    out += "<section id=\"textures\">\n<h2>Textures</h2>\n";
    if (p.textures.empty()) out += "<p>The folder has no .bmp or .tga textures.</p>\n";
    out += "<p>Each source as the tool reads it, then its .map levels as the game shows them.</p>\n";
    for (const TexturePreview& texture : p.textures) out += texture_row(texture);
    if (!p.other_maps.empty()) {
        out += "<h3>Other .map files</h3>\n";
        for (const TexturePreview& texture : p.other_maps) out += texture_row(texture);
    }
    out += "</section>\n";

    out += "<section id=\"tables\">\n<h2>Tables</h2>\n<p>Each cell drawn in the colour of the entry it holds.</p>\n";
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
