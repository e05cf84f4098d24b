// What the settings ask of the host's file system, checked when the machine
// starts so that a run does not fail half-way for a name given at its start:
// a directory that takes new files, a file that can be made, a file to read
// whole within a bound, and whether two names are one file.
#pragma once
#include <cstddef>
#include <string>

namespace pc {

// Why `dir` cannot take new files, or empty when it can. Asking for
// permission is not enough (a root user, a read-only mount): a file is made
// in it and taken away again.
std::string directory_problem(const std::string& dir);

// Why the file `path` cannot be made, or made anew: its directory must take
// new files and `path` must not be a directory. Empty when it can.
std::string new_file_problem(const std::string& path);

// Reads the regular file `path` whole into `text`; returns why it cannot,
// or empty. Anything else is refused unopened: a pipe or a terminal could
// hold the machine for ever, a device such as /dev/zero has no end. A file
// of more than `limit` bytes is refused, however it grows while it is read.
std::string read_regular_file(const std::string& path, size_t limit, std::string& text);

// Whether the names `a` and `b` are one file: the same device and inode when
// both exist; when neither does, the same path once their directories are
// resolved (the file each would become). A name that exists is never the
// same as one that does not.
bool same_file(const std::string& a, const std::string& b);

} // namespace pc
