// Opening the files a program reads its data from (trig.dat, wallpapers).
#pragma once
#include <cstdio>

namespace korvel::data_file {

// `name` open for reading, or null when it cannot be opened or is no regular
// file: a pipe or a device would block the open, or the first read, for as
// long as nobody writes to it, and a directory has nothing to read. Such a
// name gets the program's error for a file it cannot open, at once.
std::FILE* open_for_reading(const char* name);

} // namespace korvel::data_file
