// The folder run: one folder's road, from its palette through its tables
// and textures to its settings fragment.
#pragma once

namespace quorl {

struct RunContext;

// The whole job for the current directory, which the run has entered and
// whose name it has set.
void process_folder(RunContext& context);

}  // namespace quorl
