// What the machine and the window module it loads must agree on: the entry's
// name and signature, and the build both come from (the module shares the
// machine's classes, the front end's and the host port's virtual tables
// above all, so only the same build's module fits).
#pragma once
#include <string>

#include "pc/front_ends/window/window.h"

namespace pc {

#ifndef KORVEL_WINDOW_MODULE_ABI
#define KORVEL_WINDOW_MODULE_ABI "unversioned"
#endif
inline constexpr const char* window_module_abi = KORVEL_WINDOW_MODULE_ABI;
inline constexpr const char* window_module_entry = "korvel_window_open";
// The module's build, a `const char*` the machine reads before it calls the
// entry: a module of another build is passed over, not run.
inline constexpr const char* window_module_abi_name = "korvel_window_abi";
using WindowModuleEntry = WindowFrontEnd* (*)(const char* abi, const WindowOptions*,
                                              std::string* error);

} // namespace pc
