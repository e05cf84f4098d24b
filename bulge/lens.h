// The lens: for every pixel of a 140 x 140 square, which wallpaper pixel
// shows through it.
#pragma once
#include <cstdint>

constexpr int32_t LENS_SIZE = 140;

// Entry x * 140 + y (column major) for lens pixel (x, y): -1 outside the disc
// of radius 70, else src_x + screen_width * src_y with both in 0..139.
extern int32_t lens_table[LENS_SIZE * LENS_SIZE];

// In floating point with the standard library's sine.
void build_lens_table_float();
// In 16.16 fixed point from a 720-step sin_table.
void build_lens_table_fixed();
