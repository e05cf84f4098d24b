/*
 * Translates a host key's position into the virtual keyboard's key through one stateless switch.
 * Window::handle calls it for presses and releases alike and feeds the result to the chord
 * handling, so both halves of a keystroke reach the same Key.
 */
#include "pc/front_ends/window/sdl_keymap.h"

namespace pc {

std::optional<Key> key_for(SDL_Scancode code) {
    switch (code) {
    // The letters name places on a US layout, not what is printed on the key. On a French keyboard
    // the key marked A sits at the US Q, so it arrives as SDL_SCANCODE_Q and gives Key::q; the
    // guest's own layout decides the character.
    case SDL_SCANCODE_A: return Key::a;
    case SDL_SCANCODE_B: return Key::b;
    case SDL_SCANCODE_C: return Key::c;
    case SDL_SCANCODE_D: return Key::d;
    case SDL_SCANCODE_E: return Key::e;
    case SDL_SCANCODE_F: return Key::f;
    case SDL_SCANCODE_G: return Key::g;
    case SDL_SCANCODE_H: return Key::h;
    case SDL_SCANCODE_I: return Key::i;
    case SDL_SCANCODE_J: return Key::j;
    case SDL_SCANCODE_K: return Key::k;
    case SDL_SCANCODE_L: return Key::l;
    case SDL_SCANCODE_M: return Key::m;
    case SDL_SCANCODE_N: return Key::n;
    case SDL_SCANCODE_O: return Key::o;
    case SDL_SCANCODE_P: return Key::p;
    case SDL_SCANCODE_Q: return Key::q;
    case SDL_SCANCODE_R: return Key::r;
    case SDL_SCANCODE_S: return Key::s;
    case SDL_SCANCODE_T: return Key::t;
    case SDL_SCANCODE_U: return Key::u;
    case SDL_SCANCODE_V: return Key::v;
    case SDL_SCANCODE_W: return Key::w;
    case SDL_SCANCODE_X: return Key::x;
    // A German keyboard has Z printed here, and it still gives Key::y.
    case SDL_SCANCODE_Y: return Key::y;
    case SDL_SCANCODE_Z: return Key::z;

    // The digit row stays apart from the keypad digits further down, as programs can tell the two
    // by scan code.
    case SDL_SCANCODE_1: return Key::digit_1;
    case SDL_SCANCODE_2: return Key::digit_2;
    case SDL_SCANCODE_3: return Key::digit_3;
    case SDL_SCANCODE_4: return Key::digit_4;
    case SDL_SCANCODE_5: return Key::digit_5;
    case SDL_SCANCODE_6: return Key::digit_6;
    case SDL_SCANCODE_7: return Key::digit_7;
    case SDL_SCANCODE_8: return Key::digit_8;
    case SDL_SCANCODE_9: return Key::digit_9;
    case SDL_SCANCODE_0: return Key::digit_0;

    case SDL_SCANCODE_RETURN: return Key::enter;
    // The window also presses Key::escape itself when asked to leave, and looks at whether that
    // key is already down.
    case SDL_SCANCODE_ESCAPE: return Key::escape;
    case SDL_SCANCODE_BACKSPACE: return Key::backspace;
    case SDL_SCANCODE_TAB: return Key::tab;
    case SDL_SCANCODE_SPACE: return Key::space;
    case SDL_SCANCODE_MINUS: return Key::minus;
    case SDL_SCANCODE_EQUALS: return Key::equals;
    case SDL_SCANCODE_LEFTBRACKET: return Key::left_bracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::right_bracket;
    // The key above Enter (US) and the one left of it (ISO) are the same
    // key to the PC: the one whose scan code is 0x2B.
    case SDL_SCANCODE_BACKSLASH: return Key::backslash;
    // This is the one Key with two host codes, so the table cannot simply be turned round to find
    // the host key.
    case SDL_SCANCODE_NONUSHASH: return Key::backslash;
    case SDL_SCANCODE_SEMICOLON: return Key::semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::apostrophe;
    case SDL_SCANCODE_GRAVE: return Key::grave;
    case SDL_SCANCODE_COMMA: return Key::comma;
    case SDL_SCANCODE_PERIOD: return Key::period;
    case SDL_SCANCODE_SLASH: return Key::slash;
    case SDL_SCANCODE_CAPSLOCK: return Key::caps_lock;
    // The 102nd key of an ISO keyboard, between left Shift and Z.
    case SDL_SCANCODE_NONUSBACKSLASH: return Key::international;

    case SDL_SCANCODE_F1: return Key::f1;
    case SDL_SCANCODE_F2: return Key::f2;
    case SDL_SCANCODE_F3: return Key::f3;
    case SDL_SCANCODE_F4: return Key::f4;
    case SDL_SCANCODE_F5: return Key::f5;
    case SDL_SCANCODE_F6: return Key::f6;
    case SDL_SCANCODE_F7: return Key::f7;
    case SDL_SCANCODE_F8: return Key::f8;
    // Window::take_chord looks for Key::f9, Key::f11 and Key::f12, the results of this table.
    // Mapping these places to other keys would also move the recording and screenshot chords.
    case SDL_SCANCODE_F9: return Key::f9;
    case SDL_SCANCODE_F10: return Key::f10;
    case SDL_SCANCODE_F11: return Key::f11;
    case SDL_SCANCODE_F12: return Key::f12;

    case SDL_SCANCODE_PRINTSCREEN: return Key::print_screen;
    case SDL_SCANCODE_SCROLLLOCK: return Key::scroll_lock;
    case SDL_SCANCODE_PAUSE: return Key::pause;
    case SDL_SCANCODE_INSERT: return Key::insert;
    case SDL_SCANCODE_HOME: return Key::home;
    case SDL_SCANCODE_PAGEUP: return Key::page_up;
    // Plain "delete" is a C++ keyword, hence the longer name.
    case SDL_SCANCODE_DELETE: return Key::delete_key;
    case SDL_SCANCODE_END: return Key::end;
    case SDL_SCANCODE_PAGEDOWN: return Key::page_down;
    case SDL_SCANCODE_RIGHT: return Key::right;
    case SDL_SCANCODE_LEFT: return Key::left;
    case SDL_SCANCODE_DOWN: return Key::down;
    case SDL_SCANCODE_UP: return Key::up;

    // SDL's name covers the Clear key that Mac keyboards have in this place.
    case SDL_SCANCODE_NUMLOCKCLEAR: return Key::num_lock;
    case SDL_SCANCODE_KP_DIVIDE: return Key::keypad_divide;
    case SDL_SCANCODE_KP_MULTIPLY: return Key::keypad_multiply;
    case SDL_SCANCODE_KP_MINUS: return Key::keypad_minus;
    case SDL_SCANCODE_KP_PLUS: return Key::keypad_plus;
    case SDL_SCANCODE_KP_ENTER: return Key::keypad_enter;
    // Num Lock plays no part here: keypad 7 gives Key::keypad_7 whether it is to mean 7 or Home,
    // and the choice is left to the guest's side.
    case SDL_SCANCODE_KP_1: return Key::keypad_1;
    case SDL_SCANCODE_KP_2: return Key::keypad_2;
    case SDL_SCANCODE_KP_3: return Key::keypad_3;
    case SDL_SCANCODE_KP_4: return Key::keypad_4;
    case SDL_SCANCODE_KP_5: return Key::keypad_5;
    case SDL_SCANCODE_KP_6: return Key::keypad_6;
    case SDL_SCANCODE_KP_7: return Key::keypad_7;
    case SDL_SCANCODE_KP_8: return Key::keypad_8;
    case SDL_SCANCODE_KP_9: return Key::keypad_9;
    case SDL_SCANCODE_KP_0: return Key::keypad_0;
    case SDL_SCANCODE_KP_PERIOD: return Key::keypad_period;

    // Left and right modifiers stay distinct, since a PC keyboard reports them with different
    // codes.
    case SDL_SCANCODE_LCTRL: return Key::left_ctrl;
    case SDL_SCANCODE_LSHIFT: return Key::left_shift;
    case SDL_SCANCODE_LALT: return Key::left_alt;
    case SDL_SCANCODE_LGUI: return Key::left_system;
    case SDL_SCANCODE_RCTRL: return Key::right_ctrl;
    case SDL_SCANCODE_RSHIFT: return Key::right_shift;
    // On many European layouts this is AltGr, which a PC keyboard sends as the right Alt.
    case SDL_SCANCODE_RALT: return Key::right_alt;
    case SDL_SCANCODE_RGUI: return Key::right_system;
    case SDL_SCANCODE_APPLICATION: return Key::menu;

    // Window::handle drops a key that gives nothing, on press and release alike, so an unlisted
    // key such as F13 cannot stay down in the guest.
    default: return std::nullopt;
    }
}

} // namespace pc
