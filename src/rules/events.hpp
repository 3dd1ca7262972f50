// What the console shows of a rule's decisions, as values: the rules
// print nothing themselves, and the tool prints these in order.
#pragma once

#include <string>
#include <vector>

namespace quorl {

struct Event {
    enum class Kind {
        kText,       // written as it stands, in the colour in force
        kLine,       // a line in the colour in force
        kFailure,    // a line telling of a failure
        kWarning,    // a line in red
        kWhiteText,  // written as it stands, in white
        kWhiteLine,  // a line in white
        kRedText,    // written as it stands, in red
        kYellowText, // written as it stands, in yellow
    };
    Kind kind;
    std::string text;
};
using Events = std::vector<Event>;

}  // namespace quorl
