/// \file
/// Batch rotation and perspective projection of 3D points, in integer and
/// 16.16 fixed-point forms.
///
/// **Axes.** x runs to the right, y down (as the screen's rows) and z away
/// from the viewer. The eye sits at (0, 0, -focal_length) looking towards +z;
/// the projection plane is z = 0, one unit per pixel, centred on
/// (center_x, center_y), which a mode sets.
///
/// **The centre each routine turns about** is not the same for all:
/// - rotate_points and rotate_points_fixed turn about the **eye**,
///   (0, 0, -focal_length), not about the origin: they turn the world around
///   the viewer, as the starfield does. An object in front of the viewer swings
///   around the eye, through where the camera is, instead of spinning in place.
/// - rotate_project_points and rotate_project_points_fixed turn about the
///   **origin**, then project: an object whose model is centred on the origin
///   spins in place (and is seen focal_length in front of the eye).
/// - rotate_points_about turns about any centre given, in place.
///
/// **The angle rules.** An angle is a number of steps of the tables of
/// init_trig: trig_steps is a full turn (with 1440 steps, 360 is a quarter
/// turn), so a and a + trig_steps are the same turn, and every angle is
/// accepted: negative and large angles wrap into the tables, with one
/// remainder per angle and call, none per point. The rotations about the eye
/// (and rotate_points_about) take -(trig_steps - 1) .. trig_steps - 1 as they
/// are, a negative angle turning the other way by the mirrored table entry,
/// and take whole turns off any other angle, keeping its sign; the rotations
/// about the origin bring every angle into 0 .. trig_steps - 1. A program
/// that called load_trig_file itself with another step count than init_trig
/// has tables of that many entries: angles then wrap by the entries the
/// tables hold, so that none reads outside them.
///
/// **Turns.** Every rotation is the same three turns in this order, each
/// about an axis through the centre parallel to a coordinate axis (the axes
/// stay put; they do not turn with the object):
/// 1. about the x axis by a1: a positive angle turns +y (down) towards +z
///    (away), so the part of an object beyond its centre rises;
/// 2. about the y axis by a2: a positive angle turns +x (right) towards +z
///    (away) in rotate_points, rotate_points_fixed and rotate_points_about, and
///    the other way, +z towards +x, in the two rotate_project_points routines;
/// 3. about the z axis by a3: a positive angle turns +x (right) towards +y
///    (down), clockwise as the screen shows it.
///
/// With 1440 steps and focal_length 256: rotate_points turns (0, 10, 0) by
/// a1 = 360 into (0, -256, -246), a quarter turn about the eye 256 behind it;
/// rotate_points_about with centre (0, 0, 300) turns (50, 0, 300) by a2 = 360
/// into (0, 0, 350); rotate_project_points turns (0, 10, 0) by a1 = a2 = 360
/// into (10, 0, 0), about x first and then y. The main page has a table of
/// such examples, each checked by a test on the machine.
///
/// **Projection**, of a point (x, y, z) relative to the origin:
/// screen x = x * focal_length / (z + focal_length) + center_x, and screen y
/// the same with y and center_y; the product is 32 bits and the division
/// truncates towards zero. Screen y grows downwards with y. A point in the
/// eye's own plane (z = -focal_length) projects to the centre, without a
/// division. A point behind the eye (z < -focal_length) goes through the same
/// formula: its screen point lies mirrored through the centre, nothing tells it
/// apart, and the caller must leave it out (cull points whose z is not greater
/// than -focal_length, or nearer the eye than it wants to draw).
///
/// **Rounding.** Table entries are 16.16 sines and cosines, truncated towards
/// zero; every step that leaves 16.16 rounds to the nearest, halves going up
/// (round16). The integer routines store integers rounded so; the 16.16
/// routines keep 16.16 values. Each call rounds, and the truncated entries
/// make every turn shorten lengths a little (by up to a few parts in 100000),
/// so points turned again and again in place drift and shrink: to turn an
/// object, keep its model and turn a copy by the whole angle each frame.
///
/// **Range.** A point must lie within 32767 units of the centre it turns about
/// (for rotate_points, of the eye), in whole units for the 16.16 routines;
/// arithmetic wraps around in 32 bits, as the registers would, beyond that,
/// and nothing detects it. Every rotation needs the tables: called before
/// init_trig (or after the exit sequence freed them) it stops with "Trig
/// tables not initialized.". Every operation walks its arrays from the last
/// point to the first; each array must hold `count` entries, and a null one
/// (with a count above 0) stops the program with "No points given." before
/// any point is read or written. A count of 0 touches no array.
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

