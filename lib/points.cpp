#include <korvel/points.h>

#include <initializer_list>

#include <korvel/error.h>
#include <korvel/gfx.h>
#include <korvel/trig.h>

#include "lib/trig_tables.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define KORVEL_POINTS_AVX2 1
#endif

namespace korvel {

int32_t focal_length = 256;

namespace {

// 32-bit arithmetic that wraps around, as the registers do, instead of
// overflowing into undefined behaviour for points outside the working range.
int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(uint32_t(a) + uint32_t(b));
}
int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(uint32_t(a) - uint32_t(b));
}
int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(uint32_t(a) * uint32_t(b));
}

// Every rotation reads the tables; without them (before init_trig, after the
// exit sequence freed them, or after a build of no steps) the first look-up
// would go through a null pointer.
void require_trig_tables() {
    if (!sin_table || !cos_table) fatal_error("Trig tables not initialized.");
}

// Points to work on need their arrays; a null one (an array the program
// never made) is told in one line, as a missing bitmap is, before the first
// point is read. A count of 0 reads no array, so needs none.
void require_arrays(uint32_t count, std::initializer_list<const void*> arrays) {
    if (count == 0) return;
    for (const void* a : arrays)
        if (!a) fatal_error("No points given.");
}

struct SinCos {
    int32_t s, c;
};

// An angle is a number of steps of a full turn, so a + trig_steps is the same
// turn (trig_steps as the tables really hold: trig_table_steps). The whole turns come off with one
// remainder per angle and call, keeping the sign: angles already in -(trig_steps - 1) .. trig_steps
// - 1 are left as they are. Tables a program put in place itself without setting trig_steps have no
// length the library knows, and are indexed as given, as they always were.
int32_t without_turns(int32_t angle) {
    const int32_t steps = trig_table_steps();
    return steps > 0 ? angle % steps : angle;
}

// The rotations about the origin read the entry for the angle brought into
// 0 .. trig_steps - 1.
SinCos look_up(int32_t angle) {
    int32_t index = without_turns(angle);
    const int32_t steps = trig_table_steps();
    if (index < 0 && steps > 0) index += steps;
    return {sin_table[index], cos_table[index]};
}

// A negative angle turns the other way: the sine changes sign, the cosine
// does not. This mirrors the entry for -angle rather than reading the entry
// at trig_steps - angle, which truncation may have made differ by a unit.
SinCos look_up_signed(int32_t angle) {
    const int32_t turned = without_turns(angle);
    if (turned >= 0) return {sin_table[turned], cos_table[turned]};
    const uint32_t mirrored = 0u - uint32_t(turned);
    return {-sin_table[mirrored], cos_table[mirrored]};
}

// Perspective division of one integer coordinate; the eye plane itself maps
// to the centre without dividing.
int32_t project(int32_t v, int32_t z, int32_t center) {
    const int32_t depth = add32(z, focal_length);
    if (depth == 0) return center;
    // In 64 bits, so the one quotient that does not fit in 32 (the most
    // negative value over -1) wraps instead of trapping.
    const int64_t q = int64_t(mul32(v, focal_length)) / depth;
    return add32(static_cast<int32_t>(q), center);
}

// The same for a 16.16 point: a 64-bit product over the 16.16 depth gives
// whole pixels.
int32_t project_fixed(int32_t v, int32_t z, int32_t center) {
    const int32_t depth = add32(z, mul32(focal_length, 65536));
    if (depth == 0) return center;
    const int64_t q = int64_t(v) * focal_length / depth;
    return add32(static_cast<int32_t>(q), center);
}

} // namespace

namespace {

// One point of rotate_points; the vector form below computes the same, eight
// points at a time.
void rotate_point(Point3& p, const SinCos& r1, const SinCos& r2, const SinCos& r3) {
    const int32_t z0 = add32(p.z, focal_length);
    const int32_t y1 = sub32(mul32(r1.c, p.y), mul32(r1.s, z0));
    const int32_t z1 = add32(mul32(r1.s, p.y), mul32(r1.c, z0));
    const int32_t x2 = sub32(mul32(r2.c, p.x), fixed_mul(r2.s, z1));
    const int32_t z2 = add32(mul32(r2.s, p.x), fixed_mul(r2.c, z1));
    p.z = sub32(round16(z2), focal_length);
    p.x = round16(sub32(fixed_mul(r3.c, x2), fixed_mul(r3.s, y1)));
    p.y = round16(add32(fixed_mul(r3.s, x2), fixed_mul(r3.c, y1)));
}

#ifdef KORVEL_POINTS_AVX2

// fixed_mul of a broadcast factor and eight values. The 64-bit products come
// from the even and the odd 32-bit lanes separately; bits 16..47 of product +
// 0x8000 are the result, the same whether the shift is arithmetic or logical.
__attribute__((target("avx2"))) inline __m256i fixed_mul_8(__m256i factor, __m256i v) {
    const __m256i half = _mm256_set1_epi64x(0x8000);
    const __m256i even = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epi32(factor, v), half), 16);
    const __m256i odd = _mm256_srli_epi64(
        _mm256_add_epi64(_mm256_mul_epi32(factor, _mm256_srli_epi64(v, 32)), half), 16);
    return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

