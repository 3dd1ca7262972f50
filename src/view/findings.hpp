// What quorl-view finds in a folder, decided from what it read there:
// each finding and note comes from a small function of the files' states,
// so that every one can be tried on a state made up for it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/decoding.hpp"
#include "formats/map_file.hpp"
#include "formats/settings_fragment.hpp"
#include "formats/source_names.hpp"
#include "view/quality.hpp"

namespace quorl::view {

// A finding (something the game will get wrong; counted in the exit
// status), a note (asks something of the modder) or a detail (only
// informs; shown on the page alone).
struct Message {
    std::string file;    // the file it concerns; empty for a group
    std::string text;    // what is the matter
    std::string advice;  // what to do; may be empty for a detail
    std::string detail;  // preformatted text shown with it (the trn.txt lines)
    std::string anchor;  // the page section it belongs to
    std::string kind{};  // its cause, where files of one cause make one message
    // Programs (with their options) to run on the folder, each printed as
    // a command to paste with the folder's name.
    std::vector<std::string> commands{};
    std::vector<Message> members{};  // of a group: the message of each file
};

// "width x height", as captions and findings give a size.
std::string size_text(std::int32_t width, std::int32_t height);

struct Findings {
    std::vector<Message> findings;
    std::vector<Message> notes;
    std::vector<Message> details;

    void finding(std::string file, std::string text, std::string advice, std::string anchor, std::string kind = "");
    void note(std::string file, std::string text, std::string anchor, std::string detail = "");
    void inform(std::string file, std::string text, std::string anchor);
};

// Messages of one kind and one advice, two or more, made into one that
// says their cause and lists them; in place of the first of them.
void group_by_cause(std::vector<Message>& messages);
// The messages of a list, a group counting as its members.
size_t files_named(const std::vector<Message>& messages);

// ------------------------------------------------------------------ tables

struct TableState {
    TableKind kind = TableKind::kTranslucency;
    std::string name;    // as the folder stores it, or as the tool names it when missing
    std::string anchor;
    bool present = false;
    bool readable = false;
    std::uint64_t size = 0;
    bool compared = false;  // false for the translucency table of a dithered folder
    std::uint64_t differing_cells = 0;
};

// The findings and notes of a table; returns the status shown with its
// picture (how it compares with what the palette gives).
std::string table_findings(const TableState& table, Findings& out);

// ---------------------------------------------------------------- textures

// One level of a texture as the folder holds it.
struct LevelState {
    int level = 0;
    std::string name;    // as the tool names it
    std::string stored;  // as the folder stores it; empty when there is none
    bool read = false;   // a regular file that could be read
    MapRead map;         // its header (the pixels are dropped once used)
    bool older = false;  // older than its source
    // Why quorl could not replace it (marked read-only, not allowed, held
    // open): the reason in plain words, empty when it could.
    std::string unreplaceable;
    // Whether its bytes are those the tool makes of the source with the
    // folder's palette now: not compared in a dithered folder, nor when
    // the file or its source could not be read.
    enum class Content { kNotCompared, kSame, kDiffers } content = Content::kNotCompared;
};

// One source and what the tool makes of it.
struct TextureState {
    std::string source;
    SourceKind kind = SourceKind::kBitmap;
    Decoded read;
    bool too_wide = false;
    std::int32_t width = 0, height = 0;
    int bytes_per_pixel = 3;
    bool auto_mip = false;
    int halvings = 0;  // how many of the three levels its size allows
    std::vector<LevelState> levels;
    std::string anchor;
};

// Read and not too wide for its .map: the tool converts it.
bool converted(const TextureState& t);
// How many of the three mip levels the box filter can make from a size.
int halvings_of(std::int32_t width, std::int32_t height);
// Whether the tool writes this level of the texture.
bool made_by_tool(const TextureState& t, const LevelState& level);

// The source's own findings and notes: refused or too wide, 8-bit, without
// its .map or some levels, a mip chain whose size cannot be halved.
void source_findings(const TextureState& t, Findings& out);
// A stored level's, when no other texture writes its name: not a file,
// damaged, of another size or form than the source gives, older than it.
void level_findings(const TextureState& t, const LevelState& level, Findings& out);
// Whether a stored level is a .map of the size and form its source gives.
bool fits_source(const TextureState& t, const LevelState& level);
// A level whose bytes differ from what the tool makes now.
void content_finding(const TextureState& t, const LevelState& level, Findings& out);

// Where one run writes a name more than once: the texture (its index) and
// level of each writer, in the tool's order, by a key of the name.
using Writers = std::map<std::string, std::vector<std::pair<size_t, int>>>;
// Keyed by the name in lower case: names that differ only in case are one
// file where the game runs.
Writers writers_by_name(const std::vector<TextureState>& textures);
// Keyed by the file the folder stores: the last writer made its bytes.
Writers writers_by_file(const std::vector<TextureState>& textures);
// Two textures or more writing one name.
void collision_findings(const std::vector<TextureState>& textures, const Writers& by_name, Findings& out);

// Every texture's findings, in the tool's order, then the collisions.
void texture_findings(const std::vector<TextureState>& textures, Findings& out);

// ------------------------------------------------------------------ others

// trn.txt (its text without CR, nothing when missing) against the lines
// the terrain's settings need; present_tables are the tables the folder
// holds, stored_is_folder whether the entry trn.txt is a folder.
void trn_findings(const std::optional<std::string>& stored, bool stored_is_folder, const std::optional<std::string>& text,
                  const std::string& folder, bool fog, const std::vector<std::string>& present_tables,
                  Findings& out);

// ------------------------------------------------------------ the palette

// Above this mean ΔE the palette texture that lost most makes the viewer
// suggest quorl-palette.
inline constexpr double kPaletteToolFrom = 3;
// The same over the 32 light levels, where every palette loses more: the
// table's rounding comes on top of the palette's.
inline constexpr double kPaletteToolInGameFrom = 5;

// A note that suggests quorl-palette (what it does, and that --undo takes
// it back) when some terrain entries are unused or the palette texture
// that lost most, of those whose figures are not stale, lost more than
// kPaletteToolFrom, or lost more than kPaletteToolInGameFrom at the light
// levels (each reason named); never when the palette is quorl-palette's
// already. taken is the .act the tool takes as the terrain palette: where
// it is another than FOLDER.act, quorl-palette would refuse the folder,
// and the note says that file decides the colours.
void palette_tool_note(const std::string& folder, const QualityReport& quality, bool palette_from_tool,
                       const std::string& taken, Findings& out);

inline constexpr char kRunTheTool[] = "run quorl on the folder to make it again";

}  // namespace quorl::view
