// The tables step: the folder's translucency, alpha blend and luminance
// tables, each made and written when the folder lacks it.
#pragma once

namespace quorl {

class Folder;
struct RunContext;

// Builds each of the three tables that the folder lacks and writes it
// into the folder.
void build_missing_tables(RunContext& context, Folder& folder);

}  // namespace quorl
