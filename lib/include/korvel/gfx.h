// The graphics table and the screen state. All drawing goes through the 22
// slots of `gfx`; a display driver fills eleven of them when it sets a mode
// and init_generic_graphics the other eleven. Until then every slot stops
// the program with a fatal error.
#pragma once
#include <cstdint>

struct Bitmap;

struct GfxTable {
    void (*fill_box)(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);       // 0
    void (*copy_bitmap)(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y);        // 1
    void (*blit_bitmap)(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y);        // 2
    void (*put_bitmap)(const Bitmap* bitmap, int32_t x, int32_t y);                       // 3
    void (*clear_page)(uint32_t colour);                                                  // 4
    Bitmap* (*create_bitmap)(int32_t width, int32_t height);                              // 5
    void (*free_bitmap)(Bitmap* bitmap);                                                  // 6
    uint8_t (*get_pixel)(int32_t x, int32_t y);                                           // 7
    void (*hline)(int32_t x1, int32_t x2, int32_t y, uint32_t colour);                   // 8
    void (*line)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);       // 9
    Bitmap* (*load_pcx)(const char* name);                                                // 10
    void (*read_pcx_palette)(const char* name, uint8_t* palette);                         // 11
    void (*put_pixel)(int32_t x, int32_t y, uint32_t colour);                             // 12
    int32_t (*pcx_info)(const char* name, uint8_t* planes);                               // 13
    void (*rectangle)(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);       // 14
    void (*grab_bitmap)(Bitmap* bitmap, int32_t x, int32_t y);                            // 15
    void (*set_draw_page)(int32_t page);                                                  // 16
    void (*set_palette)(const uint8_t* palette);                                          // 17
    void (*show_page)(int32_t page);                                                      // 18
    void (*put_bitmap_masked)(const Bitmap* bitmap, int32_t x, int32_t y);                // 19
    void (*vline)(int32_t x, int32_t y1, int32_t y2, uint32_t colour);                   // 20
    void (*wait_retrace)();                                                               // 21
};

extern GfxTable gfx;

// Screen state, derived from the current mode; all zero until one is set.
constexpr int32_t max_rows = 600;
extern int32_t screen_width;
extern int32_t screen_height;
extern int32_t row_bytes;
extern int32_t center_x;
extern int32_t center_y;
extern int32_t page_dwords;
extern int32_t row_offset[max_rows];
extern int32_t page_offset[4];
extern uint8_t current_palette[768];
extern uint8_t draw_page;
extern uint32_t draw_base;

// A driver calls this after it has set the hardware mode and stored
// screen_width, screen_height and row_bytes.
void init_generic_graphics();

// BIOS text modes 3 (80 x 25) and 1 (40 x 25).
void set_text_mode();
void set_text_mode_40();

// What every slot leads to before a mode is set.
[[noreturn]] void gfx_unavailable();

// Mode-independent drawing, through the table's pixel and line slots.
void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void rectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
