/// \file
/// The two ways out of a program: the orderly shutdown and the fatal error.
///
/// Both run the same exit sequence, which undoes what the library set up, in
/// this order: the keyboard routine gives vector 9 back, the mouse gets its
/// speed back to 50 × 50 and the driver its previous handler, every tracked
/// block is freed (the trig tables and bitmaps included) and text mode 3 is
/// set. Each step runs once even when the sequence runs twice (a fatal error
/// after shutdown). A program must leave through one of the two: the machine
/// checks at exit that the vector, the mouse handler and the text mode were put
/// back, and turns an exit status of 0 into 3 when they were not.
#pragma once

#pragma GCC visibility push(default)
namespace korvel {

/// A removal routine the exit sequence calls.
using ExitHook = void (*)();

/// Set by keyboard_init once the keyboard routine is installed; null before.
extern ExitHook keyboard_exit_hook;
/// Set by mouse_init once the event handler is registered; null before.
extern ExitHook mouse_exit_hook;

/// Runs the exit sequence and returns, leaving the screen in text mode.
///
/// Drawing, the trig tables and every tracked block are gone afterwards; a
/// program may set everything up again, but usually returns from main.
void shutdown();

/// Runs the exit sequence, writes the banner and `message` on the text screen
/// (standard output) and one line on standard error, and ends the process
/// with exit status 1.
///
/// The text screen gets "\nROZARODID run-time error:\n", the message, and
/// "\n": the message is written after text mode is set, so it stays on the
/// screen. Standard error gets the program's name (as it was started), ": "
/// and the message with each of its line breaks made a space and every other
/// control byte shown as `\xNN` (a name in it cannot steer the terminal), as
/// a command names its errors: "starfield: Unable to read file.". That line is for
/// whoever started the program and may not see the text screen (the window
/// is gone, the output went into a file); the browser build leaves it out,
/// since its page keeps the text screen in view. Every error of the library
/// ends here with its own message. A null `message` is shown as "No message
/// given.".
[[noreturn]] void fatal_error(const char* message);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
