// Every transform of a point, every product in it, against the arithmetic it
// is defined by, done exactly here: wide integers, floor division, the
// 32-bit wrap written out. The points and the table entries are chosen so
// that every rounded product, in every transform, falls below, exactly on
// and above the half, with both signs, and every projection divides with a
// remainder either way; the test checks that the table reaches each case
// before it trusts the comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fresh_machine.h"
#include <korvel/korvel.h>

namespace {

using Wide = __int128;

// ------------------------------------------------------ exact arithmetic

int32_t low32(Wide v) {
    return int32_t(uint32_t(uint64_t(v)));
}

Wide floor_div(Wide a, Wide b) { // b > 0
    Wide q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// How a rounded step could have been written instead: each is a way to get
// the step wrong that moves a result by a unit now and then.
enum class Rounding { exact, shifted, toward_zero, halves_down, halves_away };
struct WrongWay {
    Rounding how;
    const char* name;
};
const WrongWay wrong_products[] = {{Rounding::shifted, "shifted without the half"},
                                   {Rounding::toward_zero, "truncated toward zero"},
                                   {Rounding::halves_down, "with halves rounded down"},
                                   {Rounding::halves_away, "with halves rounded away from zero"}};
// A quotient is defined truncated toward zero.
const WrongWay wrong_quotients[] = {{Rounding::shifted, "floored"},
                                    {Rounding::halves_down, "to the nearest"}};

// v / 65536 to an integer, as `how` says.
Wide scaled(Wide v, Rounding how) {
    switch (how) {
    case Rounding::shifted: return floor_div(v, 65536);
    case Rounding::toward_zero: return v / 65536;
    case Rounding::halves_down: return -floor_div(-v + 32768, 65536);
    case Rounding::halves_away:
        return v < 0 ? -floor_div(-v + 32768, 65536) : floor_div(v + 32768, 65536);
    default: return floor_div(v + 32768, 65536);
    }
}

// The same for a quotient: truncated toward zero as defined, floored, or
// to the nearest.
Wide quotient(Wide n, Wide d, Rounding how) {
    if (how == Rounding::exact) return n / d;
    if (d < 0) n = -n, d = -d;
    return how == Rounding::shifted ? floor_div(n, d) : floor_div(2 * n + d, 2 * d);
}

bool is_division(const char* step) {
    return std::strncmp(step, "screen", 6) == 0;
}

// The arithmetic of the transforms, exact, with one rounded step made the
// wrong way when asked: a table of points and angles has reached a step's
// rounding when making it wrong changes some result.
struct Reference {
    const char* wrong_step = nullptr;
    Rounding wrong_way = Rounding::exact;
    std::vector<const char*>* steps = nullptr; // the rounded steps taken, when wanted

    Rounding way(const char* step) const {
        if (steps) steps->push_back(step);
        return wrong_step && std::strcmp(step, wrong_step) == 0 ? wrong_way : Rounding::exact;
    }
    // The 32-bit product of a 16.16 value and an integer.
    int32_t plain(int32_t a, int32_t b) const { return low32(Wide(a) * b); }
    int32_t add(int32_t a, int32_t b) const { return low32(Wide(a) + b); }
    int32_t sub(int32_t a, int32_t b) const { return low32(Wide(a) - b); }
    // a x b / 65536 to the nearest, halves up.
    int32_t fixed(const char* step, int32_t a, int32_t b) const {
        return low32(scaled(Wide(a) * b, way(step)));
    }
    // A 16.16 value to the nearest integer, halves up, the addition in 32 bits.
    int32_t round(const char* step, int32_t v) const {
        const Rounding how = way(step);
        if (how == Rounding::exact) return low32(floor_div(Wide(low32(Wide(v) + 32768)), 65536));
        return low32(scaled(v, how));
    }
    // n / d truncated toward zero, the low 32 bits of the quotient kept.
    int32_t divide(const char* step, Wide n, Wide d) const {
        return low32(quotient(n, d, way(step)));
    }
};

struct Turn {
    int32_t s1, c1, s2, c2, s3, c3;
};

// About a centre, integer points; rotate_points' centre is the eye.
Point3 rotate(const Reference& r, Point3 p, const Turn& t, const Point3& centre) {
    const int32_t x0 = r.sub(p.x, centre.x), y0 = r.sub(p.y, centre.y);
    const int32_t z0 = r.sub(p.z, centre.z);
    const int32_t y1 = r.sub(r.plain(t.c1, y0), r.plain(t.s1, z0));
    const int32_t z1 = r.add(r.plain(t.s1, y0), r.plain(t.c1, z0));
    const int32_t x2 = r.sub(r.plain(t.c2, x0), r.fixed("s2 Z1", t.s2, z1));
    const int32_t z2 = r.add(r.plain(t.s2, x0), r.fixed("c2 Z1", t.c2, z1));
    Point3 out;
    out.z = r.add(r.round("round Z2", z2), centre.z);
    out.x = r.add(r.round("round x", r.sub(r.fixed("c3 X2", t.c3, x2), r.fixed("s3 Y1", t.s3, y1))),
                  centre.x);
    out.y = r.add(r.round("round y", r.add(r.fixed("s3 X2", t.s3, x2), r.fixed("c3 Y1", t.c3, y1))),
                  centre.y);
    return out;
}

// About the viewer, 16.16 points: every product rounded, nothing after.
Point3 rotate_fixed(const Reference& r, Point3 p, const Turn& t, int32_t eye) {
    const int32_t z0 = r.add(p.z, r.plain(eye, 65536));
    const int32_t y1 = r.sub(r.fixed("c1 y", t.c1, p.y), r.fixed("s1 Z0", t.s1, z0));
    const int32_t z1 = r.add(r.fixed("s1 y", t.s1, p.y), r.fixed("c1 Z0", t.c1, z0));
    const int32_t x2 = r.sub(r.fixed("c2 x", t.c2, p.x), r.fixed("s2 Z1", t.s2, z1));
    const int32_t z2 = r.add(r.fixed("s2 x", t.s2, p.x), r.fixed("c2 Z1", t.c2, z1));
    Point3 out;
    out.z = r.sub(z2, r.plain(eye, 65536));
    out.x = r.sub(r.fixed("c3 X2", t.c3, x2), r.fixed("s3 Y1", t.s3, y1));
    out.y = r.add(r.fixed("s3 X2", t.s3, x2), r.fixed("c3 Y1", t.c3, y1));
    return out;
}

struct Projected {
    Point3 point;
    int32_t sx, sy;
};

// An integer point on the screen: a 32-bit product over the depth from the eye.
int32_t project(const Reference& r, const char* step, int32_t v, int32_t z, int32_t eye,
                int32_t centre) {
    const int32_t depth = r.add(z, eye);
    if (depth == 0) return centre;
    return r.add(r.divide(step, Wide(r.plain(v, eye)), depth), centre);
}

// About the origin (the y turn the other way), rounded, then projected.
Projected rotate_project(const Reference& r, Point3 p, const Turn& t, int32_t eye) {
    const int32_t y1 = r.sub(r.plain(t.c1, p.y), r.plain(t.s1, p.z));
    const int32_t z1 = r.add(r.plain(t.s1, p.y), r.plain(t.c1, p.z));
    const int32_t x2 = r.add(r.plain(t.c2, p.x), r.fixed("s2 Z1", t.s2, z1));
    const int32_t z2 = r.sub(r.fixed("c2 Z1", t.c2, z1), r.plain(t.s2, p.x));
    Projected out;
    out.point.z = r.round("round Z2", z2);
    out.point.x = r.round("round x", r.sub(r.fixed("c3 X2", t.c3, x2), r.fixed("s3 Y1", t.s3, y1)));
    out.point.y = r.round("round y", r.add(r.fixed("s3 X2", t.s3, x2), r.fixed("c3 Y1", t.c3, y1)));
    out.sx = project(r, "screen x", out.point.x, out.point.z, eye, center_x);
    out.sy = project(r, "screen y", out.point.y, out.point.z, eye, center_y);
    return out;
}

// About the origin in 16.16, projected unrounded with a 64-bit division.
Projected rotate_project_fixed(const Reference& r, Point3 p, const Turn& t, int32_t eye) {
    const int32_t y1 = r.sub(r.fixed("c1 y", t.c1, p.y), r.fixed("s1 z", t.s1, p.z));
    const int32_t z1 = r.add(r.fixed("s1 y", t.s1, p.y), r.fixed("c1 z", t.c1, p.z));
    const int32_t x2 = r.add(r.fixed("c2 x", t.c2, p.x), r.fixed("s2 Z1", t.s2, z1));
    const int32_t z2 = r.sub(r.fixed("c2 Z1", t.c2, z1), r.fixed("s2 x", t.s2, p.x));
    const int32_t x3 = r.sub(r.fixed("c3 X2", t.c3, x2), r.fixed("s3 Y1", t.s3, y1));
    const int32_t y3 = r.add(r.fixed("s3 X2", t.s3, x2), r.fixed("c3 Y1", t.c3, y1));
    Projected out;
    const int32_t depth = r.add(z2, r.plain(eye, 65536));
    out.sx = depth == 0 ? center_x : r.add(r.divide("screen x", Wide(x3) * eye, depth), center_x);
    out.sy = depth == 0 ? center_y : r.add(r.divide("screen y", Wide(y3) * eye, depth), center_y);
    out.point = {r.round("round X3", x3), r.round("round Y3", y3), r.round("round Z2", z2)};
    return out;
}

// Moved, stored, projected.
Projected move_project(const Reference& r, Point3 p, const Point3& by, int32_t eye) {
    Projected out;
    out.point = {r.add(p.x, by.x), r.add(p.y, by.y), r.add(p.z, by.z)};
    out.sx = project(r, "screen x", out.point.x, out.point.z, eye, center_x);
    out.sy = project(r, "screen y", out.point.y, out.point.z, eye, center_y);
    return out;
}

// ---------------------------------------------------------- the fixture

// Table entries, sine and cosine, chosen for the rounding they give: none,
// halves, quarters (an odd operand falls a quarter below or above the
// half), odd entries near one and their negatives, and two entries of the
// 1440-step table.
constexpr int steps = 8;
int32_t sines[steps] = {0, 32768, 16384, -16385, 0, 0, 65535, -32769};
int32_t cosines[steps] = {65536, 32768, -49152, 65535, 0, 0, 1, -32767};

// Every point of a small cube of coordinates.
std::vector<Point3> cube(const std::vector<int32_t>& values) {
    std::vector<Point3> out;
    for (int32_t x : values)
        for (int32_t y : values)
            for (int32_t z : values) out.push_back({x, y, z});
    return out;
}
// Integers, small and odd where the halves fall, some at the eye (so that
// the pivoted depth is a unit or two), and a few far out.
const std::vector<Point3> integer_points = [] {
    std::vector<Point3> p = cube({-3, -1, 0, 1, 2, 3});
    for (int32_t x : {-1, 0, 1})
        for (int32_t y : {-1, 0, 1})
            for (int32_t z : {-257, -256, -255, -254}) p.push_back({x, y, z});
    for (Point3 q : {Point3{101, -37, 55}, Point3{-160, 120, -200}, Point3{1000, -999, 333},
                     Point3{255, 257, -255}})
        p.push_back(q);
    return p;
}();
// 16.16: whole units, single units, halves, just below and above one.
const std::vector<Point3> fixed_points = [] {
    std::vector<Point3> p = cube({-0x18001, -0xFFFF, -3, -1, 0, 1, 0x7FFF, 0xFFFF, 0x10001});
    for (Point3 q : {Point3{100 * 65536 + 16384, -37 * 65536 - 49152, 55 * 65536 + 32768},
                     Point3{0x12345, -0x6789A, 0x3BCDE}})
        p.push_back(q);
    return p;
}();

Turn turn(int32_t a1, int32_t a2, int32_t a3, bool signed_angles) {
    auto look = [&](int32_t a, int32_t& s, int32_t& c) {
        if (signed_angles && a < 0) {
            s = -sines[-a];
            c = cosines[-a];
        } else {
            s = sines[a];
            c = cosines[a];
        }
    };
    Turn t{};
    look(a1, t.s1, t.c1);
    look(a2, t.s2, t.c2);
    look(a3, t.s3, t.c3);
    return t;
}

std::string shown(const Point3& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
           ")";
}

// A transform's whole result for one point: the point it stores and, where
// it projects, the screen position.
struct Result {
    Point3 point;
    int32_t sx = 0, sy = 0;
    friend bool operator==(const Result& a, const Result& b) {
        return a.point.x == b.point.x && a.point.y == b.point.y && a.point.z == b.point.z &&
               a.sx == b.sx && a.sy == b.sy;
    }
};

std::string shown(const Result& r, bool projects) {
    return shown(r.point) +
           (projects ? " at " + std::to_string(r.sx) + ", " + std::to_string(r.sy) : "");
}

// For project_points the angles stand for a move, each a step of it, and
// for rotate_points_about for a centre.
Point3 move_of(int32_t a1, int32_t a2, int32_t a3) {
    return {a1 * 7 - 3, a2 * 5 - 2, a3 * 37 - 250};
}

// One transform as the library has it (the whole array in one call) and as
// it is defined.
struct Transform {
    const char* name;
    bool integer_points, signed_angles, projects;
    std::function<void(std::vector<Point3>&, std::vector<Result>&, int32_t, int32_t, int32_t)>
        library;
    std::function<Result(const Reference&, const Point3&, const Turn&, const Point3& move,
                         int32_t eye)>
        defined;
};

void PrintTo(const Transform& t, std::ostream* os) {
    *os << t.name;
}

const Transform transforms[] = {
    {"rotate_points", true, true, false,
     [](std::vector<Point3>& p, std::vector<Result>& out, int32_t a1, int32_t a2, int32_t a3) {
         rotate_points(uint32_t(p.size()), p.data(), a1, a2, a3);
         for (size_t i = 0; i < p.size(); ++i) out[i].point = p[i];
     },
     [](const Reference& r, const Point3& p, const Turn& t, const Point3&, int32_t eye) {
         return Result{rotate(r, p, t, Point3{0, 0, -eye})};
     }},
    // The angles' other slot stands for the centre here.
    {"rotate_points_about", true, true, false,
     [](std::vector<Point3>& p, std::vector<Result>& out, int32_t a1, int32_t a2, int32_t a3) {
         rotate_points_about(uint32_t(p.size()), p.data(), move_of(a1, a2, a3), a1, a2, a3);
         for (size_t i = 0; i < p.size(); ++i) out[i].point = p[i];
     },
     [](const Reference& r, const Point3& p, const Turn& t, const Point3& centre, int32_t) {
         return Result{rotate(r, p, t, centre)};
     }},
    {"rotate_points_fixed", false, true, false,
     [](std::vector<Point3>& p, std::vector<Result>& out, int32_t a1, int32_t a2, int32_t a3) {
         rotate_points_fixed(uint32_t(p.size()), p.data(), a1, a2, a3);
         for (size_t i = 0; i < p.size(); ++i) out[i].point = p[i];
     },
     [](const Reference& r, const Point3& p, const Turn& t, const Point3&, int32_t eye) {
         return Result{rotate_fixed(r, p, t, eye)};
     }},
    {"rotate_project_points", true, false, true,
     [](std::vector<Point3>& p, std::vector<Result>& out, int32_t a1, int32_t a2, int32_t a3) {
         std::vector<Point3> dest(p.size());
         std::vector<int32_t> sx(p.size()), sy(p.size());
         rotate_project_points(uint32_t(p.size()), p.data(), dest.data(), sx.data(), sy.data(), a1,
                               a2, a3);
         for (size_t i = 0; i < p.size(); ++i) out[i] = {dest[i], sx[i], sy[i]};
     },
     [](const Reference& r, const Point3& p, const Turn& t, const Point3&, int32_t eye) {
         Projected d = rotate_project(r, p, t, eye);
         return Result{d.point, d.sx, d.sy};
     }},
    {"rotate_project_points_fixed", false, false, true,
     [](std::vector<Point3>& p, std::vector<Result>& out, int32_t a1, int32_t a2, int32_t a3) {
         std::vector<Point3> dest(p.size());
         std::vector<int32_t> sx(p.size()), sy(p.size());
         rotate_project_points_fixed(uint32_t(p.size()), p.data(), dest.data(), sx.data(),
                                     sy.data(), a1, a2, a3);
         for (size_t i = 0; i < p.size(); ++i) out[i] = {dest[i], sx[i], sy[i]};
     },
     [](const Reference& r, const Point3& p, const Turn& t, const Point3&, int32_t eye) {
         Projected d = rotate_project_fixed(r, p, t, eye);
         return Result{d.point, d.sx, d.sy};
     }},
    // The angles stand for a move here: each selects a step of it.
    {"project_points", true, false, true,
     [](std::vector<Point3>& p, std::vector<Result>& out, int32_t a1, int32_t a2, int32_t a3) {
         const Point3 by = move_of(a1, a2, a3);
         std::vector<int32_t> sx(p.size()), sy(p.size());
         project_points(uint32_t(p.size()), p.data(), sx.data(), sy.data(), by.x, by.y, by.z);
         for (size_t i = 0; i < p.size(); ++i) out[i] = {p[i], sx[i], sy[i]};
     },
     [](const Reference& r, const Point3& p, const Turn&, const Point3& by, int32_t eye) {
         Projected d = move_project(r, p, by, eye);
         return Result{d.point, d.sx, d.sy};
     }},
};

const std::vector<WrongWay>& ways(const char* step) {
    static const std::vector<WrongWay> products(std::begin(wrong_products),
                                                std::end(wrong_products));
    static const std::vector<WrongWay> quotients(std::begin(wrong_quotients),
                                                 std::end(wrong_quotients));
    return is_division(step) ? quotients : products;
}

class EveryProduct : public testing::TestWithParam<Transform> {
  protected:
    void SetUp() override {
        test::start_machine_with([](pc::Settings& s) { s.fpu = true; });
        init_trig(1440, "unused");
        sines[4] = sin_table[100];
        cosines[4] = cos_table[100];
        sines[5] = sin_table[700];
        cosines[5] = cos_table[700];
        saved_sin_ = sin_table;
        saved_cos_ = cos_table;
        sin_table = sines;
        cos_table = cosines;
        center_x = 160;
        center_y = 120;
    }
    void TearDown() override {
        sin_table = saved_sin_;
        cos_table = saved_cos_;
        focal_length = 256;
    }
    int32_t *saved_sin_ = nullptr, *saved_cos_ = nullptr;
};

TEST_P(EveryProduct, MatchesTheExactArithmeticAndTheTableReachesEveryRounding) {
    const Transform& t = GetParam();
    const std::vector<Point3>& points = t.integer_points ? integer_points : fixed_points;
    // Which wrong way of which step some point and angles have shown, by
    // the step's name (each named once in a transform).
    std::map<const char*, std::set<const char*>> reached;
    std::vector<const char*> steps_taken;
    int mismatches = 0;
    const int32_t low = t.signed_angles ? -(steps - 1) : 0;
    for (int32_t eye : {256, 255})
        for (int32_t a1 = low; a1 < steps; ++a1)
            for (int32_t a2 = low; a2 < steps; ++a2)
                for (int32_t a3 = low; a3 < steps; ++a3) {
                    focal_length = eye;
                    const Turn turned = turn(a1, a2, a3, t.signed_angles);
                    const Point3 by = move_of(a1, a2, a3);
                    std::vector<Point3> p = points;
                    std::vector<Result> got(p.size());
                    t.library(p, got, a1, a2, a3);
                    for (size_t i = 0; i < points.size(); ++i) {
                        steps_taken.clear();
                        Reference exact;
                        exact.steps = &steps_taken;
                        const Result want = t.defined(exact, points[i], turned, by, eye);
                        if (!(got[i] == want) && ++mismatches <= 5)
                            ADD_FAILURE()
                                << shown(points[i]) << ", angles " << a1 << ", " << a2 << ", " << a3
                                << ", eye " << eye << ": " << shown(got[i], t.projects) << ", not "
                                << shown(want, t.projects);
                        for (const char* step : steps_taken) {
                            std::set<const char*>& seen = reached[step];
                            const auto& wrong_ways = ways(step);
                            if (seen.size() == wrong_ways.size()) continue;
                            for (const WrongWay& w : wrong_ways) {
                                if (seen.count(w.name)) continue;
                                Reference wrong;
                                wrong.wrong_step = step;
                                wrong.wrong_way = w.how;
                                if (!(t.defined(wrong, points[i], turned, by, eye) == want))
                                    seen.insert(w.name);
                            }
                        }
                    }
                }
    EXPECT_EQ(mismatches, 0);
    for (const auto& [step, seen] : reached)
        for (const WrongWay& w : ways(step))
            EXPECT_TRUE(seen.count(w.name))
                << "no point and angles of the table show " << step << " " << w.name;
}

INSTANTIATE_TEST_SUITE_P(Transforms, EveryProduct, testing::ValuesIn(transforms),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
