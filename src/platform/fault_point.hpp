// One place where the file operations that change the disk (a file opened
// for writing, a flush, a rename, a removal) can be made to fail or to end
// the process, so that tests can stop a program at every step of its
// writing. The shipped programs link fault_point.cpp, where nothing ever
// fails; test programs link fault_point_counted.cpp in its place.
#pragma once

#include <string>

namespace quorl::platform {

enum class FileOperation { kWrite, kFlush, kRename, kRemove };

// Called at the top of each such operation, with the name it works on.
// True: the operation fails at once (errno, and on Windows the last error,
// tell why), as if the disk had refused it.
bool fault_at(FileOperation operation, const std::string& name);

}  // namespace quorl::platform
