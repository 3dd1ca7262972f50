// The folder's palette put together from its palette files (the rules of
// rules/palette_rules.hpp), with what the console shows of it.
#pragma once

#include "rules/events.hpp"
#include "rules/palette_rules.hpp"

namespace quorl {

class Console;
struct RunContext;

// Prints a rule's events in order.
void print_events(Console& console, const Events& events);

// Fills the folder's palette; true when a terrain .act supplied entries 96..223.
bool assemble_palette(RunContext& context, const Folder& folder);

}  // namespace quorl
