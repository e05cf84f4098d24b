// The keyboard interrupt routine: it takes IRQ 1 on protected-mode vector 9
// and keeps `key_down`, which the main flow polls instead of reading the
// keyboard. Either it consumes every key itself, or it passes each interrupt
// on to the previous owner of the vector (chaining), so that the BIOS keeps
// its keyboard buffer and shift states too.
#pragma once
#include <cstdint>

#include <korvel/platform.h>

// 1 while the key with this table index is down: the scan code without bit
// 7, plus 0x80 for a code that followed an 0xE0 prefix. Entry 255 is 1 when
// the latest key event was a press, 0 when it was a release.
extern uint8_t key_down[256];
// Table index of the latest make or break code.
extern uint8_t last_key;
// 0x80 between an 0xE0 byte and the byte after it, otherwise 0.
extern uint8_t key_prefix;
// Vector 9 as it was found when the routine was installed.
extern platform::FarPtr old_keyboard_vector;
// 0: the routine acknowledges each interrupt; otherwise it passes it on.
extern int32_t keyboard_chain;

// Install the routine without chaining (keyboard_init_chained: with it) and
// register its removal with the exit sequence; stop with "Could not
// initialize keyboard." when that fails.
void keyboard_init();
void keyboard_init_chained();
// 0 when installed, -1 when the host refused to lock its memory or to set
// the vector.
int32_t keyboard_install();
// Gives vector 9 back to its previous owner and unlocks.
void keyboard_remove();
// Non-zero turns chaining on and clears the BIOS's held Shift, Ctrl and Alt
// flags, whose releases the BIOS did not see while the library took the keys.
void keyboard_set_chaining(int32_t on);
// The IRQ 1 routine; only the interrupt enters it.
void keyboard_interrupt();
