// Loading a module of the machine's: a shared object of this same build,
// looked for where module_places.h says, that shows two symbols, its build
// (a `const char*`) and its entry. The window and the video encoders are
// modules, so that a run maps SDL and the display libraries only for a
// window, and FFmpeg's libraries only for a video.
#pragma once
#include <string>

namespace pc {

struct ModuleKind {
    const char* what;         // "window": as the lines say it ("the window module ...")
    const char* file;         // "libkorvel-window.so"
    const char* setting;      // "KORVEL_WINDOW_MODULE": the one file to take, when set
    const char* abi;          // this build, as the module must say it
    const char* abi_symbol;   // the name of the module's build
    const char* entry_symbol; // the name of its entry
};

// The entry of the first module of `kind` of this build that loads, or null
// with why not in `error`: the files tried, or the one that did not fit and
// why, made printable (pc/core/printable.h). Each kind is looked for once;
// a module found is kept for the life of the process.
void* module_entry(const ModuleKind& kind, std::string& error);

} // namespace pc
