// The real-mode services a DOS program calls by software interrupt: their
// vectors, their function numbers and what they answer with. The machine's
// firmware answers them; the library calls them.
#pragma once
#include <cstdint>

namespace pc {

// The vectors of the services.
namespace service {
constexpr uint8_t video = 0x10;     // the video BIOS
constexpr uint8_t equipment = 0x11; // the BIOS equipment list
constexpr uint8_t dos = 0x21;       // DOS
constexpr uint8_t mouse = 0x33;     // the mouse driver
// Not a service: the BIOS calls it at every timer tick, for a program to hook.
constexpr uint8_t timer_tick = 0x1C;
} // namespace service

// Interrupt 0x10: the function in AH; the mode numbers it sets.
namespace video_function {
constexpr uint8_t set_mode = 0x00;     // AL: the mode; its bit 7 keeps video memory
constexpr uint8_t current_mode = 0x0F; // AL mode, AH columns, BH page
constexpr uint8_t mode_number_bits = 0x7F;
} // namespace video_function
namespace bios_mode {
constexpr uint8_t text_40x25 = 0x01;
constexpr uint8_t text_80x25 = 0x03;      // what DOS leaves
constexpr uint8_t monochrome_text = 0x07; // a text mode too, on the other adapter
constexpr uint8_t graphics_256 = 0x13;    // 320 x 200, 256 colours, chained
} // namespace bios_mode
// Interrupt 0x11: the equipment word, in AX.
namespace equipment {
constexpr uint16_t floppy_drives = 0x0001;      // at least one, how many in bits 6-7
constexpr uint16_t coprocessor = 0x0002;        // a maths coprocessor is installed
constexpr uint16_t initial_video = 0x0030;      // the display at start, two bits:
constexpr uint16_t video_80x25_colour = 0x0020; // 80 x 25 on a colour adapter
} // namespace equipment

// Interrupt 0x21: the function in AH.
namespace dos_function {
constexpr uint8_t get_time = 0x2C; // CH hours, CL minutes, DH seconds, DL hundredths
} // namespace dos_function

// Interrupt 0x33: the function in AX, and the bits of its events and buttons.
namespace mouse_function {
constexpr uint16_t reset = 0x0000;            // AX 0xFFFF and BX buttons when installed
constexpr uint16_t position = 0x0003;         // BX buttons, CX x, DX y
constexpr uint16_t set_position = 0x0004;     // CX x, DX y
constexpr uint16_t horizontal_range = 0x0007; // CX, DX: the two ends
constexpr uint16_t vertical_range = 0x0008;
constexpr uint16_t set_handler = 0x000C;      // CX mask, ES:DX the handler
constexpr uint16_t exchange_handler = 0x0014; // the same, and the old ones back
constexpr uint16_t set_sensitivity = 0x001A;  // BX, CX: per axis, 0-100; DX: double speed
constexpr uint16_t get_sensitivity = 0x001B;
constexpr uint16_t installed = 0xFFFF; // what the reset answers in AX
} // namespace mouse_function
namespace mouse_event {
// Condition bits of an event call, as in the event mask.
constexpr uint16_t moved = 0x01, left_pressed = 0x02, left_released = 0x04, right_pressed = 0x08,
                   right_released = 0x10, middle_pressed = 0x20, middle_released = 0x40;
// Button bits, as function 0x03 and the event calls report them.
constexpr uint8_t left_button = 0x01, right_button = 0x02, middle_button = 0x04;
} // namespace mouse_event
// The registers each service function reads and answers in, which a trace of
// the calls shows before and after the call.
namespace call_registers {
constexpr uint8_t ax = 0x01, bx = 0x02, cx = 0x04, dx = 0x08, es = 0x10;
// How a service takes its function: from AH (the high byte), from the whole
// of AX, or not at all (the equipment list has one answer).
enum class FunctionIn : uint8_t { high_byte, whole, none };
struct Function {
    uint8_t vector;
    FunctionIn by;
    uint16_t function;
    uint8_t in, out;
};
constexpr Function functions[] = {
    {service::video, FunctionIn::high_byte, video_function::set_mode, ax, 0},
    {service::video, FunctionIn::high_byte, video_function::current_mode, ax, ax | bx},
    {service::equipment, FunctionIn::none, 0, ax, ax},
    {service::dos, FunctionIn::high_byte, dos_function::get_time, ax, cx | dx},
    {service::mouse, FunctionIn::whole, mouse_function::reset, ax, ax | bx},
    {service::mouse, FunctionIn::whole, mouse_function::position, ax, bx | cx | dx},
    {service::mouse, FunctionIn::whole, mouse_function::set_position, ax | cx | dx, 0},
    {service::mouse, FunctionIn::whole, mouse_function::horizontal_range, ax | cx | dx, 0},
    {service::mouse, FunctionIn::whole, mouse_function::vertical_range, ax | cx | dx, 0},
    {service::mouse, FunctionIn::whole, mouse_function::set_handler, ax | cx | dx | es, 0},
    {service::mouse, FunctionIn::whole, mouse_function::exchange_handler, ax | cx | dx | es,
     cx | dx | es},
    {service::mouse, FunctionIn::whole, mouse_function::set_sensitivity, ax | bx | cx | dx, 0},
    {service::mouse, FunctionIn::whole, mouse_function::get_sensitivity, ax, bx | cx | dx},
};
} // namespace call_registers

// The driver's coordinates: eight units to a pixel of a 320-pixel-wide screen.
namespace mouse_units {
constexpr int32_t per_pixel = 8;
} // namespace mouse_units

} // namespace pc
