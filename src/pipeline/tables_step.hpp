// The tables step: the folder's translucency, alpha blend and luminance
// tables, each made and written when the folder lacks it.
#pragma once

namespace quorl {

struct RunContext;

// Builds and writes each of the three tables that the folder lacks.
void build_missing_tables(RunContext& context);

}  // namespace quorl
