#include "pc/firmware/bios_keyboard.h"

#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/firmware/board.h"

namespace pc {

namespace {

using namespace bios_data;

// Shift flag bits.
constexpr uint8_t right_shift = 0x01, left_shift = 0x02, ctrl = 0x04, alt = 0x08,
                  scroll_lock = 0x10, num_lock = 0x20, caps_lock = 0x40, insert_on = 0x80;
// Second shift flag byte.
constexpr uint8_t left_ctrl = 0x01, left_alt = 0x02, paused = 0x08;
// Keyboard status byte.
constexpr uint8_t after_e1 = 0x01, after_e0 = 0x02, right_ctrl = 0x04, right_alt = 0x08,
                  enhanced = 0x10;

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

// US layout, scan codes 0x00..0x39: what a key gives alone and with Shift.
constexpr char plain[] = "\0\x1b"
                         "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char shifted[] = "\0\x1b"
                           "!@#$%^&*()_+\b\0QWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
static_assert(sizeof plain == 0x3A + 1 && sizeof shifted == 0x3A + 1);
// The keypad, 0x47..0x53, with Num Lock.
constexpr char keypad_digits[] = "789-456+1230.";

bool is_letter(uint8_t code) {
    return (code >= 0x10 && code <= 0x19) || (code >= 0x1E && code <= 0x26) ||
           (code >= 0x2C && code <= 0x32);
}

uint16_t word(uint8_t scan, uint8_t ascii) {
    return uint16_t(scan << 8 | ascii);
}

// The buffer word for a key pressed with the current shift states; 0 for a
// key (or combination) that puts nothing into the buffer.
uint16_t translate(uint8_t code, bool extended, uint8_t flags) {
    bool shift = flags & (left_shift | right_shift);
    if (extended) {
        if (code == 0x1C) return word(0xE0, 0x0D); // keypad Enter
        if (code == 0x35) return word(0xE0, '/');  // keypad /
        if (code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4C && code != 0x4E)
            return word(code, 0xE0); // the grey cursor keys
        return 0;
    }
    if (code >= 0x3B && code <= 0x44) { // F1..F10
        uint8_t i = uint8_t(code - 0x3B);
        if (flags & alt) return word(uint8_t(0x68 + i), 0);
        if (flags & ctrl) return word(uint8_t(0x5E + i), 0);
        return word(shift ? uint8_t(0x54 + i) : code, 0);
    }
    if (code == 0x57 || code == 0x58) { // F11, F12
        uint8_t i = uint8_t(code - 0x57);
        if (flags & alt) return word(uint8_t(0x8B + i), 0);
        if (flags & ctrl) return word(uint8_t(0x89 + i), 0);
        return word(uint8_t((shift ? 0x87 : 0x85) + i), 0);
    }
    if (code >= 0x47 && code <= 0x53) { // the keypad
        if (code == 0x4A || code == 0x4E) return word(code, uint8_t(keypad_digits[code - 0x47]));
        if (bool(flags & num_lock) != shift) return word(code, uint8_t(keypad_digits[code - 0x47]));
        return code == 0x4C ? 0 : word(code, 0);
    }
    if (code > 0x39) return 0;
    if (flags & alt) {
        if (is_letter(code)) return word(code, 0);
        if (code >= 0x02 && code <= 0x0D) return word(uint8_t(0x76 + code), 0); // 1..0, -, =
        return 0;
    }
    if (flags & ctrl) {
        if (is_letter(code)) return word(code, uint8_t(plain[code] - 0x60));
        switch (code) {
        case 0x01: return word(code, 0x1B);
        case 0x03: return word(code, 0x00); // Ctrl-2: NUL
        case 0x07: return word(code, 0x1E); // Ctrl-6
        case 0x0C: return word(code, 0x1F); // Ctrl--
        case 0x0E: return word(code, 0x7F);
        case 0x1A: return word(code, 0x1B);
        case 0x1B: return word(code, 0x1D);
        case 0x1C: return word(code, 0x0A);
        case 0x2B: return word(code, 0x1C);
        case 0x39: return word(code, ' ');
        default: return 0;
        }
    }
    if (code == 0x0F && shift) return word(code, 0); // back tab
    bool upper = shift != (is_letter(code) && (flags & caps_lock));
    uint8_t ascii = uint8_t(upper ? shifted[code] : plain[code]);
    return ascii ? word(code, ascii) : 0;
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
    if (byte == 0xE0 || byte == 0xE1) {
        set_bits(m, keyboard_status, byte == 0xE0 ? after_e0 : after_e1, true);
        return;
    }
    bool extended = status & after_e0;
    set_bits(m, keyboard_status, after_e0, false);
    uint8_t code = byte & 0x7F;
    bool press = !(byte & 0x80);

    // The Pause key: 0xE1 0x1D 0x45 (and its "release" 0xE1 0x9D 0xC5).
    if (status & after_e1) {
        if (code == 0x1D) return; // the middle byte; one more to come
        set_bits(m, keyboard_status, after_e1, false);
        if (byte == 0x45) set_bits(m, shift_flags_2, paused, true);
        return;
    }

    switch (code) {
    case 0x2A:
    case 0x36:
        // 0xE0 0x2A and friends are the fake shifts around the grey keys.
        if (!extended) set_bits(m, shift_flags, code == 0x2A ? left_shift : right_shift, press);
        return;
    case 0x1D:
        if (extended)
            set_bits(m, keyboard_status, right_ctrl, press);
        else
            set_bits(m, shift_flags_2, left_ctrl, press);
        combine_modifiers(m);
        return;
    case 0x38:
        if (extended)
            set_bits(m, keyboard_status, right_alt, press);
        else
            set_bits(m, shift_flags_2, left_alt, press);
        combine_modifiers(m);
        return;
    case 0x3A: lock_key(m, caps_lock, press); return;
    case 0x45: lock_key(m, num_lock, press); return;
    case 0x46: lock_key(m, scroll_lock, press); return;
    default: break;
    }
    if (!press) return;

    // A paused machine waits for a key, which ends the pause and is used up.
    if (m.read8(shift_flags_2) & paused) {
        set_bits(m, shift_flags_2, paused, false);
        return;
    }
    uint8_t flags = m.read8(shift_flags);
    if (code == 0x52 &&
        (extended || bool(flags & num_lock) == bool(flags & (left_shift | right_shift))))
        m.write8(shift_flags, uint8_t(flags ^ insert_on));
    if (uint16_t w = translate(code, extended, flags)) put_into_buffer(m, w);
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
    m.write8(keyboard_status, enhanced);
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
