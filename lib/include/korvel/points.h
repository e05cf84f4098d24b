/// \file
/// Batch rotation and perspective projection of 3D points, in integer and
/// 16.16 fixed-point forms.
///
/// Angles are indexes into the sine and cosine tables of init_trig, so every
/// rotation needs them: called before init_trig (or after the exit sequence
/// freed them) a rotation stops with "Trig tables not initialized.". An angle
/// outside the range a routine states reads outside the tables, which is
/// outside the contract. Arithmetic wraps around in 32 bits, as the registers
/// would, for points far outside the working range.
///
/// The eye sits at (0, 0, -focal_length) looking towards +z; the projection
/// plane is z = 0, one unit per pixel, centred on (center_x, center_y), which
/// a mode sets. A point in the eye's own plane projects to the centre. Every
/// operation walks its arrays from the last point to the first.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

/// A point, or a vector, in integer or 16.16 coordinates.
struct Point3 {
    int32_t x; ///< Right.
    int32_t y; ///< Down, as the screen's rows.
    int32_t z; ///< Away from the viewer.
};

/// Distance from the eye to the projection plane; 256 until a program changes it.
extern int32_t focal_length;

/// Integer points rotated in place about the viewer: about x by a1, then y by
/// a2, then z by a3.
///
/// Angles -(trig_steps - 1) .. trig_steps - 1; a negative angle turns the other
/// way, by the mirrored table entry. Results are rounded to integers.
void rotate_points(uint32_t count, Point3* points, int32_t a1, int32_t a2, int32_t a3);

/// The same rotation on 16.16 points, without rounding.
void rotate_points_fixed(uint32_t count, Point3* points, int32_t a1, int32_t a2, int32_t a3);

/// Integer points rotated about the origin into `dest` (which may be
/// `source`), then projected into screen_x and screen_y.
///
/// Angles 0 .. trig_steps - 1. `dest` gets the rotated points rounded to
/// integers; screen_x and screen_y hold `count` entries each.
void rotate_project_points(uint32_t count, const Point3* source, Point3* dest, int32_t* screen_x,
                           int32_t* screen_y, int32_t a1, int32_t a2, int32_t a3);

/// 16.16 points rotated about the origin and projected before rounding, for
/// sub-pixel accuracy; `dest` receives the rotated points rounded to integers.
///
/// Angles 0 .. trig_steps - 1; otherwise as rotate_project_points.
void rotate_project_points_fixed(uint32_t count, const Point3* source, Point3* dest,
                                 int32_t* screen_x, int32_t* screen_y, int32_t a1, int32_t a2,
                                 int32_t a3);

/// Integer points moved in place by (dx, dy, dz), then projected into screen_x
/// and screen_y.
///
/// The one transform without angles: it needs no trig tables.
void project_points(uint32_t count, Point3* points, int32_t* screen_x, int32_t* screen_y,
                    int32_t dx, int32_t dy, int32_t dz);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
