// The VGA's ports, register indexes and bit fields by name: what the adapter,
// the video BIOS, the library's Mode-X code and the tests all write.
//
// Each port and each register file is one list (the *_LIST macros), from
// which both the names the code uses and the text an inspector or a trace
// shows are made (pc/devices/vga/register_names.cpp): a register cannot be
// added, renamed or moved in one and not the other. Indexes are unscoped
// enumerations inside a namespace per register file, so that they read as
// seq::map_mask and still index the register arrays directly. A bit field
// sits next to the register it belongs to.
#pragma once
#include <cstdint>

// X(name, port)
#define KORVEL_VGA_PORT_LIST(X)                                                                    \
    X(attribute, 0x3C0)        /* write: index, then data, by a flip-flop */                       \
    X(attribute_read, 0x3C1)   /* read: data at the current index */                               \
    X(misc_output, 0x3C2)      /* write; read back at misc_output_read */                          \
    X(seq_index, 0x3C4)        /* sequencer index; a 16-bit write sets both */                     \
    X(seq_data, 0x3C5)         /* sequencer data */                                                \
    X(dac_pel_mask, 0x3C6)     /* ANDed with every pixel on its way to the DAC */                  \
    X(dac_read_index, 0x3C7)   /* write: entry to read; read: the DAC state */                     \
    X(dac_write_index, 0x3C8)  /* entry the next three data writes load */                         \
    X(dac_data, 0x3C9)         /* red, green, blue of an entry in turn */                          \
    X(misc_output_read, 0x3CC) /* read of the miscellaneous output */                              \
    X(gc_index, 0x3CE)         /* graphics controller index */                                     \
    X(gc_data, 0x3CF)          /* graphics controller data */                                      \
    X(crtc_index, 0x3D4)       /* CRT controller index (colour address) */                         \
    X(crtc_data, 0x3D5)        /* CRT controller data */                                           \
    X(input_status_1, 0x3DA)   /* read: retrace state; resets the attribute flip-flop */

// X(name, index), in index order from 0 without a gap.
#define KORVEL_VGA_SEQUENCER_LIST(X)                                                               \
    X(reset, 0x00)         /* both bits set: running; a clock change needs it held */              \
    X(clocking_mode, 0x01) /* dots per character, dot clock halving, screen off */                 \
    X(map_mask, 0x02)      /* the planes a host write reaches, one bit each */                     \
    X(character_map, 0x03) /* text fonts */                                                        \
    X(memory_mode, 0x04)   /* how host addresses reach the planes */

#define KORVEL_VGA_GRAPHICS_LIST(X)                                                                \
    X(set_reset, 0x00)                                                                             \
    X(enable_set_reset, 0x01)                                                                      \
    X(colour_compare, 0x02)                                                                        \
    X(data_rotate, 0x03)                                                                           \
    X(read_map_select, 0x04) /* the plane a host read returns when unchained */                    \
    X(graphics_mode, 0x05)   /* write and read modes, shift modes */                               \
    X(misc, 0x06)            /* graphics or text, memory map */                                    \
    X(colour_dont_care, 0x07)                                                                      \
    X(bit_mask, 0x08)

