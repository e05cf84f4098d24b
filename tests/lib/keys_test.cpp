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
#include "tests/support/machine.h"
#include "tests/support/reference.h"
#include <korvel/korvel.h>

namespace {

using pc::Key;
using pc::Machine;

constexpr int not_a_key = -1; // no key of the machine's keyboard has this value
constexpr int no_entry = -2;  // a key whose bytes leave no entry of its own

struct Name {
    int index;
    const char* spelling; // as the program writes it after key::
};

// korvel's name for each key of the machine's keyboard. The switch has no
// default, so a key added to the machine without a name here is a warning,
// and in the project's builds an error.
Name named(Key k) {
// clang-format off
#define NAMED(name) case Key::name: return Name{korvel::key::name, #name}
    // clang-format on
    switch (k) {
        NAMED(escape);
        NAMED(digit_1);
        NAMED(digit_2);
        NAMED(digit_3);
        NAMED(digit_4);
        NAMED(digit_5);
        NAMED(digit_6);
        NAMED(digit_7);
        NAMED(digit_8);
        NAMED(digit_9);
        NAMED(digit_0);
        NAMED(minus);
        NAMED(equals);
        NAMED(backspace);
        NAMED(tab);
        NAMED(q);
        NAMED(w);
        NAMED(e);
        NAMED(r);
        NAMED(t);
        NAMED(y);
        NAMED(u);
        NAMED(i);
        NAMED(o);
        NAMED(p);
        NAMED(left_bracket);
        NAMED(right_bracket);
        NAMED(enter);
        NAMED(left_ctrl);
        NAMED(a);
        NAMED(s);
        NAMED(d);
        NAMED(f);
        NAMED(g);
        NAMED(h);
        NAMED(j);
        NAMED(k);
        NAMED(l);
        NAMED(semicolon);
        NAMED(apostrophe);
        NAMED(grave);
        NAMED(left_shift);
        NAMED(backslash);
        NAMED(z);
        NAMED(x);
        NAMED(c);
        NAMED(v);
        NAMED(b);
        NAMED(n);
        NAMED(m);
        NAMED(comma);
        NAMED(period);
        NAMED(slash);
        NAMED(right_shift);
        NAMED(keypad_multiply);
        NAMED(left_alt);
        NAMED(space);
        NAMED(caps_lock);
        NAMED(f1);
        NAMED(f2);
        NAMED(f3);
        NAMED(f4);
        NAMED(f5);
        NAMED(f6);
        NAMED(f7);
        NAMED(f8);
        NAMED(f9);
        NAMED(f10);
        NAMED(num_lock);
        NAMED(scroll_lock);
        NAMED(keypad_7);
        NAMED(keypad_8);
        NAMED(keypad_9);
        NAMED(keypad_minus);
        NAMED(keypad_4);
        NAMED(keypad_5);
        NAMED(keypad_6);
        NAMED(keypad_plus);
        NAMED(keypad_1);
        NAMED(keypad_2);
        NAMED(keypad_3);
        NAMED(keypad_0);
        NAMED(keypad_period);
        NAMED(international);
        NAMED(f11);
        NAMED(f12);
        NAMED(keypad_enter);
        NAMED(right_ctrl);
        NAMED(keypad_divide);
        NAMED(print_screen);
        NAMED(right_alt);
        NAMED(home);
        NAMED(up);
        NAMED(page_up);
        NAMED(left);
        NAMED(right);
        NAMED(end);
        NAMED(down);
        NAMED(page_down);
        NAMED(insert);
        NAMED(delete_key);
        NAMED(left_system);
        NAMED(right_system);
        NAMED(menu);
    case Key::pause: return {no_entry, "pause"};
    }
#undef NAMED
    return {not_a_key, nullptr};
}

int named_index(Key k) {
    return named(k).index;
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
    Machine& m = test::machine();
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

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += (text.empty() ? "" : " ") + hex(b);
    return text.empty() ? "none" : text;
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
    pc::Keyboard& keyboard = test::machine().keyboard();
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

// The reference's table of keys: every key by its name, its index and the
// bytes the machine's keyboard sends for it.
TEST(KeyNames, TheReferenceListsEveryKeyWithTheBytesItSends) {
    const std::string reference = test::reference_text();
    for (Key k : every_key()) {
        const Name name = named(k);
        const std::string entry = name.index == no_entry ? "| none | none"
                                                         : "| `key::" + std::string(name.spelling) +
                                                               "` | 0x" + hex(name.index);
        const std::string row = entry + " | " + hex_bytes(pc::make_code(k)) + " | " +
                                hex_bytes(pc::break_code(k)) + " |";
        EXPECT_NE(reference.find(row), std::string::npos) << "the reference has no row " << row;
    }
}

} // namespace
