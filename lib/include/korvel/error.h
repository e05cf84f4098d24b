// The two ways out of a program: the orderly shutdown and the fatal error.
// Both run the same exit sequence, which undoes what the library set up.
#pragma once

using ExitHook = void (*)();

// Set by the keyboard and mouse services once they are installed.
extern ExitHook keyboard_exit_hook;
extern ExitHook mouse_exit_hook;

// Runs the exit sequence and returns.
void shutdown();

// Runs the exit sequence, shows the banner and `message` on the text screen
// and ends the process with status 1.
[[noreturn]] void fatal_error(const char* message);
