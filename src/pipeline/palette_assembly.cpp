/*
 * Carries out what the palette rules decided: their events go to the console and their palette
 * into the folder's state.
 */
#include "pipeline/palette_assembly.hpp"

#include "console/console.hpp"
#include "pipeline/run_context.hpp"

namespace quorl {

void print_events(Console& console, const Events& events) {
    for (const Event& event : events) {
        // There is no default, so a kind without a case here prints nothing.
        switch (event.kind) {
            case Event::Kind::kText: console.write(event.text); break;
            case Event::Kind::kLine: console.line(event.text); break;
            case Event::Kind::kFailure: console.failure_line(event.text); break;
            case Event::Kind::kWarning: console.line_in(kRed, event.text); break;
            case Event::Kind::kWhiteText: console.write_in(kWhite, event.text); break;
            case Event::Kind::kWhiteLine: console.line_in(kWhite, event.text); break;
            case Event::Kind::kRedText: console.write_in(kRed, event.text); break;
            case Event::Kind::kYellowText: console.write_in(kYellow, event.text); break;
        }
    }
}

bool assemble_palette(RunContext& context, const Folder& folder) {
    // Calls the one-argument overload from the rules, not itself.
    const AssembledPalette made = assemble_palette(folder);
    print_events(context.console, made.events);
    // The whole palette is replaced even when the result is false; process_folder then has entries
    // 96..223 generated.
    context.state.folder.palette = made.palette;
    return made.terrain;
}

}  // namespace quorl
