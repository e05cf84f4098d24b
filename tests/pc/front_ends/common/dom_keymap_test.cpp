/*
 * Checks the lookup from a browser's KeyboardEvent.code string to a Key in three ways: a table of
 * known pairs, strings that must give no key, and the full runs of letters and digits. The
 * lookup's result may be empty, so a string without a key is told apart from one that has a key.
 * Two of the keys found go on to pc::make_code, which ties the names to the bytes a keyboard
 * sends.
 */
#include <gtest/gtest.h>

#include "pc/front_ends/common/dom_keymap.h"
#include "pc/machine/machine.h"

namespace {

using pc::Key;
using pc::key_for_dom_code;

TEST(DomKeymap, KeysByTheirPlaceOnTheKeyboard) {
    const std::pair<const char*, Key> cases[] = {
        {"KeyA", Key::a},
        {"KeyQ", Key::q},
        {"KeyZ", Key::z},
        {"KeyM", Key::m},
        {"Digit1", Key::digit_1},
        {"Digit0", Key::digit_0},
        {"Escape", Key::escape},
        {"Space", Key::space},
        {"Enter", Key::enter},
        {"Equal", Key::equals},
        {"Quote", Key::apostrophe},
        {"Backquote", Key::grave},
        {"Backslash", Key::backslash},
        {"IntlBackslash", Key::international},
        {"F1", Key::f1},
        {"F12", Key::f12},
        {"ShiftRight", Key::right_shift},
        {"ControlLeft", Key::left_ctrl},
        {"AltRight", Key::right_alt},
        {"MetaLeft", Key::left_system},
        {"OSRight", Key::right_system},
        {"ArrowUp", Key::up},
        {"PageDown", Key::page_down},
        {"Delete", Key::delete_key},
        {"NumpadEnter", Key::keypad_enter},
        {"NumpadSubtract", Key::keypad_minus},
        {"NumpadDecimal", Key::keypad_period},
        {"Numpad7", Key::keypad_7},
        {"PrintScreen", Key::print_screen},
        {"Pause", Key::pause},
    };
    for (const auto& [code, key] : cases) {
        auto k = key_for_dom_code(code);
        // An assertion rather than an expectation, because the next line dereferences k.
        ASSERT_TRUE(k) << code;
        EXPECT_EQ(*k, key) << code;
    }
    // The keypad's Enter and the arrows are the keys with the 0xE0 prefix.
    EXPECT_EQ(pc::make_code(*key_for_dom_code("NumpadEnter")), (std::vector<uint8_t>{0xE0, 0x1C}));
    // Without the prefix, 0x4B is the keypad's 4 and 0x1C the main Enter, so the prefix byte is
    // what this pair of checks is about.
    EXPECT_EQ(pc::make_code(*key_for_dom_code("ArrowLeft")), (std::vector<uint8_t>{0xE0, 0x4B}));
}

// The match is on the whole string and its case: "keya", "KeyA " with a blank, and the bare "Key"
// must all fail.
TEST(DomKeymap, KeysAPcKeyboardDidNotHaveAreNone) {
    for (const char* code :
         {"", "AudioVolumeUp", "MediaPlayPause", "IntlRo", "Lang1", "Fn", "keya", "KeyA ", "Key"})
        EXPECT_FALSE(key_for_dom_code(code)) << code;
}

TEST(DomKeymap, EveryPlaceHasItsOwnKey) {
    // All letters and digits are there, each once.
    std::vector<Key> seen;
    for (char c = 'A'; c <= 'Z'; ++c) seen.push_back(*key_for_dom_code(std::string("Key") + c));
    for (char c = '0'; c <= '9'; ++c) seen.push_back(*key_for_dom_code(std::string("Digit") + c));
    // Sorting brings equal keys side by side, so adjacent_find reaches the end only if no two of
    // the 36 names share a key.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

} // namespace