#define KORVEL_VGA_CRTC_LIST(X)                                                                    \
    X(horizontal_total, 0x00)       /* character clocks per line, less 5 */                        \
    X(horizontal_display_end, 0x01) /* last character clock of the picture */                      \
    X(start_horizontal_blanking, 0x02)                                                             \
    X(end_horizontal_blanking, 0x03)                                                               \
    X(start_horizontal_retrace, 0x04)                                                              \
    X(end_horizontal_retrace, 0x05)                                                                \
    X(vertical_total, 0x06) /* lines per frame, less 2 (bits 8 and 9 in overflow) */               \
    X(overflow, 0x07)       /* the ninth and tenth bits of the vertical fields */                  \
    X(preset_row_scan, 0x08)                                                                       \
    X(maximum_scan_line, 0x09) /* scan lines per character row, less 1; double scan */             \
    X(cursor_start, 0x0A)                                                                          \
    X(cursor_end, 0x0B)                                                                            \
    X(start_address_high, 0x0C) /* the memory address of the picture's first byte */               \
    X(start_address_low, 0x0D)                                                                     \
    X(cursor_location_high, 0x0E)                                                                  \
    X(cursor_location_low, 0x0F)                                                                   \
    X(vertical_retrace_start, 0x10) /* first line of the retrace (bits 8 and 9 in overflow) */     \
    X(vertical_retrace_end, 0x11)   /* low four bits of the line after it; write protection */     \
    X(vertical_display_end, 0x12)   /* last line of the picture (bits 8 and 9 in overflow) */      \
    X(offset, 0x13)                 /* from one row to the next, in units of two addresses */      \
    X(underline_location, 0x14)     /* also doubleword addressing */                               \
    X(start_vertical_blanking, 0x15)                                                               \
    X(end_vertical_blanking, 0x16)                                                                 \
    X(mode_control, 0x17) /* byte or word addressing, sync enable */                               \
    X(line_compare, 0x18)

#define KORVEL_VGA_ATTRIBUTE_LIST(X)                                                               \
    X(palette_0, 0x00) /* the 16 palette registers: the DAC index's low bits */                    \
    X(palette_1, 0x01)                                                                             \
    X(palette_2, 0x02)                                                                             \
    X(palette_3, 0x03)                                                                             \
    X(palette_4, 0x04)                                                                             \
    X(palette_5, 0x05)                                                                             \
    X(palette_6, 0x06)                                                                             \
    X(palette_7, 0x07)                                                                             \
    X(palette_8, 0x08)                                                                             \
    X(palette_9, 0x09)                                                                             \
    X(palette_10, 0x0A)                                                                            \
    X(palette_11, 0x0B)                                                                            \
    X(palette_12, 0x0C)                                                                            \
    X(palette_13, 0x0D)                                                                            \
    X(palette_14, 0x0E)                                                                            \
    X(palette_15, 0x0F)                                                                            \
    X(mode_control, 0x10)                                                                          \
    X(overscan_colour, 0x11)                                                                       \
    X(colour_plane_enable, 0x12)                                                                   \
    X(horizontal_pel_panning, 0x13)                                                                \
    X(colour_select, 0x14) /* high bits of the DAC index in the 16-colour modes */

#define KORVEL_VGA_INDEX(name, index) name = index,
#define KORVEL_VGA_ONE(name, index) +1

