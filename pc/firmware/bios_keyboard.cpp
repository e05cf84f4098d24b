#include "pc/firmware/bios_keyboard.h"

#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/firmware/board.h"
#include "platform/scan_codes.h"

namespace pc {

namespace {

using namespace bios_data;
using namespace bios_data::shift_bits;
using shift_2_bits::left_alt;
using shift_2_bits::left_ctrl;
using shift_2_bits::paused;
using status_bits::after_e0;
using status_bits::after_e1;
using status_bits::right_alt;
using status_bits::right_ctrl;

constexpr uint8_t code(Key k) {
    return code_of(k);
}

// The buffer's codes for what has no ASCII: a function key with Shift, Ctrl
// or Alt, and Alt with a digit, minus or equals, each run in key order.
constexpr uint8_t f1_shifted = 0x54, f1_ctrl = 0x5E, f1_alt = 0x68;
constexpr uint8_t f11_plain = 0x85, f11_shifted = 0x87, f11_ctrl = 0x89, f11_alt = 0x8B;
constexpr uint8_t alt_digit_1 = 0x78;
// The buffer word's low byte for the grey keys, and keypad Enter's and /'s
// high byte: the extended prefix.
constexpr uint8_t grey_key = scan::extended_prefix;

uint16_t read16(const Board& m, uint32_t a) {
    return uint16_t(m.read8(a) | m.read8(a + 1) << 8);
}
void write16(Board& m, uint32_t a, uint16_t v) {
    m.write8(a, uint8_t(v));
    m.write8(a + 1, uint8_t(v >> 8));
}
void set_bits(Board& m, uint32_t a, uint8_t bits, bool on) {
    uint8_t v = m.read8(a);
    m.write8(a, on ? uint8_t(v | bits) : uint8_t(v & ~bits));
}

// US layout, scan codes 0x00..0x39 (Esc to Space): what a key gives alone and
// with Shift.
constexpr char plain[] = "\0\x1b"
                         "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char shifted[] = "\0\x1b"
                           "!@#$%^&*()_+\b\0QWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
static_assert(sizeof plain == code(Key::space) + 2 && sizeof shifted == code(Key::space) + 2);
// The keypad, 7 to the point in scan-code order, with Num Lock.
constexpr char keypad_digits[] = "789-456+1230.";

bool is_letter(uint8_t c) {
    return (c >= code(Key::q) && c <= code(Key::p)) || (c >= code(Key::a) && c <= code(Key::l)) ||
           (c >= code(Key::z) && c <= code(Key::m));
}

uint16_t word(uint8_t scan, uint8_t ascii) {
    return uint16_t(scan << 8 | ascii);
}

// The buffer word for a key pressed with the current shift states; 0 for a
// key (or combination) that puts nothing into the buffer.
uint16_t translate(uint8_t c, bool extended, uint8_t flags) {
    bool shift = flags & (left_shift | right_shift);
    bool keypad = c >= code(Key::keypad_7) && c <= code(Key::keypad_period);
    // The keypad's minus, 5 and plus have no grey twin.
    bool keypad_only =
        c == code(Key::keypad_minus) || c == code(Key::keypad_5) || c == code(Key::keypad_plus);
    if (extended) {
        if (c == code(Key::keypad_enter)) return word(grey_key, '\r');
        if (c == code(Key::keypad_divide)) return word(grey_key, '/');
        if (keypad && !keypad_only) return word(c, grey_key); // the grey cursor keys
        return 0;
    }
    if (c >= code(Key::f1) && c <= code(Key::f10)) {
        uint8_t i = uint8_t(c - code(Key::f1));
        if (flags & alt) return word(uint8_t(f1_alt + i), 0);
        if (flags & ctrl) return word(uint8_t(f1_ctrl + i), 0);
        return word(shift ? uint8_t(f1_shifted + i) : c, 0);
    }
    if (c == code(Key::f11) || c == code(Key::f12)) {
        uint8_t i = uint8_t(c - code(Key::f11));
        if (flags & alt) return word(uint8_t(f11_alt + i), 0);
        if (flags & ctrl) return word(uint8_t(f11_ctrl + i), 0);
        return word(uint8_t((shift ? f11_shifted : f11_plain) + i), 0);
    }
    if (keypad) {
        uint8_t digit = uint8_t(keypad_digits[c - code(Key::keypad_7)]);
        if (c == code(Key::keypad_minus) || c == code(Key::keypad_plus)) return word(c, digit);
        if (bool(flags & num_lock) != shift) return word(c, digit);
        return c == code(Key::keypad_5) ? 0 : word(c, 0);
    }
    if (c > code(Key::space)) return 0;
    if (flags & alt) {
        if (is_letter(c)) return word(c, 0);
        if (c >= code(Key::digit_1) && c <= code(Key::equals)) // 1..0, -, =
            return word(uint8_t(alt_digit_1 + c - code(Key::digit_1)), 0);
        return 0;
    }
    if (flags & ctrl) {
        // Ctrl with a letter gives its control character, 1 for A.
        if (is_letter(c)) return word(c, uint8_t(plain[c] - 'a' + 1));
        switch (Key(c)) {
        case Key::escape: return word(c, 0x1B);
        case Key::digit_2: return word(c, 0x00); // NUL
        case Key::digit_6: return word(c, 0x1E);
        case Key::minus: return word(c, 0x1F);
        case Key::backspace: return word(c, 0x7F);
        case Key::left_bracket: return word(c, 0x1B);
        case Key::right_bracket: return word(c, 0x1D);
        case Key::enter: return word(c, '\n');
        case Key::backslash: return word(c, 0x1C);
        case Key::space: return word(c, ' ');
        default: return 0;
        }
    }
    if (c == code(Key::tab) && shift) return word(c, 0); // back tab
    bool upper = shift != (is_letter(c) && (flags & caps_lock));
    uint8_t ascii = uint8_t(upper ? shifted[c] : plain[c]);
    return ascii ? word(c, ascii) : 0;
}

void put_into_buffer(Board& m, uint16_t w) {
    uint16_t start = read16(m, buffer_start), end = read16(m, buffer_end);
    uint16_t head = read16(m, buffer_head), tail = read16(m, buffer_tail);
    uint16_t next = uint16_t(tail + 2);
    if (next >= end) next = start;
    if (next == head) return; // full: the key is lost (the BIOS would beep)
    write16(m, base + tail, w);
    write16(m, buffer_tail, next);
}

// Keeps the combined Ctrl and Alt bits in step with the left and right keys.
void combine_modifiers(Board& m) {
    uint8_t second = m.read8(shift_flags_2), status = m.read8(keyboard_status);
    set_bits(m, shift_flags, ctrl, (second & left_ctrl) || (status & right_ctrl));
    set_bits(m, shift_flags, alt, (second & left_alt) || (status & right_alt));
}

// A lock key: toggles on the press, but not on the typematic repeats.
void lock_key(Board& m, uint8_t bit, bool press) {
    bool held = m.read8(shift_flags_2) & bit;
    if (press && !held) m.write8(shift_flags, uint8_t(m.read8(shift_flags) ^ bit));
    set_bits(m, shift_flags_2, bit, press);
}

void take_code(Board& m, uint8_t byte) {
    uint8_t status = m.read8(keyboard_status);
    if (byte == scan::extended_prefix || byte == scan::pause_prefix) {
        set_bits(m, keyboard_status, byte == scan::extended_prefix ? after_e0 : after_e1, true);
        return;
    }
    bool extended = status & after_e0;
    set_bits(m, keyboard_status, after_e0, false);
    uint8_t c = byte & scan::code_bits;
    bool press = !(byte & scan::break_bit);

    // The Pause key: 0xE1 0x1D 0x45 (and its "release" 0xE1 0x9D 0xC5).
    if (status & after_e1) {
        if (c == code(Key::left_ctrl)) return; // the middle byte; one more to come
        set_bits(m, keyboard_status, after_e1, false);
        if (byte == code(Key::num_lock)) set_bits(m, shift_flags_2, paused, true);
        return;
    }

    switch (Key(c)) {
    case Key::left_shift:
    case Key::right_shift:
        // 0xE0 0x2A and friends are the fake shifts around the grey keys.
        if (!extended)
            set_bits(m, shift_flags, c == code(Key::left_shift) ? left_shift : right_shift, press);
        return;
    case Key::left_ctrl:
        if (extended)
            set_bits(m, keyboard_status, right_ctrl, press);
        else
            set_bits(m, shift_flags_2, left_ctrl, press);
        combine_modifiers(m);
        return;
    case Key::left_alt:
        if (extended)
            set_bits(m, keyboard_status, right_alt, press);
        else
            set_bits(m, shift_flags_2, left_alt, press);
        combine_modifiers(m);
        return;
    case Key::caps_lock: lock_key(m, caps_lock, press); return;
    case Key::num_lock: lock_key(m, num_lock, press); return;
    case Key::scroll_lock: lock_key(m, scroll_lock, press); return;
    default: break;
    }
    if (!press) return;

    // A paused machine waits for a key, which ends the pause and is used up.
    if (m.read8(shift_flags_2) & paused) {
        set_bits(m, shift_flags_2, paused, false);
        return;
    }
    uint8_t flags = m.read8(shift_flags);
    if (c == code(Key::keypad_0) &&
        (extended || bool(flags & num_lock) == bool(flags & (left_shift | right_shift))))
        m.write8(shift_flags, uint8_t(flags ^ insert_on));
    if (uint16_t w = translate(c, extended, flags)) put_into_buffer(m, w);
}

// The board whose keyboard the handler serves: a vector holds only a code
// address, so the routine finds its board here, as the real one finds the
// data area at a fixed segment.
Board* handler_board = nullptr;

} // namespace

void bios_keyboard_reset(Board& m) {
    handler_board = &m;
    m.write8(shift_flags, 0);
    m.write8(shift_flags_2, 0);
    m.write8(keyboard_status, status_bits::enhanced);
    constexpr auto first = uint16_t(keyboard_buffer - base),
                   end = uint16_t(keyboard_buffer_end - base);
    write16(m, buffer_start, first);
    write16(m, buffer_end, end);
    write16(m, buffer_head, first);
    write16(m, buffer_tail, first);
}

void bios_keyboard_handler() {
    Board& m = *handler_board;
    take_code(m, m.in8(KeyboardController::data_port));
    uint8_t b = m.in8(KeyboardController::port_b_port);
    m.out8(KeyboardController::port_b_port, uint8_t(b | KeyboardController::port_b_acknowledge));
    m.out8(KeyboardController::port_b_port, b);
    m.out8(Pic::command_port, Pic::end_of_interrupt);
}

std::vector<uint16_t> bios_keyboard_buffer(const Board& m) {
    std::vector<uint16_t> words;
    uint16_t start = read16(m, buffer_start), end = read16(m, buffer_end);
    uint16_t tail = read16(m, buffer_tail);
    // Bounded, so that a data area a program scribbled on cannot loop forever.
    for (uint16_t at = read16(m, buffer_head); at != tail && words.size() < 0x8000;) {
        words.push_back(read16(m, base + at));
        at = uint16_t(at + 2);
        if (at >= end) at = start;
    }
    return words;
}

} // namespace pc