/// Integer points rotated in place about the **eye**, (0, 0, -focal_length):
/// about x by a1, then y by a2 (+x towards +z), then z by a3.
///
/// For turning the world around the viewer; to turn an object about its own
/// centre, use rotate_points_about. A negative angle turns the other way, by
/// the mirrored table entry, and whole turns come off any angle first (the
/// angle rules of this file). Results are rounded to integers.
void rotate_points(uint32_t count, Point3* points, int32_t a1, int32_t a2, int32_t a3);

/// The same rotation about the eye on 16.16 points, without rounding.
///
/// The eye is (0, 0, -focal_length * 65536) in 16.16; every product is
/// rounded 16.16 (fixed_mul), the results stay 16.16.
void rotate_points_fixed(uint32_t count, Point3* points, int32_t a1, int32_t a2, int32_t a3);

/// Integer points rotated in place about `centre`: about x by a1, then y by a2
/// (+x towards +z), then z by a3, as rotate_points turns them about the eye.
///
/// The way to turn an object about its own centre, wherever it stands:
///
///     korvel::rotate_points_about(count, ship, ship_centre, 0, 4, 0); // a little about y
///
/// The centre's own coordinates are integers too; a point must lie within
/// 32767 units of it. With centre (0, 0, -focal_length) it gives
/// rotate_points' results to the bit; angles and failures as rotate_points.
void rotate_points_about(uint32_t count, Point3* points, Point3 centre, int32_t a1, int32_t a2,
                         int32_t a3);

/// Integer points rotated about the **origin** into `dest` (which may be
/// `source`), then projected into screen_x and screen_y.
///
/// About x by a1, then y by a2 (+z towards +x: the other way from
/// rotate_points), then z by a3. Any angle counts as the one in
/// 0 .. trig_steps - 1 a whole number of turns away (the angle rules of this
/// file). `dest` gets the rotated points rounded to integers, and those
/// are projected; screen_x and screen_y hold `count` entries each. A model
/// centred on the origin spins in place in front of the eye; to see it
/// elsewhere, move `dest` on with project_points, which projects again.
void rotate_project_points(uint32_t count, const Point3* source, Point3* dest, int32_t* screen_x,
                           int32_t* screen_y, int32_t a1, int32_t a2, int32_t a3);

/// 16.16 points rotated about the **origin** and projected before rounding,
/// for sub-pixel accuracy; `dest` receives the rotated points rounded to
/// integers.
///
/// The turns of rotate_project_points, with every product rounded 16.16. The
/// projection divides the 64-bit product of the unrounded 16.16 coordinate
/// and focal_length by z + focal_length * 65536, truncating towards zero,
/// which gives whole pixels. Angles as rotate_project_points takes them (the
/// angle rules of this file); otherwise as rotate_project_points.
void rotate_project_points_fixed(uint32_t count, const Point3* source, Point3* dest,
                                 int32_t* screen_x, int32_t* screen_y, int32_t a1, int32_t a2,
                                 int32_t a3);

/// Integer points moved in place by (dx, dy, dz), then projected into screen_x
/// and screen_y.
///
/// The one transform without angles: it needs no trig tables. The moved
/// points are stored back, then projected by the formula above: with
/// focal_length 256 and the centre (160, 120), (100, 50, 0) is shown at
/// (260, 170), (100, 50, 256) at (210, 145), and (3, 1, -257), behind the
/// eye, at (-608, -136).
void project_points(uint32_t count, Point3* points, int32_t* screen_x, int32_t* screen_y,
                    int32_t dx, int32_t dy, int32_t dz);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
