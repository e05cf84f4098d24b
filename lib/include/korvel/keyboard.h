/// \file
/// The keyboard interrupt routine and its key table.
///
/// The routine takes IRQ 1 on protected-mode vector 9 and keeps `key_down`,
/// which the main flow polls instead of reading the keyboard. Either it
/// consumes every key itself, or it passes each interrupt on to the previous
/// owner of the vector (chaining), so that the BIOS keeps its keyboard buffer
/// and shift states too. Keys arrive only while the program touches the
/// machine, so a loop that polls key_down must also wait on the retrace.
#pragma once
#include <cstdint>

#include <korvel/platform.h>

#pragma GCC visibility push(default)
namespace korvel {

/// 1 while the key with this table index is down, else 0.
///
/// The index is the scan code without bit 7, plus 0x80 for a code that
/// followed an 0xE0 prefix; <korvel/keys.h> names them
/// (`key_down[key::escape]`). Entry 255 (key::latest_was_press) is 1 when the
/// latest key event was a press, 0 when it was a release: "any key" for a
/// loop that waits for one. All 0 until the routine is installed; it keeps its
/// last state after removal.
extern uint8_t key_down[256];
/// Table index of the latest make or break code: a name of <korvel/keys.h>.
extern uint8_t last_key;
/// 0x80 between an 0xE0 byte and the byte after it, otherwise 0.
extern uint8_t key_prefix;
/// Vector 9 as it was found when the routine was installed, restored on removal.
extern platform::FarPtr old_keyboard_vector;
/// 0: the routine acknowledges each interrupt itself; otherwise it passes it on.
extern int32_t keyboard_chain;

/// Installs the routine without chaining and registers its removal with the
/// exit sequence.
///
/// The first thing a program sets up. When the host refuses to lock the
/// routine's memory or to set the vector, the program stops with "Could not
/// initialize keyboard.". Once installed, a second call (or
/// keyboard_init_chained) keeps the vector's previous owner and only sets the
/// chaining anew.
void keyboard_init();
/// The same as keyboard_init, with chaining turned on (see keyboard_set_chaining).
void keyboard_init_chained();
/// Locks the routine with its variables, saves vector 9 and points it at the
/// routine, chaining off: 0 when installed, -1 when the host refused.
///
/// Does not register the removal; keyboard_init does. When already installed
/// it only turns chaining off and returns 0.
int32_t keyboard_install();
/// Gives vector 9 back to its previous owner and unlocks; nothing when not installed.
void keyboard_remove();
/// Turns chaining on (non-zero) or off (0).
///
/// Turning it on also clears the BIOS's held Shift, Ctrl and Alt flags (the
/// low four bits of the flag byte at 0x417), whose releases the BIOS did not
/// see while the library took the keys. Before installation it only sets
/// keyboard_chain, which the installation then turns off again.
void keyboard_set_chaining(int32_t on);
/// The IRQ 1 routine; only the interrupt enters it, never the program.
void keyboard_interrupt();

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
