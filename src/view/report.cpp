#include "view/report.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "console/readable_text.hpp"

namespace quorl::view {
namespace {

using nlohmann::ordered_json;

double rounded(double value) { return std::round(value * 1e4) / 1e4; }

// A name under key, readable (each byte that is no UTF-8 as U+FFFD), and
// where that is not the name itself its exact bytes in hex under
// key + "_bytes".
void put_name(ordered_json& object, const std::string& key, const std::string& name) {
    const std::string readable = readable_text(name);
    object[key] = readable;
    if (readable != name) object[key + "_bytes"] = hex_bytes(name);
}

// Free text that may quote names: readable.
std::string text_of(const std::string& text) { return readable_text(text); }

// A group is one entry: its kind, its text and advice, and its files,
// each with what its own message says.
ordered_json messages(const std::vector<Message>& list) {
    ordered_json out = ordered_json::array();
    for (const Message& m : list) {
        ordered_json entry = ordered_json::object();
        if (m.members.empty()) {
            put_name(entry, "file", m.file);
        } else {
            entry["kind"] = m.kind;
        }
        entry["text"] = text_of(m.text);
        entry["advice"] = text_of(m.advice);
        if (!m.members.empty()) {
            ordered_json files = ordered_json::array();
            for (const Message& member : m.members) {
                ordered_json file = ordered_json::object();
                put_name(file, "file", member.file);
                file["text"] = text_of(member.text);
                files.push_back(std::move(file));
            }
            entry["files"] = std::move(files);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

ordered_json figures(const Quality& q) {
    return {{"pixels", q.pixels},
            {"mean_delta_e", rounded(q.mean)},
            {"p99_delta_e", rounded(q.percentile_99)},
            {"share_above_10", rounded(q.share_lost)}};
}

// The figures at the 32 light levels; stale names why they are of an old
// conversion or table (null when they are not).
ordered_json in_game(const InGameFigures& g, const std::string& stale) {
    ordered_json rows = ordered_json::array();
    for (const double r : g.rows) rows.push_back(rounded(r));
    return {{"pixels", g.pixels},
            {"mean_delta_e", rounded(g.mean)},
            {"worst_row", g.worst_row},
            {"worst_row_delta_e", rounded(g.worst())},
            {"p99_delta_e", rounded(g.percentile_99)},
            {"share_above_10", rounded(g.share_lost)},
            {"rows_mean_delta_e", rows},
            {"stale", stale.empty() ? ordered_json(nullptr) : ordered_json(readable_text(stale))}};
}

}  // namespace

std::string report_json(const FolderPreview& preview) {
    ordered_json textures = ordered_json::array();
    for (const TextureQuality& t : preview.quality.textures) {
        ordered_json entry = ordered_json::object();
        put_name(entry, "source", t.source);
        put_name(entry, "map", t.map);
        entry["page"] = text_of("index.html#" + t.anchor);
        if (t.figures) {
            entry["figures"] = figures(*t.figures);
            entry["figures"]["texture_pixels"] = t.texture_pixels;
            entry["figures"]["scored"] = t.alpha ? "opaque pixels" : "all pixels";
            entry["stale"] = t.stale.empty() ? ordered_json(nullptr) : ordered_json(text_of(t.stale));
            if (t.in_game)
                entry["in_game"] = in_game(*t.in_game, t.stale.empty() ? preview.quality.table_stale : t.stale);
            else if (t.indexed)
                entry["in_game"] = nullptr;
        } else {
            entry["figures"] = nullptr;
            entry["no_figures"] = text_of(t.no_figures);
        }
        textures.push_back(std::move(entry));
    }
    ordered_json worst = nullptr;
    if (const TextureQuality* w = worst_texture(preview.quality.textures))
    {
        worst = ordered_json::object();
        put_name(worst, "source", w->source);
        worst["mean_delta_e"] = rounded(w->figures->mean);
    }
    ordered_json folder = nullptr;
    if (const auto& f = preview.quality.folder) {
        folder = {{"textures", preview.quality.folder_textures}};
        folder.update(figures(*f));
        folder["stale_left_out"] = preview.quality.folder_stale_left_out;
    }
    ordered_json folder_in_game = nullptr;
    if (const auto& g = preview.quality.folder_in_game) folder_in_game = in_game(*g, preview.quality.table_stale);
    ordered_json report = ordered_json::object();
    put_name(report, "folder", preview.folder);
    report["dithered"] = preview.dithered;
    report["findings"] = messages(preview.findings);
    report["notes"] = messages(preview.notes);
    report["details"] = messages(preview.details);
    report["worst"] = worst;
    report["folder_figures"] = folder;
    report["folder_in_game"] = folder_in_game;
    report["in_game_none"] =
        preview.quality.in_game_none.empty() ? ordered_json(nullptr) : ordered_json(preview.quality.in_game_none);
    report["textures"] = textures;
    report["palette_use"] = {{"pixels_per_entry", preview.quality.use},
                             {"unused_terrain_entries", preview.quality.unused_terrain}};
    // Any other text with bytes that are no UTF-8 is shown readably too,
    // rather than stopping the report.
    return report.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace quorl::view
