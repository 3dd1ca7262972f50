// The folder run: one folder's road, from its palette through its tables
// and textures to its settings fragment.
#pragma once

namespace quorl {

class Folder;
struct RunContext;

// The whole job for one folder, whose name the run has set: every step
// reads it and writes into it through this one value.
void process_folder(RunContext& context, Folder& folder);

}  // namespace quorl
