#include <korvel/mouse.h>

#include "lib/shared_variable.h"
#include "platform/bios_services.h"
#include <korvel/error.h>

namespace korvel {

// The code the event path reaches is locked from each routine's entry to the
// end of the section that holds all of them. The compiler does not promise
// to lay routines out in the order they are written, so an end marker placed
// after the last routine could land anywhere; the section's end, which the
// linker defines, always lies after every routine in it.
#define MOUSE_CODE __attribute__((section("korvel_mouse_code")))

// Every state field starts at 0; the slots hold the setting routines.
// clang-format off
MouseState mouse = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    mouse_x_range, mouse_y_range, mouse_set_position, mouse_set_speed};
// clang-format on
OldMouseHandler old_mouse_handler = {0, 0, 0};
platform::RealPtr mouse_callback = {};
platform::RealModeRegs mouse_callback_regs = {};

extern "C" const char __stop_korvel_mouse_code[];

namespace {

namespace function = pc::mouse_function;
namespace event = pc::mouse_event;

// Movement, left and right press and release.
constexpr uint16_t all_events = event::moved | event::left_pressed | event::left_released |
                                event::right_pressed | event::right_released;
constexpr int32_t double_speed_threshold = 80;

MOUSE_CODE void require_initialized() {
    if (!mouse.initialized) fatal_error("Mouse function call failed. Mouse was not initialized.");
}

// The low 16 bits of a pixel coordinate in driver units.
MOUSE_CODE uint16_t to_driver(int32_t pixels) {
    return uint16_t(uint32_t(pixels) * uint32_t(pc::mouse_units::per_pixel));
}

MOUSE_CODE platform::RealModeRegs call_driver(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx,
                                              uint16_t es = 0) {
    platform::RealModeRegs r{};
    r.eax = ax;
    r.ebx = bx;
    r.ecx = cx;
    r.edx = dx;
    r.es = es;
    platform::real_mode_interrupt(pc::service::mouse, r);
    return r;
}

struct DataRegion {
    const void* start;
    size_t length;
};

// Everything the event path touches: the record with its slots, the
// callback's handle and registers, the saved handler and the exit hook...
constexpr size_t data_region_count = 5;
DataRegion event_data(size_t i) {
    const DataRegion regions[data_region_count] = {
        {&mouse, sizeof mouse},
        {&mouse_callback, sizeof mouse_callback},
        {&mouse_callback_regs, sizeof mouse_callback_regs},
        {&old_mouse_handler, sizeof old_mouse_handler},
        {&mouse_exit_hook, sizeof mouse_exit_hook},
    };
    return regions[i];
}

// ...and the routines it may reach, the event handler first.
constexpr size_t code_region_count = 6;
const void* event_code(size_t i) {
    const void* routines[code_region_count] = {
        platform::code_address(mouse_event_handler), platform::code_address(mouse_x_range),
        platform::code_address(mouse_y_range),       platform::code_address(mouse_set_position),
        platform::code_address(mouse_set_speed),     platform::code_address(mouse_remove),
    };
    return routines[i];
}

void unlock_event_path(size_t data_locked, size_t code_locked) {
    for (size_t i = 0; i < data_locked; ++i)
        platform::unlock_region(event_data(i).start, event_data(i).length);
    for (size_t i = 0; i < code_locked; ++i)
        platform::unlock_code(event_code(i), __stop_korvel_mouse_code);
}

// Locks the event path. When the host refuses a lock, what was locked is
// unlocked again and the result is false: the event routine must not run on
// memory the host may page out.
bool lock_event_path() {
    size_t data = 0, code = 0;
    while (data < data_region_count &&
           platform::lock_region(event_data(data).start, event_data(data).length))
        ++data;
    if (data == data_region_count)
        while (code < code_region_count &&
               platform::lock_code(event_code(code), __stop_korvel_mouse_code))
            ++code;
    if (code == code_region_count) return true;
    unlock_event_path(data, code);
    return false;
}

} // namespace

int32_t mouse_init() {
    if (mouse.initialized) return 1;
    if (call_driver(function::reset, 0, 0, 0).ax() == 0) return 0;

    // A failure here is reported like a missing driver, which both programs
    // run without: nothing is registered, and the driver is never handed the
    // address of a callback that does not exist.
    if (!lock_event_path()) return 0;
    if (!platform::allocate_real_mode_callback(mouse_event_handler, &mouse_callback_regs,
                                               mouse_callback)) {
        unlock_event_path(data_region_count, code_region_count);
        return 0;
    }

    platform::RealModeRegs r = call_driver(function::exchange_handler, 0, all_events,
                                           mouse_callback.offset, mouse_callback.segment);
    old_mouse_handler.segment = r.es;
    old_mouse_handler.offset = r.dx();
    old_mouse_handler.mask = r.cx();
    mouse_exit_hook = mouse_remove;
    mouse.initialized = 1;
    mouse.set_position(0, 0);
    return 1;
}

MOUSE_CODE void mouse_event_handler(platform::RealModeRegs* regs) {
    shared_store(mouse.left_button, uint8_t(regs->bx() & event::left_button));
    shared_store(mouse.right_button, uint8_t(regs->bx() & event::right_button));
    shared_store(mouse.x, int32_t(regs->cx() / pc::mouse_units::per_pixel));
    shared_store(mouse.y, int32_t(regs->dx() / pc::mouse_units::per_pixel));
    shared_store(mouse.event, uint8_t(regs->ax()));
}

MOUSE_CODE void mouse_x_range(int32_t min, int32_t max) {
    require_initialized();
    call_driver(function::horizontal_range, 0, to_driver(min), to_driver(max));
}

MOUSE_CODE void mouse_y_range(int32_t min, int32_t max) {
    require_initialized();
    call_driver(function::vertical_range, 0, to_driver(min), to_driver(max));
}

MOUSE_CODE void mouse_set_position(int32_t x, int32_t y) {
    require_initialized();
    call_driver(function::set_position, 0, to_driver(x), to_driver(y));
    // An event may store x or y at any moment; whichever store comes later wins.
    mouse.old_x = shared_load(mouse.x);
    mouse.set_x = x;
    shared_store(mouse.x, x);
    mouse.old_y = shared_load(mouse.y);
    mouse.set_y = y;
    shared_store(mouse.y, y);
}

MOUSE_CODE void mouse_set_speed(int32_t horizontal, int32_t vertical) {
    require_initialized();
    if (horizontal < 1 || horizontal > 100 || vertical < 1 || vertical > 100) return;
    call_driver(function::set_sensitivity, uint16_t(horizontal), uint16_t(vertical),
                double_speed_threshold);
}

MOUSE_CODE void mouse_remove() {
    if (!mouse.initialized) return;
    call_driver(function::set_handler, 0, old_mouse_handler.mask, old_mouse_handler.offset,
                old_mouse_handler.segment);
    platform::free_real_mode_callback(mouse_callback);
    mouse.initialized = 0;
}

} // namespace korvel
