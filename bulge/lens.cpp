// korvel's names only in their namespace.
#define KORVEL_NO_GLOBAL_NAMES
#include "lens.h"

#include <cmath>

#include <korvel/korvel.h>

int32_t lens_table[LENS_SIZE * LENS_SIZE];

namespace {

constexpr int32_t radius = 70;
// pi / 140: the angle of one lens pixel across the half turn of the lens.
constexpr double angle_step = 0.02243994752564138;
// The same step in 720-step table entries, 16.16: 65536 * 720 / 280, truncated.
constexpr int32_t table_step = 168521;
constexpr int32_t eighty = 0x500000; // 80.0 in 16.16

bool outside(int32_t i, int32_t j) {
    return j * j + i * i > radius * radius;
}

int32_t& entry(int32_t i, int32_t j) {
    return lens_table[(j + radius) * LENS_SIZE + (i + radius)];
}

// The fixed build's entry for the pixel at offset (j, i) from the centre with
// the denominator d. The sines of a sound table are never negative, so d is at
// least 80 and the source lies between the pixel and the centre. Only a damaged
// "trig.dat" gives less: a d of zero or below would divide by zero or turn the
// picture over, and a small one pushes the source out of the square, where the
// lens would read outside the wallpaper. Such a pixel shows what lies beneath it.
int32_t displaced(int32_t i, int32_t j, int32_t d) {
    int32_t qx = j, qy = i;
    if (d > 0) {
        qx = j * eighty / d;
        qy = i * eighty / d;
        if (qx < -radius || qx >= radius || qy < -radius || qy >= radius) qx = j, qy = i;
    }
    return (qy + radius) * korvel::screen_width + qx + radius;
}

} // namespace

void build_lens_table_float() {
    double row_angle = 0;
    for (int32_t i = -radius; i < radius; ++i) {
        double r = 70 * std::sin(row_angle);
        double column_angle = 0;
        for (int32_t j = -radius; j < radius; ++j) {
            if (outside(i, j)) {
                entry(i, j) = -1;
            } else {
                double e = r * std::sin(column_angle) + 80;
                int32_t src_x = int32_t(80 * j / e + 70);
                int32_t src_y = int32_t(80 * i / e + 70);
                entry(i, j) = src_x + korvel::screen_width * src_y;
            }
            column_angle += angle_step;
        }
        row_angle += angle_step;
    }
}

void build_lens_table_fixed() {
    int32_t row_angle = 0;
    for (int32_t i = -radius; i < radius; ++i) {
        int32_t r = 70 * korvel::sin_table[(row_angle + 0x8000) >> 16];
        int32_t column_angle = 0;
        for (int32_t j = -radius; j < radius; ++j) {
            if (outside(i, j)) {
                entry(i, j) = -1;
            } else {
                int32_t d =
                    korvel::fixed_mul(r, korvel::sin_table[(column_angle + 0x8000) >> 16]) + eighty;
                entry(i, j) = displaced(i, j, d);
            }
            column_angle += table_step;
        }
        row_angle += table_step;
    }
}
