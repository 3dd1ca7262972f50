#include "view/report.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

namespace quorl::view {
namespace {

using nlohmann::ordered_json;

double rounded(double value) { return std::round(value * 1e4) / 1e4; }

// A group is one entry: its kind, its text and advice, and its files,
// each with what its own message says.
ordered_json messages(const std::vector<Message>& list) {
    ordered_json out = ordered_json::array();
    for (const Message& m : list) {
        if (m.members.empty()) {
            out.push_back({{"file", m.file}, {"text", m.text}, {"advice", m.advice}});
            continue;
        }
        ordered_json files = ordered_json::array();
        for (const Message& member : m.members) files.push_back({{"file", member.file}, {"text", member.text}});
        out.push_back({{"kind", m.kind}, {"text", m.text}, {"advice", m.advice}, {"files", files}});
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
            {"stale", stale.empty() ? ordered_json(nullptr) : ordered_json(stale)}};
}

}  // namespace

std::string report_json(const FolderPreview& preview) {
    ordered_json textures = ordered_json::array();
    for (const TextureQuality& t : preview.quality.textures) {
        ordered_json entry = {{"source", t.source}, {"map", t.map}, {"page", "index.html#" + t.anchor}};
        if (t.figures) {
            entry["figures"] = figures(*t.figures);
            entry["figures"]["texture_pixels"] = t.texture_pixels;
            entry["figures"]["scored"] = t.alpha ? "opaque pixels" : "all pixels";
            entry["stale"] = t.stale.empty() ? ordered_json(nullptr) : ordered_json(t.stale);
            if (t.in_game)
                entry["in_game"] = in_game(*t.in_game, t.stale.empty() ? preview.quality.table_stale : t.stale);
            else if (t.indexed)
                entry["in_game"] = nullptr;
        } else {
            entry["figures"] = nullptr;
            entry["no_figures"] = t.no_figures;
        }
        textures.push_back(std::move(entry));
    }
    ordered_json worst = nullptr;
    if (const TextureQuality* w = worst_texture(preview.quality.textures))
        worst = {{"source", w->source}, {"mean_delta_e", rounded(w->figures->mean)}};
    ordered_json folder = nullptr;
    if (const auto& f = preview.quality.folder) {
        folder = {{"textures", preview.quality.folder_textures}};
        folder.update(figures(*f));
        folder["stale_left_out"] = preview.quality.folder_stale_left_out;
    }
    ordered_json folder_in_game = nullptr;
    if (const auto& g = preview.quality.folder_in_game) folder_in_game = in_game(*g, preview.quality.table_stale);
    const ordered_json report = {
        {"folder", preview.folder},
        {"dithered", preview.dithered},
        {"findings", messages(preview.findings)},
        {"notes", messages(preview.notes)},
        {"details", messages(preview.details)},
        {"worst", worst},
        {"folder_figures", folder},
        {"folder_in_game", folder_in_game},
        {"in_game_none", preview.quality.in_game_none.empty() ? ordered_json(nullptr)
                                                              : ordered_json(preview.quality.in_game_none)},
        {"textures", textures},
        {"palette_use",
         {{"pixels_per_entry", preview.quality.use}, {"unused_terrain_entries", preview.quality.unused_terrain}}},
    };
    return report.dump(2) + "\n";
}

}  // namespace quorl::view
