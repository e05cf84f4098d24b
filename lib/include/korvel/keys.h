/// \file
/// The keys of the PC keyboard by name, as indexes into key_down.
///
/// Each name is the index of its key in key_down and the value last_key takes
/// when the key goes down or comes up: the key's make code, plus 0x80 for the
/// keys that send an 0xE0 byte first (the grey keys beside the main block,
/// right Ctrl and Alt, keypad Enter and /, the system and menu keys). The
/// keyboard's make and break bytes of every key are listed on the main page;
/// a break is the make code with bit 7 set, and updates the same entry.
///
///     while (!korvel::key_down[korvel::key::escape]) korvel::gfx.wait_retrace();
///     if (korvel::key_down[korvel::key::left] || korvel::key_down[korvel::key::keypad_4]) ...
///
/// Two keys have no entry of their own. Pause sends 0xE1 0x1D 0x45 0xE1 0x9D
/// 0xC5 when pressed and nothing when let go, which the table takes as left
/// Ctrl and Num Lock pressed and let go at once. Print Screen sends 0xE0 0x2A
/// before its own 0xE0 0x37, so while it is held key_down[0xAA] is 1 as well
/// as key_down[key::print_screen].
#pragma once
#include <cstdint>

namespace korvel {

/// Indexes into key_down, one for each key of the keyboard (102 keys, two
/// system keys and a menu key; Pause aside), by its place on the keyboard
/// whatever the layout: the names are those of the US layout.
namespace key {

/// key_down[key::latest_was_press] is 1 when the latest key event was a press,
/// 0 when it was a release: "any key" for a loop that waits for one.
inline constexpr uint8_t latest_was_press = 0xFF;

// The main block, row by row.
inline constexpr uint8_t escape = 0x01;        ///< Esc.
inline constexpr uint8_t digit_1 = 0x02;       ///< 1 and !.
inline constexpr uint8_t digit_2 = 0x03;       ///< 2 and @.
inline constexpr uint8_t digit_3 = 0x04;       ///< 3 and #.
inline constexpr uint8_t digit_4 = 0x05;       ///< 4 and $.
inline constexpr uint8_t digit_5 = 0x06;       ///< 5 and %.
inline constexpr uint8_t digit_6 = 0x07;       ///< 6 and ^.
inline constexpr uint8_t digit_7 = 0x08;       ///< 7 and &.
inline constexpr uint8_t digit_8 = 0x09;       ///< 8 and *.
inline constexpr uint8_t digit_9 = 0x0A;       ///< 9 and (.
inline constexpr uint8_t digit_0 = 0x0B;       ///< 0 and ).
inline constexpr uint8_t minus = 0x0C;         ///< - and _.
inline constexpr uint8_t equals = 0x0D;        ///< = and +.
inline constexpr uint8_t backspace = 0x0E;     ///< Backspace.
inline constexpr uint8_t tab = 0x0F;           ///< Tab.
inline constexpr uint8_t q = 0x10;             ///< Q.
inline constexpr uint8_t w = 0x11;             ///< W.
inline constexpr uint8_t e = 0x12;             ///< E.
inline constexpr uint8_t r = 0x13;             ///< R.
inline constexpr uint8_t t = 0x14;             ///< T.
inline constexpr uint8_t y = 0x15;             ///< Y.
inline constexpr uint8_t u = 0x16;             ///< U.
inline constexpr uint8_t i = 0x17;             ///< I.
inline constexpr uint8_t o = 0x18;             ///< O.
inline constexpr uint8_t p = 0x19;             ///< P.
inline constexpr uint8_t left_bracket = 0x1A;  ///< [ and {.
inline constexpr uint8_t right_bracket = 0x1B; ///< ] and }.
inline constexpr uint8_t enter = 0x1C;         ///< Enter of the main block.
inline constexpr uint8_t left_ctrl = 0x1D;     ///< Left Ctrl.
inline constexpr uint8_t a = 0x1E;             ///< A.
inline constexpr uint8_t s = 0x1F;             ///< S.
inline constexpr uint8_t d = 0x20;             ///< D.
inline constexpr uint8_t f = 0x21;             ///< F.
inline constexpr uint8_t g = 0x22;             ///< G.
inline constexpr uint8_t h = 0x23;             ///< H.
inline constexpr uint8_t j = 0x24;             ///< J.
inline constexpr uint8_t k = 0x25;             ///< K.
inline constexpr uint8_t l = 0x26;             ///< L.
inline constexpr uint8_t semicolon = 0x27;     ///< ; and :.
inline constexpr uint8_t apostrophe = 0x28;    ///< ' and ".
inline constexpr uint8_t grave = 0x29;         ///< ` and ~, left of 1.
inline constexpr uint8_t left_shift = 0x2A;    ///< Left Shift.
/// \\ and |: above Enter on a US keyboard, left of it on an ISO one.
inline constexpr uint8_t backslash = 0x2B;
inline constexpr uint8_t z = 0x2C;           ///< Z.
inline constexpr uint8_t x = 0x2D;           ///< X.
inline constexpr uint8_t c = 0x2E;           ///< C.
inline constexpr uint8_t v = 0x2F;           ///< V.
inline constexpr uint8_t b = 0x30;           ///< B.
inline constexpr uint8_t n = 0x31;           ///< N.
inline constexpr uint8_t m = 0x32;           ///< M.
inline constexpr uint8_t comma = 0x33;       ///< , and <.
inline constexpr uint8_t period = 0x34;      ///< . and >.
inline constexpr uint8_t slash = 0x35;       ///< / and ? of the main block.
inline constexpr uint8_t right_shift = 0x36; ///< Right Shift.
inline constexpr uint8_t left_alt = 0x38;    ///< Left Alt.
inline constexpr uint8_t space = 0x39;       ///< The space bar.
inline constexpr uint8_t caps_lock = 0x3A;   ///< Caps Lock.
/// The 102nd key of an ISO keyboard, between left Shift and Z.
inline constexpr uint8_t international = 0x56;

// The function keys and the locks.
inline constexpr uint8_t f1 = 0x3B;          ///< F1.
inline constexpr uint8_t f2 = 0x3C;          ///< F2.
inline constexpr uint8_t f3 = 0x3D;          ///< F3.
inline constexpr uint8_t f4 = 0x3E;          ///< F4.
inline constexpr uint8_t f5 = 0x3F;          ///< F5.
inline constexpr uint8_t f6 = 0x40;          ///< F6.
inline constexpr uint8_t f7 = 0x41;          ///< F7.
inline constexpr uint8_t f8 = 0x42;          ///< F8.
inline constexpr uint8_t f9 = 0x43;          ///< F9.
inline constexpr uint8_t f10 = 0x44;         ///< F10.
inline constexpr uint8_t f11 = 0x57;         ///< F11.
inline constexpr uint8_t f12 = 0x58;         ///< F12.
inline constexpr uint8_t num_lock = 0x45;    ///< Num Lock.
inline constexpr uint8_t scroll_lock = 0x46; ///< Scroll Lock.

// The numeric keypad, its keys as they are with Num Lock off or on alike.
inline constexpr uint8_t keypad_multiply = 0x37; ///< * of the keypad.
inline constexpr uint8_t keypad_7 = 0x47;        ///< 7 and Home of the keypad.
inline constexpr uint8_t keypad_8 = 0x48;        ///< 8 and up of the keypad.
inline constexpr uint8_t keypad_9 = 0x49;        ///< 9 and Page Up of the keypad.
inline constexpr uint8_t keypad_minus = 0x4A;    ///< - of the keypad.
inline constexpr uint8_t keypad_4 = 0x4B;        ///< 4 and left of the keypad.
inline constexpr uint8_t keypad_5 = 0x4C;        ///< 5 of the keypad.
inline constexpr uint8_t keypad_6 = 0x4D;        ///< 6 and right of the keypad.
inline constexpr uint8_t keypad_plus = 0x4E;     ///< + of the keypad.
inline constexpr uint8_t keypad_1 = 0x4F;        ///< 1 and End of the keypad.
inline constexpr uint8_t keypad_2 = 0x50;        ///< 2 and down of the keypad.
inline constexpr uint8_t keypad_3 = 0x51;        ///< 3 and Page Down of the keypad.
inline constexpr uint8_t keypad_0 = 0x52;        ///< 0 and Insert of the keypad.
inline constexpr uint8_t keypad_period = 0x53;   ///< . and Delete of the keypad.

// The keys that send 0xE0 first: their make code plus 0x80.
inline constexpr uint8_t keypad_enter = 0x9C;  ///< Enter of the keypad (0xE0 0x1C).
inline constexpr uint8_t right_ctrl = 0x9D;    ///< Right Ctrl (0xE0 0x1D).
inline constexpr uint8_t keypad_divide = 0xB5; ///< / of the keypad (0xE0 0x35).
/// Print Screen (0xE0 0x37, after 0xE0 0x2A: see the file's notes).
inline constexpr uint8_t print_screen = 0xB7;
inline constexpr uint8_t right_alt = 0xB8; ///< Right Alt, AltGr (0xE0 0x38).
inline constexpr uint8_t home = 0xC7;      ///< Home of the grey block (0xE0 0x47).
inline constexpr uint8_t up = 0xC8;        ///< The up arrow (0xE0 0x48).
inline constexpr uint8_t page_up = 0xC9;   ///< Page Up of the grey block (0xE0 0x49).
inline constexpr uint8_t left = 0xCB;      ///< The left arrow (0xE0 0x4B).
inline constexpr uint8_t right = 0xCD;     ///< The right arrow (0xE0 0x4D).
inline constexpr uint8_t end = 0xCF;       ///< End of the grey block (0xE0 0x4F).
inline constexpr uint8_t down = 0xD0;      ///< The down arrow (0xE0 0x50).
inline constexpr uint8_t page_down = 0xD1; ///< Page Down of the grey block (0xE0 0x51).
inline constexpr uint8_t insert = 0xD2;    ///< Insert of the grey block (0xE0 0x52).
/// Delete of the grey block (0xE0 0x53); `delete` is a word of the language.
inline constexpr uint8_t delete_key = 0xD3;
inline constexpr uint8_t left_system = 0xDB;  ///< The left system key (0xE0 0x5B).
inline constexpr uint8_t right_system = 0xDC; ///< The right system key (0xE0 0x5C).
inline constexpr uint8_t menu = 0xDD;         ///< The menu key (0xE0 0x5D).

} // namespace key
} // namespace korvel

#include <korvel/global_names.h>
