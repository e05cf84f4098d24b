/// @file
/// korvel's names without the namespace, as programs written for 1.0 spell
/// them.
///
/// Every public name of korvel lives in namespace korvel, so that a
/// program's own `line()`, `shutdown()` or `screen_width` can stand beside
/// korvel's. korvel 1.0 had its names at global scope; so that a program
/// written for it keeps building unchanged, every korvel header makes the
/// namespace's names visible at global scope too, with a using-directive.
/// A directive rather than a declaration of each name: a program's own name
/// of the same spelling is then no error where it is declared, only where a
/// call could mean either (and then the compiler names both).
///
/// A new program should define `KORVEL_NO_GLOBAL_NAMES` (before the first
/// korvel header, or with `target_compile_definitions`) and write
/// `korvel::init_modex(1)`; a 1.0 spelling then fails to compile, and the
/// compiler suggests the name in the namespace.
#pragma once

/// Every public name of korvel: the graphics table and screen state, the
/// Mode-X driver, bitmaps and PCX pictures, keyboard and mouse, the
/// trigonometric tables and point transforms, tracked memory and the exit
/// path, and (in korvel::platform) the machine's services.
namespace korvel {}

#ifndef KORVEL_NO_GLOBAL_NAMES
using namespace korvel;
#endif
