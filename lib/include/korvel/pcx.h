// PCX pictures and palettes, the DAC palette and the retrace wait.
#pragma once
#include <cstdint>

struct Bitmap;

// 1 when the file is a PCX picture (manufacturer 0x0A, encoding 1), with its
// plane count stored in *planes; 0 otherwise.
int32_t pcx_info(const char* name, uint8_t* planes);
// A new bitmap of the picture, or null when it is not a one-plane PCX picture.
Bitmap* load_pcx(const char* name);
// The file's 256-colour palette, scaled to the DAC's 0..63.
void read_pcx_palette(const char* name, uint8_t* palette);
// Loads 768 bytes (0..63) into the DAC at the start of a retrace, and into
// current_palette.
void set_palette(const uint8_t* palette);
// Returns at the start of the next vertical retrace.
void wait_retrace();