namespace pc::vga {

// I/O ports. The adapter answers 0x3C0..0x3DF.
namespace port {
constexpr uint16_t first = 0x3C0, count = 0x20;
#define KORVEL_VGA_PORT(name, number) constexpr uint16_t name = number;
KORVEL_VGA_PORT_LIST(KORVEL_VGA_PORT)
#undef KORVEL_VGA_PORT
} // namespace port

// Where the host sees video memory in the first megabyte.
namespace window {
constexpr uint32_t graphics = 0xA0000; // 64 KiB: the planes, through the Map Mask (or chain-4)
constexpr uint32_t graphics_size = 0x10000;
constexpr uint32_t colour_text = 0xB8000; // character, attribute, character, ...
} // namespace window

// A text cell in colour text memory: the character, then its attribute.
namespace text {
constexpr uint32_t cells = 0x4000;                 // the 32 KiB of colour text memory
constexpr uint8_t normal_attribute = 0x07;         // light grey on black
constexpr uint8_t foreground_bits = 0x0F;          // the attribute's low four bits
constexpr unsigned background_shift = 4;           // and the background above them,
constexpr uint8_t background_bits_blinking = 0x07; // three bits of it while blinking is on,
constexpr uint8_t blink = 0x80;                    // when bit 7 makes the character blink
} // namespace text

// Miscellaneous output register.
namespace misc {
constexpr uint8_t colour_io = 0x01;    // CRTC and status at 0x3Dx rather than 0x3Bx
constexpr uint8_t ram_enable = 0x02;   // the host may reach video memory
constexpr uint8_t clock_select = 0x0C; // two bits choosing the dot clock
constexpr unsigned clock_select_shift = 2;
constexpr uint8_t clock_25mhz = 0x00;   // 25.175 MHz: 320 and 640 dots across
constexpr uint8_t clock_28mhz = 0x01;   // 28.322 MHz: 360 and 720 dots across
constexpr uint8_t odd_even_page = 0x20; // the high bank in odd/even modes
constexpr uint8_t hsync_negative = 0x40;
constexpr uint8_t vsync_negative = 0x80; // with hsync: the polarities tell the monitor its lines
} // namespace misc

// Input status 1.
namespace input_status {
constexpr uint8_t display_disabled =
    0x01; // display enable off: every line's blanking, the vertical one
constexpr uint8_t vertical_retrace = 0x08; // the beam is in the vertical retrace
} // namespace input_status

// DAC state, read at port::dac_read_index.
namespace dac_state {
constexpr uint8_t reading = 0x03; // the last index written was a read index
constexpr uint8_t writing = 0x00;
} // namespace dac_state

// Sequencer.
namespace seq {
enum Index : uint8_t {
    KORVEL_VGA_SEQUENCER_LIST(KORVEL_VGA_INDEX) count = 0 KORVEL_VGA_SEQUENCER_LIST(KORVEL_VGA_ONE)
};
// reset
constexpr uint8_t asynchronous_run = 0x01; // clear: asynchronous reset
constexpr uint8_t synchronous_run = 0x02;  // clear: synchronous reset, memory kept
constexpr uint8_t running = asynchronous_run | synchronous_run;
// clocking_mode
constexpr uint8_t eight_dot_characters = 0x01; // clear: nine dots
constexpr uint8_t dot_clock_halved = 0x08;     // the forty-column modes
constexpr uint8_t screen_off = 0x20;
constexpr uint8_t shift_load_2 = 0x04, shift_load_4 = 0x10;
// character_map
constexpr uint8_t character_map_a = 0x2C, character_map_b = 0x13;
// map_mask
constexpr uint8_t all_planes = 0x0F;
// memory_mode
constexpr uint8_t extended_memory = 0x02; // more than 64 KiB present
constexpr uint8_t odd_even_off = 0x04;    // set: planes addressed sequentially
constexpr uint8_t chain4 = 0x08;          // off: planar ("unchained")
} // namespace seq

// Graphics controller.
namespace gc {
enum Index : uint8_t {
    KORVEL_VGA_GRAPHICS_LIST(KORVEL_VGA_INDEX) count = 0 KORVEL_VGA_GRAPHICS_LIST(KORVEL_VGA_ONE)
};
// data_rotate
constexpr uint8_t rotate_count = 0x07, logical_operation = 0x18;
// read_map_select
constexpr uint8_t plane_bits = 0x03;
// graphics_mode
constexpr uint8_t write_mode = 0x03, read_mode = 0x08, shift_interleave = 0x20;
constexpr uint8_t host_odd_even = 0x10;
constexpr uint8_t shift_256 = 0x40; // one byte per pixel: 256 colours
// misc
constexpr uint8_t graphics = 0x01;
constexpr uint8_t chain_odd_even = 0x02;
constexpr uint8_t memory_map = 0x0C;       // 0x04: A0000-AFFFF, 0x0C: B8000-BFFFF
constexpr uint8_t memory_map_a0000 = 0x04; // the 64 KiB graphics window
} // namespace gc

// CRT controller.
namespace crtc {
enum Index : uint8_t {
    KORVEL_VGA_CRTC_LIST(KORVEL_VGA_INDEX) count = 0 KORVEL_VGA_CRTC_LIST(KORVEL_VGA_ONE)
};
// end_horizontal_blanking
constexpr uint8_t blanking_end_bits_0_4 = 0x1F, display_skew = 0x60, vertical_retrace_access = 0x80;
// end_horizontal_retrace
constexpr uint8_t horizontal_retrace_end_bits = 0x1F, horizontal_retrace_skew = 0x60,
                  blanking_end_bit5 = 0x80;
// overflow: which high bit of which vertical field each bit carries
constexpr uint8_t vertical_total_bit8 = 0x01;
constexpr uint8_t vertical_display_end_bit8 = 0x02;
constexpr uint8_t vertical_retrace_start_bit8 = 0x04;
constexpr uint8_t start_vertical_blanking_bit8 = 0x08;
constexpr uint8_t line_compare_bit8 = 0x10; // writable under the protection too
constexpr uint8_t vertical_total_bit9 = 0x20;
constexpr uint8_t vertical_display_end_bit9 = 0x40;
constexpr uint8_t vertical_retrace_start_bit9 = 0x80;
// preset_row_scan
constexpr uint8_t preset_row_scan_bits = 0x1F, byte_panning = 0x60;
// maximum_scan_line
constexpr uint8_t scan_lines_less_one = 0x1F;
constexpr uint8_t start_vertical_blanking_bit9 = 0x20;
constexpr uint8_t line_compare_bit9 = 0x40;
constexpr uint8_t double_scan = 0x80; // every scan line shown twice
// cursor_start, cursor_end
constexpr uint8_t cursor_line = 0x1F, cursor_off = 0x20, cursor_skew = 0x60;
// vertical_retrace_end
constexpr uint8_t retrace_end_bits = 0x0F;
constexpr uint8_t clear_vertical_interrupt = 0x10, disable_vertical_interrupt = 0x20,
                  refresh_bandwidth = 0x40;
constexpr uint8_t protect_0_7 = 0x80; // registers 0-7 read-only, but for line_compare_bit8
constexpr uint8_t last_protected = overflow;
// underline_location
constexpr uint8_t underline_line = 0x1F, count_by_4 = 0x20;
constexpr uint8_t doubleword_mode = 0x40; // before the byte/word choice
// end_vertical_blanking
constexpr uint8_t end_vertical_blanking_bits = 0x7F;
// mode_control
constexpr uint8_t row_scan_as_address_13 = 0x01, row_scan_as_address_14 = 0x02,
                  line_clock_halved = 0x04, count_by_2 = 0x08, address_wrap = 0x20;
constexpr uint8_t byte_mode = 0x40; // clear: word mode
constexpr uint8_t sync_enable = 0x80;
} // namespace crtc

// Attribute controller.
namespace attr {
enum Index : uint8_t {
    KORVEL_VGA_ATTRIBUTE_LIST(KORVEL_VGA_INDEX) palette_first = palette_0,
    palette_last = palette_15,
    count = 0 KORVEL_VGA_ATTRIBUTE_LIST(KORVEL_VGA_ONE)
};
// the index written at port::attribute
constexpr uint8_t index_bits = 0x1F;
constexpr uint8_t index_written_bits = 0x3F;     // with the palette address source bit
constexpr uint8_t palette_address_source = 0x20; // set in an index write: the picture shown
// mode_control
constexpr uint8_t graphics_mode = 0x01;
constexpr uint8_t monochrome = 0x02, line_graphics = 0x04;
constexpr uint8_t blinking = 0x08; // clear: attribute bit 7 brightens the background
constexpr uint8_t panning_stops_at_compare = 0x20;
constexpr uint8_t pixel_width_8 = 0x40;    // two dots per pixel: 256 colours
constexpr uint8_t palette_bits_5_4 = 0x80; // colour_select gives bits 4-5 as well
// palette registers: the DAC index's low bits
constexpr uint8_t palette_bits = 0x3F;
constexpr uint8_t palette_bits_3_0 = 0x0F; // what is left under palette_bits_5_4
// colour_plane_enable
constexpr uint8_t planes_enabled = 0x0F, video_status_select = 0x30;
// horizontal_pel_panning
constexpr uint8_t pel_panning = 0x0F;
// colour_select, moved up four bits into the DAC index
constexpr uint8_t colour_select_5_4 = 0x03;
constexpr uint8_t colour_select_7_6 = 0x0C;
constexpr uint8_t colour_select_7_4 = 0x0F; // under palette_bits_5_4
constexpr unsigned colour_select_shift = 4;
} // namespace attr

// The DAC's entries and components.
namespace dac {
constexpr unsigned entries = 256;
constexpr uint8_t component_bits = 0x3F; // six bits each
} // namespace dac

} // namespace pc::vga
