// korvel's names of the keys against the machine's keyboard: every key the
// machine's keyboard has, pressed and let go there, reaches key_down at the
// index <korvel/keys.h> names for it, and that index is the machine's own
// scan code of the key.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/devices/keyboard.h"
#include "pc/machine/machine.h"
#include <korvel/korvel.h>

namespace {

using pc::Key;
using pc::Machine;

constexpr int not_a_key = -1; // no key of the machine's keyboard has this value
constexpr int no_entry = -2;  // a key whose bytes leave no entry of its own

// korvel's name for each key of the machine's keyboard. The switch has no
// default, so a key added to the machine without a name here is a warning,
// and in the project's builds an error.
int named_index(Key k) {
    namespace key = korvel::key;
    switch (k) {
    case Key::escape: return key::escape;
    case Key::digit_1: return key::digit_1;
    case Key::digit_2: return key::digit_2;
    case Key::digit_3: return key::digit_3;
    case Key::digit_4: return key::digit_4;
    case Key::digit_5: return key::digit_5;
    case Key::digit_6: return key::digit_6;
    case Key::digit_7: return key::digit_7;
    case Key::digit_8: return key::digit_8;
    case Key::digit_9: return key::digit_9;
    case Key::digit_0: return key::digit_0;
    case Key::minus: return key::minus;
    case Key::equals: return key::equals;
    case Key::backspace: return key::backspace;
    case Key::tab: return key::tab;
    case Key::q: return key::q;
    case Key::w: return key::w;
    case Key::e: return key::e;
    case Key::r: return key::r;
    case Key::t: return key::t;
    case Key::y: return key::y;
    case Key::u: return key::u;
    case Key::i: return key::i;
    case Key::o: return key::o;
    case Key::p: return key::p;
    case Key::left_bracket: return key::left_bracket;
    case Key::right_bracket: return key::right_bracket;
    case Key::enter: return key::enter;
    case Key::left_ctrl: return key::left_ctrl;
    case Key::a: return key::a;
    case Key::s: return key::s;
    case Key::d: return key::d;
    case Key::f: return key::f;
    case Key::g: return key::g;
    case Key::h: return key::h;
    case Key::j: return key::j;
    case Key::k: return key::k;
    case Key::l: return key::l;
    case Key::semicolon: return key::semicolon;
    case Key::apostrophe: return key::apostrophe;
    case Key::grave: return key::grave;
    case Key::left_shift: return key::left_shift;
    case Key::backslash: return key::backslash;
    case Key::z: return key::z;
    case Key::x: return key::x;
    case Key::c: return key::c;
    case Key::v: return key::v;
    case Key::b: return key::b;
    case Key::n: return key::n;
    case Key::m: return key::m;
    case Key::comma: return key::comma;
    case Key::period: return key::period;
    case Key::slash: return key::slash;
    case Key::right_shift: return key::right_shift;
    case Key::keypad_multiply: return key::keypad_multiply;
    case Key::left_alt: return key::left_alt;
    case Key::space: return key::space;
    case Key::caps_lock: return key::caps_lock;
    case Key::f1: return key::f1;
    case Key::f2: return key::f2;
    case Key::f3: return key::f3;
    case Key::f4: return key::f4;
    case Key::f5: return key::f5;
    case Key::f6: return key::f6;
    case Key::f7: return key::f7;
    case Key::f8: return key::f8;
    case Key::f9: return key::f9;
    case Key::f10: return key::f10;
    case Key::num_lock: return key::num_lock;
    case Key::scroll_lock: return key::scroll_lock;
    case Key::keypad_7: return key::keypad_7;
    case Key::keypad_8: return key::keypad_8;
    case Key::keypad_9: return key::keypad_9;
    case Key::keypad_minus: return key::keypad_minus;
    case Key::keypad_4: return key::keypad_4;
    case Key::keypad_5: return key::keypad_5;
    case Key::keypad_6: return key::keypad_6;
    case Key::keypad_plus: return key::keypad_plus;
    case Key::keypad_1: return key::keypad_1;
    case Key::keypad_2: return key::keypad_2;
    case Key::keypad_3: return key::keypad_3;
    case Key::keypad_0: return key::keypad_0;
    case Key::keypad_period: return key::keypad_period;
    case Key::international: return key::international;
    case Key::f11: return key::f11;
    case Key::f12: return key::f12;
    case Key::keypad_enter: return key::keypad_enter;
    case Key::right_ctrl: return key::right_ctrl;
    case Key::keypad_divide: return key::keypad_divide;
    case Key::print_screen: return key::print_screen;
    case Key::right_alt: return key::right_alt;
    case Key::home: return key::home;
    case Key::up: return key::up;
    case Key::page_up: return key::page_up;
    case Key::left: return key::left;
    case Key::right: return key::right;
    case Key::end: return key::end;
    case Key::down: return key::down;
    case Key::page_down: return key::page_down;
    case Key::insert: return key::insert;
    case Key::delete_key: return key::delete_key;
    case Key::left_system: return key::left_system;
    case Key::right_system: return key::right_system;
    case Key::menu: return key::menu;
    case Key::pause: return no_entry;
    }
    return not_a_key;
}

// Every key of the machine's keyboard, by trying every value its keys can
// have: the switch above says which are keys.
std::vector<Key> every_key() {
    std::vector<Key> keys;
    for (uint32_t v = 0; v <= 0xFFFF; ++v)
        if (named_index(Key(v)) != not_a_key) keys.push_back(Key(v));
    return keys;
}

// The key_down index of a key's make code as the machine's keyboard sends it:
// its last byte, plus 0x80 after an 0xE0.
int machine_index(Key k) {
    const std::vector<uint8_t> bytes = pc::make_code(k);
    const bool prefixed = bytes.size() >= 2 && bytes[bytes.size() - 2] == 0xE0;
    return bytes.back() + (prefixed ? 0x80 : 0);
}

// Lets the machine deliver every byte its keyboard sent, one interrupt each.
void deliver() {
    Machine& m = Machine::get();
    for (int i = 0; i < 16 && m.keyboard_controller().has_pending(); ++i) m.touch();
    m.touch();
}

std::vector<int> entries_down() {
    std::vector<int> down;
    for (int i = 0; i < 256; ++i)
        if (korvel::key_down[i]) down.push_back(i);
    return down;
}

std::string hex(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

TEST(KeyNames, AreTheMachinesScanCodesOfEveryKey) {
    const std::vector<Key> keys = every_key();
    ASSERT_EQ(keys.size(), 105u) << "104 keys with an entry of their own, and Pause";
    for (Key k : keys) {
        const int index = named_index(k);
        if (index == no_entry) continue;
        EXPECT_EQ(index, machine_index(k)) << "key " << hex(int(k));
    }
}

TEST(KeyNames, NameTheEntryEachKeyOfTheMachinesKeyboardSets) {
    korvel::keyboard_init();
    pc::Keyboard& keyboard = Machine::get().keyboard();
    for (Key k : every_key()) {
        const int index = named_index(k);
        const std::string which = "key " + hex(int(k));
        keyboard.press(k);
        deliver();
        if (index == no_entry) {
            // Pause: left Ctrl and Num Lock down and up at once, nothing held.
            EXPECT_EQ(entries_down(), std::vector<int>{}) << which;
            EXPECT_EQ(korvel::last_key, korvel::key::num_lock) << which;
            continue;
        }
        std::vector<int> expected{index, korvel::key::latest_was_press};
        // Print Screen's make code comes after an 0xE0 0x2A of its own.
        if (k == Key::print_screen) expected.insert(expected.begin(), 0xAA);
        EXPECT_EQ(entries_down(), expected) << which;
        EXPECT_EQ(korvel::last_key, index) << which;
        keyboard.release(k);
        deliver();
        EXPECT_EQ(entries_down(), std::vector<int>{}) << which << " let go";
        EXPECT_EQ(korvel::last_key, k == Key::print_screen ? 0xAA : index) << which << " let go";
    }
    korvel::shutdown();
}

} // namespace
