/*
 * Holds a constant table that pairs the code strings of browser keyboard events with Key values,
 * and gives two ways into it: a lookup of a single code, and a view of the table as a whole. Both
 * read the same array, so an entry added there shows up in both with no other change, and the
 * array's length is deduced from its entries. The table is built at compile time and not modified
 * afterwards, so there is no state to set up and no order of calls to keep.
 */
#include "pc/front_ends/common/dom_keymap.h"

#include <array>

namespace pc {

namespace {

using Entry = DomKey;

// clang-format off
constexpr std::array keys = {
    Entry{"KeyA", Key::a}, Entry{"KeyB", Key::b}, Entry{"KeyC", Key::c}, Entry{"KeyD", Key::d},
    Entry{"KeyE", Key::e}, Entry{"KeyF", Key::f}, Entry{"KeyG", Key::g}, Entry{"KeyH", Key::h},
    Entry{"KeyI", Key::i}, Entry{"KeyJ", Key::j}, Entry{"KeyK", Key::k}, Entry{"KeyL", Key::l},
    Entry{"KeyM", Key::m}, Entry{"KeyN", Key::n}, Entry{"KeyO", Key::o}, Entry{"KeyP", Key::p},
    Entry{"KeyQ", Key::q}, Entry{"KeyR", Key::r}, Entry{"KeyS", Key::s}, Entry{"KeyT", Key::t},
    Entry{"KeyU", Key::u}, Entry{"KeyV", Key::v}, Entry{"KeyW", Key::w}, Entry{"KeyX", Key::x},
    Entry{"KeyY", Key::y}, Entry{"KeyZ", Key::z},

    Entry{"Digit1", Key::digit_1}, Entry{"Digit2", Key::digit_2}, Entry{"Digit3", Key::digit_3},
    Entry{"Digit4", Key::digit_4}, Entry{"Digit5", Key::digit_5}, Entry{"Digit6", Key::digit_6},
    Entry{"Digit7", Key::digit_7}, Entry{"Digit8", Key::digit_8}, Entry{"Digit9", Key::digit_9},
    Entry{"Digit0", Key::digit_0},

    Entry{"Enter", Key::enter}, Entry{"Escape", Key::escape}, Entry{"Backspace", Key::backspace},
    Entry{"Tab", Key::tab}, Entry{"Space", Key::space}, Entry{"Minus", Key::minus},
    Entry{"Equal", Key::equals}, Entry{"BracketLeft", Key::left_bracket},
    Entry{"BracketRight", Key::right_bracket},
    // The key above Enter (US) and the one left of it (ISO) are both
    // "Backslash" to the page and the same key to the PC.
    Entry{"Backslash", Key::backslash},
    Entry{"Semicolon", Key::semicolon}, Entry{"Quote", Key::apostrophe},
    Entry{"Backquote", Key::grave}, Entry{"Comma", Key::comma}, Entry{"Period", Key::period},
    Entry{"Slash", Key::slash}, Entry{"CapsLock", Key::caps_lock},
    // The 102nd key of an ISO keyboard, between left Shift and Z.
    Entry{"IntlBackslash", Key::international},

    Entry{"F1", Key::f1}, Entry{"F2", Key::f2}, Entry{"F3", Key::f3}, Entry{"F4", Key::f4},
    Entry{"F5", Key::f5}, Entry{"F6", Key::f6}, Entry{"F7", Key::f7}, Entry{"F8", Key::f8},
    Entry{"F9", Key::f9}, Entry{"F10", Key::f10}, Entry{"F11", Key::f11}, Entry{"F12", Key::f12},

    Entry{"PrintScreen", Key::print_screen}, Entry{"ScrollLock", Key::scroll_lock},
    Entry{"Pause", Key::pause}, Entry{"Insert", Key::insert}, Entry{"Home", Key::home},
    Entry{"PageUp", Key::page_up}, Entry{"Delete", Key::delete_key}, Entry{"End", Key::end},
    Entry{"PageDown", Key::page_down}, Entry{"ArrowRight", Key::right},
    Entry{"ArrowLeft", Key::left}, Entry{"ArrowDown", Key::down}, Entry{"ArrowUp", Key::up},

    Entry{"NumLock", Key::num_lock}, Entry{"NumpadDivide", Key::keypad_divide},
    Entry{"NumpadMultiply", Key::keypad_multiply}, Entry{"NumpadSubtract", Key::keypad_minus},
    Entry{"NumpadAdd", Key::keypad_plus}, Entry{"NumpadEnter", Key::keypad_enter},
    Entry{"Numpad1", Key::keypad_1}, Entry{"Numpad2", Key::keypad_2},
    Entry{"Numpad3", Key::keypad_3}, Entry{"Numpad4", Key::keypad_4},
    Entry{"Numpad5", Key::keypad_5}, Entry{"Numpad6", Key::keypad_6},
    Entry{"Numpad7", Key::keypad_7}, Entry{"Numpad8", Key::keypad_8},
    Entry{"Numpad9", Key::keypad_9}, Entry{"Numpad0", Key::keypad_0},
    Entry{"NumpadDecimal", Key::keypad_period},

    Entry{"ControlLeft", Key::left_ctrl}, Entry{"ShiftLeft", Key::left_shift},
    Entry{"AltLeft", Key::left_alt}, Entry{"ControlRight", Key::right_ctrl},
    Entry{"ShiftRight", Key::right_shift}, Entry{"AltRight", Key::right_alt},
    // Older browsers call the system keys "OS".
    Entry{"MetaLeft", Key::left_system}, Entry{"OSLeft", Key::left_system},
    Entry{"MetaRight", Key::right_system}, Entry{"OSRight", Key::right_system},
    Entry{"ContextMenu", Key::menu},
};
// clang-format on

} // namespace

// Compares whole strings, case included: "KeyA" gives Key::a, while "keya" or an empty string
// matches no entry. The text behind `code` is read only during the call.
std::optional<Key> key_for_dom_code(std::string_view code) {
    // The first match wins, so a code listed twice would hide its later entry. Two codes may share
    // a key, though: "MetaLeft" and "OSLeft" both give Key::left_system.
    for (const Entry& e : keys)
        if (e.code == code) return e.key;
    return std::nullopt;
}

// The span points into the static array, whose strings are literals, so it stays valid for the
// whole run and nothing is copied. Entries come in table order, unsorted, and a reader that turns
// the map round, from Key to code, must allow for two codes on left_system and on right_system.
std::span<const DomKey> dom_keys() {
    return keys;
}

} // namespace pc
