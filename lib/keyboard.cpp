#include <korvel/keyboard.h>

#include <functional>

#include "lib/bus.h"
#include "lib/shared_variable.h"
#include "platform/bios_data_area.h"
#include "platform/keyboard_controller.h"
#include "platform/pic.h"
#include "platform/scan_codes.h"
#include <korvel/error.h>
#include <korvel/keys.h>

namespace korvel {

// The interrupt routine may run while the host pages memory, so everything it
// touches (its variables and its own code) is locked as one extent. Code does
// not follow data in a C++ program: the compiler and linker put code and
// writable data into different segments. So the variables live in a section
// of their own and the routine in another, and the extent runs from the start
// of the lower section to the end of the higher one, found through the
// __start_ / __stop_ symbols the linker defines for sections named like
// identifiers. Whatever lies between the two sections is locked as well,
// which costs nothing; anything the routine reaches is sure to be inside.
// Within their section the variables keep the order in which they are
// defined here (GCC would otherwise reorder them; Clang keeps them anyway).
#if __has_attribute(no_reorder)
#define KEYBOARD_DATA __attribute__((section("korvel_keyboard_data"), no_reorder))
#else
#define KEYBOARD_DATA __attribute__((section("korvel_keyboard_data")))
#endif
#define KEYBOARD_CODE __attribute__((section("korvel_keyboard_code")))

KEYBOARD_DATA uint8_t key_down[256] = {};
KEYBOARD_DATA uint8_t last_key = 0;
KEYBOARD_DATA uint8_t key_prefix = 0;
KEYBOARD_DATA platform::FarPtr old_keyboard_vector = {};
KEYBOARD_DATA int32_t keyboard_chain = 0;

extern "C" {
extern const char __start_korvel_keyboard_data[], __stop_korvel_keyboard_data[];
extern const char __start_korvel_keyboard_code[], __stop_korvel_keyboard_code[];
}

namespace {

namespace controller = pc::keyboard_controller;
namespace scan = pc::scan;
namespace bios_data = pc::bios_data;
constexpr uint8_t keyboard_vector = pc::pic::keyboard_vector;
// key_down's upper half: the keys that come behind the extended prefix.
constexpr uint8_t extended_keys = 0x80;

// Whether vector 9 is ours. Only the main flow reads it, so it needs no lock.
// A second installation would save our own routine as the previous owner: a
// chained interrupt would then call itself without end, and the removal would
// leave the vector with us.
bool installed = false;

struct Extent {
    uint32_t linear, length;
};

Extent keyboard_extent() {
    std::less<const void*> below;
    const char* first = below(__start_korvel_keyboard_data, __start_korvel_keyboard_code)
                            ? __start_korvel_keyboard_data
                            : __start_korvel_keyboard_code;
    const char* last = below(__stop_korvel_keyboard_data, __stop_korvel_keyboard_code)
                           ? __stop_korvel_keyboard_code
                           : __stop_korvel_keyboard_data;
    auto length = reinterpret_cast<uintptr_t>(last) - reinterpret_cast<uintptr_t>(first);
    return {platform::program_base_address() + platform::program_offset(first), uint32_t(length)};
}

} // namespace

// The host enters the routine with the program's interrupt-safe data selector
// already in place, and saves and restores what the routine changes, so it
// starts straight with the port.
KEYBOARD_CODE void keyboard_interrupt() {
    uint8_t byte = bus::in8(controller::data_port);
    if (byte == scan::extended_prefix) {
        shared_store(key_prefix, extended_keys);
    } else {
        uint8_t index = uint8_t((byte & scan::code_bits) + shared_load(key_prefix));
        shared_store(last_key, index);
        uint8_t state = (byte & scan::break_bit) ? 0 : 1;
        shared_store(key_down[index], state);
        shared_store(key_down[key::latest_was_press], state);
        shared_store(key_prefix, 0);
    }
    if (shared_load(keyboard_chain) == 0) {
        // Acknowledge the keyboard by pulsing bit 7 of port B, leaving it clear.
        uint8_t b = bus::in8(controller::port_b);
        bus::out8(controller::port_b, uint8_t(b | controller::port_b_acknowledge));
        bus::out8(controller::port_b, uint8_t(b & ~controller::port_b_acknowledge));
        bus::out8(pc::pic::command_port, pc::pic::end_of_interrupt);
        return;
    }
    // The previous owner handles the same interrupt in full: port 0x60 still
    // holds the byte, and it acknowledges and ends the interrupt itself.
    bus::jump_to(old_keyboard_vector);
}

int32_t keyboard_install() {
    if (installed) {
        shared_store(keyboard_chain, 0);
        return 0;
    }
    Extent extent = keyboard_extent();
    if (!platform::lock_linear_region(extent.linear, extent.length)) return -1;
    old_keyboard_vector = platform::get_protected_vector(keyboard_vector);
    shared_store(keyboard_chain, 0);
    platform::FarPtr routine{platform::code_offset(keyboard_interrupt), platform::code_selector()};
    if (!platform::set_protected_vector(keyboard_vector, routine)) return -1;
    installed = true;
    return 0;
}

void keyboard_remove() {
    if (!installed) return;
    installed = false;
    Extent extent = keyboard_extent();
    platform::unlock_linear_region(extent.linear, extent.length);
    platform::set_protected_vector(keyboard_vector, old_keyboard_vector);
}

void keyboard_set_chaining(int32_t on) {
    if (!on) {
        shared_store(keyboard_chain, 0);
        return;
    }
    shared_store(keyboard_chain, 1);
    uint16_t first_megabyte = platform::conventional_selector();
    // The shift states go, the lock states stay.
    uint8_t flags = bus::peek8(first_megabyte, bios_data::shift_flags);
    bus::poke8(first_megabyte, bios_data::shift_flags,
               uint8_t(flags & bios_data::shift_bits::toggles));
}

void keyboard_init() {
    if ((keyboard_install() & 0xFF) == 0xFF) fatal_error("Could not initialize keyboard.");
    keyboard_exit_hook = keyboard_remove;
}

void keyboard_init_chained() {
    if ((keyboard_install() & 0xFF) == 0xFF) fatal_error("Could not initialize keyboard.");
    keyboard_set_chaining(1);
    keyboard_exit_hook = keyboard_remove;
}

} // namespace korvel
