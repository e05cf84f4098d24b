#include <korvel/points.h>

namespace korvel {

namespace {

// Wraps around in 32 bits, as rotate_points' own arithmetic does.
int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(uint32_t(a) + uint32_t(b));
}
int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(uint32_t(a) - uint32_t(b));
}

} // namespace

// rotate_points turns about the eye. Moving every point by the distance from
// the centre to the eye, turning, and moving it back is the same arithmetic
// as a rotation written for the centre itself, to the bit, since the additions
// wrap and rotate_points' first and last steps are additions too; and the
// rotation keeps rotate_points' own checks of the tables and the angles.
void rotate_points_about(uint32_t count, Point3* points, Point3 centre, int32_t a1, int32_t a2,
                         int32_t a3) {
    // No array to turn meets rotate_points' own checks, in their order,
    // before the shift below would read it; they stop the program.
    if (count > 0 && !points) rotate_points(count, points, a1, a2, a3);
    const Point3 shift{centre.x, centre.y, add32(centre.z, focal_length)};
    for (uint32_t i = count; i-- > 0;) {
        Point3& p = points[i];
        p = {sub32(p.x, shift.x), sub32(p.y, shift.y), sub32(p.z, shift.z)};
    }
    rotate_points(count, points, a1, a2, a3);
    for (uint32_t i = count; i-- > 0;) {
        Point3& p = points[i];
        p = {add32(p.x, shift.x), add32(p.y, shift.y), add32(p.z, shift.z)};
    }
}

} // namespace korvel
