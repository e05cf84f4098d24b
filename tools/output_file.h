// Writing a tool's output so that a failure never leaves half a file: a full
// disk once left a truncated trig.dat that the programs then refused as
// damaged, which is worse than no file at all.
#pragma once
#include <cstddef>
#include <string>

namespace output_file {

// Writes size bytes to path so that afterwards path holds either all of them
// or whatever it held before. The bytes go to a temporary file in the same
// directory, reach the disk, and only then take the name; a file replaced
// keeps its permissions. A file reached through a symbolic link is replaced
// where it lies and the link kept; a path that names something other than a
// file (a device, a pipe) is written in place, there being nothing to rename
// over it. Returns 0, or the errno value of what failed.
int write(const std::string& path, const void* data, size_t size);

} // namespace output_file