__attribute__((target("avx2"))) inline __m256i round16_8(__m256i v) {
    return _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(0x8000)), 16);
}

// Eight points at a time from the end, the rest one by one. Each group is
// read whole before any of it is written back; the write-back goes point by
// point, last first, z then x then y, so memory sees the same stores in the
// same order as from rotate_point alone.
__attribute__((target("avx2"))) void rotate_points_avx2(uint32_t count, Point3* points,
                                                        const SinCos& r1, const SinCos& r2,
                                                        const SinCos& r3) {
    const __m256i s1 = _mm256_set1_epi32(r1.s), c1 = _mm256_set1_epi32(r1.c);
    const __m256i s2 = _mm256_set1_epi32(r2.s), c2 = _mm256_set1_epi32(r2.c);
    const __m256i s3 = _mm256_set1_epi32(r3.s), c3 = _mm256_set1_epi32(r3.c);
    const __m256i eye = _mm256_set1_epi32(focal_length);
    const __m256i fields = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    uint32_t i = count;
    for (; i >= 8; i -= 8) {
        Point3* group = points + (i - 8);
        const int* base = reinterpret_cast<const int*>(group);
        const __m256i x = _mm256_i32gather_epi32(base, fields, 4);
        const __m256i y = _mm256_i32gather_epi32(base + 1, fields, 4);
        const __m256i z0 = _mm256_add_epi32(_mm256_i32gather_epi32(base + 2, fields, 4), eye);
        const __m256i y1 = _mm256_sub_epi32(_mm256_mullo_epi32(c1, y), _mm256_mullo_epi32(s1, z0));
        const __m256i z1 = _mm256_add_epi32(_mm256_mullo_epi32(s1, y), _mm256_mullo_epi32(c1, z0));
        const __m256i x2 = _mm256_sub_epi32(_mm256_mullo_epi32(c2, x), fixed_mul_8(s2, z1));
        const __m256i z2 = _mm256_add_epi32(_mm256_mullo_epi32(s2, x), fixed_mul_8(c2, z1));
        alignas(32) int32_t xs[8], ys[8], zs[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(zs), _mm256_sub_epi32(round16_8(z2), eye));
        _mm256_store_si256(reinterpret_cast<__m256i*>(xs),
                           round16_8(_mm256_sub_epi32(fixed_mul_8(c3, x2), fixed_mul_8(s3, y1))));
        _mm256_store_si256(reinterpret_cast<__m256i*>(ys),
                           round16_8(_mm256_add_epi32(fixed_mul_8(s3, x2), fixed_mul_8(c3, y1))));
        for (int k = 8; k-- > 0;) {
            group[k].z = zs[k];
            group[k].x = xs[k];
            group[k].y = ys[k];
        }
    }
    while (i-- > 0) rotate_point(points[i], r1, r2, r3);
}

#endif

} // namespace

void rotate_points(uint32_t count, Point3* points, int32_t a1, int32_t a2, int32_t a3) {
    require_trig_tables();
    require_arrays(count, {points});
    const SinCos r1 = look_up_signed(a1), r2 = look_up_signed(a2), r3 = look_up_signed(a3);
#ifdef KORVEL_POINTS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        rotate_points_avx2(count, points, r1, r2, r3);
        return;
    }
#endif
    for (uint32_t i = count; i-- > 0;) rotate_point(points[i], r1, r2, r3);
}

