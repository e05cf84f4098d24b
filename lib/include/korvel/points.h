// Batch rotation and perspective projection of 3D points, in integer and
// 16.16 fixed-point forms. Angles are indexes into the sine and cosine tables.
//
// The eye sits at (0, 0, -focal_length) looking towards +z; the projection
// plane is z = 0, one unit per pixel, centred on (center_x, center_y). Every
// operation walks its arrays from the last point to the first.
#pragma once
#include <cstdint>

struct Point3 {
    int32_t x, y, z;
};

// Distance from the eye to the projection plane.
extern int32_t focal_length;

// Integer points rotated in place about the viewer: about x by a1, then y by
// a2, then z by a3. Negative angles turn the other way.
void rotate_points(uint32_t count, Point3* points, int32_t a1, int32_t a2, int32_t a3);

// The same rotation on 16.16 points, without rounding.
void rotate_points_fixed(uint32_t count, Point3* points, int32_t a1, int32_t a2, int32_t a3);

// Integer points rotated about the origin into `dest` (which may be `source`),
// then projected into screen_x and screen_y. Angles 0 .. trig_steps - 1.
void rotate_project_points(uint32_t count, const Point3* source, Point3* dest, int32_t* screen_x,
                           int32_t* screen_y, int32_t a1, int32_t a2, int32_t a3);

// 16.16 points rotated about the origin and projected before rounding; `dest`
// receives the rotated points rounded to integers.
void rotate_project_points_fixed(uint32_t count, const Point3* source, Point3* dest,
                                 int32_t* screen_x, int32_t* screen_y, int32_t a1, int32_t a2,
                                 int32_t a3);

// Integer points moved in place by (dx, dy, dz), then projected.
void project_points(uint32_t count, Point3* points, int32_t* screen_x, int32_t* screen_y,
                    int32_t dx, int32_t dy, int32_t dz);
