// Where a module of the machine's (the window, libkorvel-window.so; the
// video encoders, libkorvel-video.so) is looked for. Never in a folder
// compiled into the machine: an installed tree may be moved or unpacked
// anywhere, and a build folder may be gone. In this order:
//
//   1. the file its setting (KORVEL_WINDOW_MODULE, KORVEL_VIDEO_MODULE)
//      names, and nothing else when it is set;
//   2. beside the program's real location (links followed);
//   3. where the installed layout puts it, from the program's real location
//      in bin/ or libexec/korvel/, and from a shared korvel's own in lib/;
//   4. the folders of the program's run path: where it was linked to find
//      korvel's run-time files. The build gives its own programs and tests
//      its lib/ folder there, and the install takes it out again; a program
//      built against an installed korvel is given that tree's lib/korvel/
//      (by the CMake package and the pkg-config file alike).
#pragma once
#include <string>
#include <vector>

namespace pc {

struct ModulePlaces {
    std::vector<std::string> files; // the paths to try, in order, without repeats
    bool named = false;             // the one file the setting names
};

// The places of the module `file` ("libkorvel-window.so"), or the one file
// the environment's `setting` names.
ModulePlaces module_places(const char* file, const char* setting);

} // namespace pc
