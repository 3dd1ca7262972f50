// The shipped programs' fault point: no operation is ever made to fail.
// This file defines nothing else, so that a test program that links a
// fault point of its own never takes this one from the library.
#include "platform/fault_point.hpp"

namespace quorl::platform {

bool fault_at(FileOperation, const std::string&) { return false; }

}  // namespace quorl::platform