void rotate_points_fixed(uint32_t count, Point3* points, int32_t a1, int32_t a2, int32_t a3) {
    require_trig_tables();
    require_arrays(count, {points});
    const SinCos r1 = look_up_signed(a1), r2 = look_up_signed(a2), r3 = look_up_signed(a3);
    const int32_t eye = mul32(focal_length, 65536);
    for (uint32_t i = count; i-- > 0;) {
        Point3& p = points[i];
        const int32_t z0 = add32(p.z, eye);
        const int32_t y1 = sub32(fixed_mul(r1.c, p.y), fixed_mul(r1.s, z0));
        const int32_t z1 = add32(fixed_mul(r1.s, p.y), fixed_mul(r1.c, z0));
        const int32_t x2 = sub32(fixed_mul(r2.c, p.x), fixed_mul(r2.s, z1));
        const int32_t z2 = add32(fixed_mul(r2.s, p.x), fixed_mul(r2.c, z1));
        p.z = sub32(z2, eye);
        p.x = sub32(fixed_mul(r3.c, x2), fixed_mul(r3.s, y1));
        p.y = add32(fixed_mul(r3.s, x2), fixed_mul(r3.c, y1));
    }
}

void rotate_project_points(uint32_t count, const Point3* source, Point3* dest, int32_t* screen_x,
                           int32_t* screen_y, int32_t a1, int32_t a2, int32_t a3) {
    require_trig_tables();
    require_arrays(count, {source, dest, screen_x, screen_y});
    const SinCos r1 = look_up(a1), r2 = look_up(a2), r3 = look_up(a3);
    for (uint32_t i = count; i-- > 0;) {
        // The whole source point is read before the destination is written,
        // so the two may be the same array.
        const int32_t x = source[i].x, y = source[i].y, z = source[i].z;
        const int32_t y1 = sub32(mul32(r1.c, y), mul32(r1.s, z));
        const int32_t z1 = add32(mul32(r1.s, y), mul32(r1.c, z));
        const int32_t x2 = add32(mul32(r2.c, x), fixed_mul(r2.s, z1));
        const int32_t z2 = sub32(fixed_mul(r2.c, z1), mul32(r2.s, x));
        Point3& d = dest[i];
        d.z = round16(z2);
        d.x = round16(sub32(fixed_mul(r3.c, x2), fixed_mul(r3.s, y1)));
        d.y = round16(add32(fixed_mul(r3.s, x2), fixed_mul(r3.c, y1)));
        screen_x[i] = project(d.x, d.z, center_x);
        screen_y[i] = project(d.y, d.z, center_y);
    }
}

void rotate_project_points_fixed(uint32_t count, const Point3* source, Point3* dest,
                                 int32_t* screen_x, int32_t* screen_y, int32_t a1, int32_t a2,
                                 int32_t a3) {
    require_trig_tables();
    require_arrays(count, {source, dest, screen_x, screen_y});
    const SinCos r1 = look_up(a1), r2 = look_up(a2), r3 = look_up(a3);
    for (uint32_t i = count; i-- > 0;) {
        const int32_t x = source[i].x, y = source[i].y, z = source[i].z;
        const int32_t y1 = sub32(fixed_mul(r1.c, y), fixed_mul(r1.s, z));
        const int32_t z1 = add32(fixed_mul(r1.s, y), fixed_mul(r1.c, z));
        const int32_t x2 = add32(fixed_mul(r2.c, x), fixed_mul(r2.s, z1));
        const int32_t z2 = sub32(fixed_mul(r2.c, z1), fixed_mul(r2.s, x));
        const int32_t x3 = sub32(fixed_mul(r3.c, x2), fixed_mul(r3.s, y1));
        const int32_t y3 = add32(fixed_mul(r3.s, x2), fixed_mul(r3.c, y1));
        // Projected from the unrounded 16.16 values, for sub-pixel accuracy.
        screen_x[i] = project_fixed(x3, z2, center_x);
        screen_y[i] = project_fixed(y3, z2, center_y);
        Point3& d = dest[i];
        d.x = round16(x3);
        d.y = round16(y3);
        d.z = round16(z2);
    }
}

void project_points(uint32_t count, Point3* points, int32_t* screen_x, int32_t* screen_y,
                    int32_t dx, int32_t dy, int32_t dz) {
    require_arrays(count, {points, screen_x, screen_y});
    for (uint32_t i = count; i-- > 0;) {
        Point3& p = points[i];
        p.x = add32(p.x, dx);
        p.y = add32(p.y, dy);
        p.z = add32(p.z, dz);
        screen_x[i] = project(p.x, p.z, center_x);
        screen_y[i] = project(p.y, p.z, center_y);
    }
}

} // namespace korvel
