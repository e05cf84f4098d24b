#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fresh_machine.h"
#include <korvel/korvel.h>

// Found by argument lookup, so in the record's own namespace.
namespace korvel {
bool operator==(const Point3& a, const Point3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
void PrintTo(const Point3& p, std::ostream* os) {
    *os << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}
} // namespace korvel

namespace {

constexpr int32_t one = 65536; // 1.0 in 16.16
constexpr int32_t quarter_turn = 360;

Point3 to_fixed(Point3 p) {
    return {p.x * one, p.y * one, p.z * one};
}

// 1440-step tables, a 320 x 240 screen centre and the usual focal length.
class Points : public testing::Test {
  protected:
    void SetUp() override {
        test::start_machine_with([](pc::Settings& s) { s.fpu = true; });
        init_trig(1440, "unused");
        center_x = 160;
        center_y = 120;
        focal_length = 256;
    }
};

TEST_F(Points, AQuarterTurnAboutXTurnsAPointAboutTheViewer) {
    std::vector<Point3> p{{0, 10, 0}};
    rotate_points(1, p.data(), quarter_turn, 0, 0);
    EXPECT_EQ(p[0], (Point3{0, -256, -246}));
}

TEST_F(Points, NegativeAnglesTurnTheOtherWay) {
    std::vector<Point3> p{{0, 10, 0}};
    rotate_points(1, p.data(), -quarter_turn, 0, 0);
    EXPECT_EQ(p[0], (Point3{0, 256, -266}));
}

TEST_F(Points, ANegativeAngleMirrorsTheTableEntryNotTheEntryAFullTurnOn) {
    // Find a step whose entry a full turn on was truncated differently.
    int32_t a = 1;
    while (a < 1440 && sin_table[1440 - a] == -sin_table[a] && cos_table[1440 - a] == cos_table[a])
        ++a;
    ASSERT_LT(a, 1440) << "every entry mirrors exactly";

    // The point 1.0 from the eye along y turns about x into (0, c, s) from
    // the eye, so the 16.16 form shows exactly which sine and cosine were used.
    const Point3 beside_eye{0, one, -256 * one};
    std::vector<Point3> p{beside_eye};
    rotate_points_fixed(1, p.data(), -a, 0, 0);
    EXPECT_EQ(p[0], (Point3{0, cos_table[a], -sin_table[a] - 256 * one}));

    std::vector<Point3> full_turn_on{beside_eye};
    rotate_points_fixed(1, full_turn_on.data(), 1440 - a, 0, 0);
    EXPECT_NE(p[0], full_turn_on[0]);
}

TEST_F(Points, ZeroAnglesLeavePointsUnchanged) {
    const std::vector<Point3> integers{
        {0, 0, 0}, {1, -1, 1}, {-300, 200, 5000}, {32000, -32000, -255}};
    std::vector<Point3> p = integers;
    rotate_points(uint32_t(p.size()), p.data(), 0, 0, 0);
    EXPECT_EQ(p, integers);

    const std::vector<Point3> fixed{{1, -1, 0x8000},
                                    {-300 * one + 12345, 200 * one - 1, 5000 * one + 7}};
    p = fixed;
    rotate_points_fixed(uint32_t(p.size()), p.data(), 0, 0, 0);
    EXPECT_EQ(p, fixed);
}

// The y rotation of the two viewer-pivot operations turns +x towards +z; the
// two origin-pivot operations turn it towards -z.
TEST_F(Points, TheOriginPivotTurnsAboutYTheOppositeWay) {
    std::vector<Point3> p{{10, 0, -256}};
    rotate_points(1, p.data(), 0, quarter_turn, 0);
    EXPECT_EQ(p[0], (Point3{0, 0, -246}));

    p = {to_fixed({10, 0, -256})};
    rotate_points_fixed(1, p.data(), 0, quarter_turn, 0);
    EXPECT_EQ(p[0], to_fixed({0, 0, -246}));

    int32_t sx, sy;
    std::vector<Point3> source{{10, 0, 0}}, dest(1);
    rotate_project_points(1, source.data(), dest.data(), &sx, &sy, 0, quarter_turn, 0);
    EXPECT_EQ(dest[0], (Point3{0, 0, -10}));

    source = {to_fixed({10, 0, 0})};
    rotate_project_points_fixed(1, source.data(), dest.data(), &sx, &sy, 0, quarter_turn, 0);
    EXPECT_EQ(dest[0], (Point3{0, 0, -10}));
}

// --- against a floating-point rotation ----------------------------------------

struct Turn {
    int32_t a1, a2, a3;
};

void PrintTo(const Turn& t, std::ostream* os) {
    *os << t.a1 << '/' << t.a2 << '/' << t.a3;
}

struct Vec {
    double x, y, z;
};

// About x, then y, then z; `y_sense` is +1 for the viewer pivot and -1 for
// the origin pivot.
Vec rotated(Vec p, Turn t, double y_sense) {
    auto angle = [](int32_t a) { return 6.283185307179586 * a / 1440; };
    const double s1 = std::sin(angle(t.a1)), c1 = std::cos(angle(t.a1));
    const double s2 = y_sense * std::sin(angle(t.a2)), c2 = std::cos(angle(t.a2));
    const double s3 = std::sin(angle(t.a3)), c3 = std::cos(angle(t.a3));
    const Vec r1{p.x, c1 * p.y - s1 * p.z, s1 * p.y + c1 * p.z};
    const Vec r2{c2 * r1.x - s2 * r1.z, r1.y, s2 * r1.x + c2 * r1.z};
    return {c3 * r2.x - s3 * r2.y, s3 * r2.x + c3 * r2.y, r2.z};
}

const std::vector<Point3> sample_points{{100, -40, 30}, {-700, 300, 900}, {5, 5, -200}, {0, 0, 0}};

class PointsTurn : public Points, public testing::WithParamInterface<Turn> {};

TEST_P(PointsTurn, IntegerRotationsAgreeWithFloatingPointWithinAUnit) {
    const Turn t = GetParam();
    std::vector<Point3> about_viewer = sample_points, about_origin(sample_points.size());
    rotate_points(uint32_t(about_viewer.size()), about_viewer.data(), t.a1, t.a2, t.a3);
    std::vector<int32_t> sx(sample_points.size()), sy(sample_points.size());
    rotate_project_points(uint32_t(sample_points.size()), sample_points.data(), about_origin.data(),
                          sx.data(), sy.data(), t.a1, t.a2, t.a3);
    for (size_t i = 0; i < sample_points.size(); ++i) {
        const Point3& p = sample_points[i];
        const Vec v = rotated({double(p.x), double(p.y), double(p.z + 256)}, t, 1);
        EXPECT_NEAR(about_viewer[i].x, v.x, 1.0) << i;
        EXPECT_NEAR(about_viewer[i].y, v.y, 1.0) << i;
        EXPECT_NEAR(about_viewer[i].z, v.z - 256, 1.0) << i;
        const Vec o = rotated({double(p.x), double(p.y), double(p.z)}, t, -1);
        EXPECT_NEAR(about_origin[i].x, o.x, 1.0) << i;
        EXPECT_NEAR(about_origin[i].y, o.y, 1.0) << i;
        EXPECT_NEAR(about_origin[i].z, o.z, 1.0) << i;
    }
}

TEST_P(PointsTurn, FixedPointRotationsAgreeWithFloatingPoint) {
    const Turn t = GetParam();
    std::vector<Point3> fixed;
    for (const Point3& p : sample_points) fixed.push_back(to_fixed(p));
    std::vector<Point3> about_viewer = fixed, about_origin(fixed.size());
    rotate_points_fixed(uint32_t(fixed.size()), about_viewer.data(), t.a1, t.a2, t.a3);
    std::vector<int32_t> sx(fixed.size()), sy(fixed.size());
    rotate_project_points_fixed(uint32_t(fixed.size()), fixed.data(), about_origin.data(),
                                sx.data(), sy.data(), t.a1, t.a2, t.a3);
    for (size_t i = 0; i < fixed.size(); ++i) {
        const Point3& p = sample_points[i];
        // The tables carry 16 fraction bits: a few units in the last place per
        // whole unit of distance.
        const Vec v = rotated({double(p.x), double(p.y), double(p.z + 256)}, t, 1);
        const double tolerance = 4.0 * (std::abs(p.x) + std::abs(p.y) + std::abs(p.z) + 256) + 4;
        EXPECT_NEAR(about_viewer[i].x, v.x * one, tolerance) << i;
        EXPECT_NEAR(about_viewer[i].y, v.y * one, tolerance) << i;
        EXPECT_NEAR(about_viewer[i].z, (v.z - 256) * one, tolerance) << i;
        const Vec o = rotated({double(p.x), double(p.y), double(p.z)}, t, -1);
        EXPECT_NEAR(about_origin[i].x, o.x, 1.0) << i;
        EXPECT_NEAR(about_origin[i].y, o.y, 1.0) << i;
        EXPECT_NEAR(about_origin[i].z, o.z, 1.0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, PointsTurn,
                         testing::Values(Turn{90, 0, 0}, Turn{0, 200, 0}, Turn{0, 0, 1000},
                                         Turn{17, 530, 1201}, Turn{1439, 721, 359}));

// --- projection -----------------------------------------------------------------

struct Projected {
    int32_t x, y;
    bool operator==(const Projected&) const = default;
};

void PrintTo(const Projected& p, std::ostream* os) {
    *os << '(' << p.x << ", " << p.y << ')';
}

struct ProjectionCase {
    Point3 point;
    Projected screen;
};

// The three operations that project, each with no rotation or translation.
struct Projector {
    const char* name;
    std::function<Projected(Point3)> project;
};

void PrintTo(const Projector& p, std::ostream* os) {
    *os << p.name;
}

const Projector projectors[] = {
    {"project_points",
     [](Point3 p) {
         Projected s;
         project_points(1, &p, &s.x, &s.y, 0, 0, 0);
         return s;
     }},
    {"rotate_project_points",
     [](Point3 p) {
         Projected s;
         Point3 d;
         rotate_project_points(1, &p, &d, &s.x, &s.y, 0, 0, 0);
         return s;
     }},
    {"rotate_project_points_fixed",
     [](Point3 p) {
         Projected s;
         Point3 source = to_fixed(p), d;
         rotate_project_points_fixed(1, &source, &d, &s.x, &s.y, 0, 0, 0);
         return s;
     }},
};

class Projection : public Points, public testing::WithParamInterface<Projector> {};

TEST_P(Projection, DividesByTheDepthFromTheEyeAroundTheScreenCentre) {
    const ProjectionCase cases[] = {
        {{100, 50, 0}, {260, 170}},   // on the projection plane: one unit, one pixel
        {{100, 50, 256}, {210, 145}}, // twice as far from the eye: half the size
        {{-100, -50, 0}, {60, 70}},   // division truncates towards zero
        {{7, -9, -256}, {160, 120}},  // in the eye plane: the centre, no division
        {{3, 1, -257}, {-608, -136}}, // behind the eye: the same formula
    };
    for (const ProjectionCase& c : cases)
        EXPECT_EQ(GetParam().project(c.point), c.screen)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
}

INSTANTIATE_TEST_SUITE_P(Operations, Projection, testing::ValuesIn(projectors),
                         [](const testing::TestParamInfo<Projector>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Points, ProjectPointsStoresTheMovedPoint) {
    std::vector<Point3> p{{90, 40, -10}, {0, 0, 0}};
    std::vector<int32_t> sx(2), sy(2);
    project_points(2, p.data(), sx.data(), sy.data(), 10, 10, 10);
    EXPECT_EQ(p, (std::vector<Point3>{{100, 50, 0}, {10, 10, 10}}));
    EXPECT_EQ(sx, (std::vector<int32_t>{260, 169}));
    EXPECT_EQ(sy, (std::vector<int32_t>{170, 129}));
}

TEST_F(Points, TheFixedPointProjectionUsesTheUnroundedValues) {
    // 1.5 units across, one unit in front of the eye: 384 pixels from the
    // centre, where the rounded point would give 512.
    Point3 source{3 * one / 2, -one / 2, -255 * one}, dest;
    int32_t sx, sy;
    rotate_project_points_fixed(1, &source, &dest, &sx, &sy, 0, 0, 0);
    EXPECT_EQ(sx, 160 + 384);
    EXPECT_EQ(sy, 120 - 128);
    EXPECT_EQ(dest, (Point3{2, 0, -255}));
}

// --- arrays ---------------------------------------------------------------------

TEST_F(Points, ACountOfZeroTouchesNothing) {
    const Point3 sentinel{111, 222, 333};
    std::vector<Point3> points(3, sentinel), dest(3, sentinel);
    std::vector<int32_t> sx(3, 444), sy(3, 555);
    rotate_points(0, points.data(), 17, 530, 1201);
    rotate_points_fixed(0, points.data(), 17, 530, 1201);
    rotate_project_points(0, points.data(), dest.data(), sx.data(), sy.data(), 17, 530, 1201);
    rotate_project_points_fixed(0, points.data(), dest.data(), sx.data(), sy.data(), 17, 530, 1201);
    project_points(0, points.data(), sx.data(), sy.data(), 5, 6, 7);
    EXPECT_EQ(points, std::vector<Point3>(3, sentinel));
    EXPECT_EQ(dest, std::vector<Point3>(3, sentinel));
    EXPECT_EQ(sx, std::vector<int32_t>(3, 444));
    EXPECT_EQ(sy, std::vector<int32_t>(3, 555));
}

using RotateProject = void (*)(uint32_t, const Point3*, Point3*, int32_t*, int32_t*, int32_t,
                               int32_t, int32_t);

struct RotateProjector {
    const char* name;
    RotateProject operation;
    bool fixed; // takes 16.16 points
};

void PrintTo(const RotateProjector& r, std::ostream* os) {
    *os << r.name;
}

class RotateProjectArrays : public Points, public testing::WithParamInterface<RotateProjector> {};

// Each point is read whole before it is written, and the walk goes from the
// last point to the first: a destination that is the source, or the source
// moved on by one point, still receives every point rotated from its original.
TEST_P(RotateProjectArrays, ADestinationOverlappingTheSourceGetsTheSameResult) {
    const RotateProject operation = GetParam().operation;
    std::vector<Point3> source;
    for (const Point3& p : sample_points) source.push_back(GetParam().fixed ? to_fixed(p) : p);
    const uint32_t n = uint32_t(source.size());
    std::vector<Point3> expected(n);
    std::vector<int32_t> sx(n), sy(n), expected_sx(n), expected_sy(n);
    operation(n, source.data(), expected.data(), expected_sx.data(), expected_sy.data(), 17, 530,
              1201);

    std::vector<Point3> same = source;
    operation(n, same.data(), same.data(), sx.data(), sy.data(), 17, 530, 1201);
    EXPECT_EQ(same, expected);
    EXPECT_EQ(sx, expected_sx);
    EXPECT_EQ(sy, expected_sy);

    std::vector<Point3> shifted = source;
    shifted.push_back({});
    operation(n, shifted.data(), shifted.data() + 1, sx.data(), sy.data(), 17, 530, 1201);
    EXPECT_EQ(std::vector<Point3>(shifted.begin() + 1, shifted.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Operations, RotateProjectArrays,
                         testing::Values(RotateProjector{"rotate_project_points",
                                                         rotate_project_points, false},
                                         RotateProjector{"rotate_project_points_fixed",
                                                         rotate_project_points_fixed, true}),
                         [](const testing::TestParamInfo<RotateProjector>& info) {
                             return std::string(info.param.name);
                         });

// --- many points at once ------------------------------------------------------

// Long runs of points go through the host's vector unit where it has one, a
// single point never does: both must give the same bits, wrap-around and
// rounding included, for every point of a run whose length is not a
// multiple of the vector width.
TEST_F(Points, ARunOfPointsTurnsAsEachPointDoesAlone) {
    std::vector<Point3> points;
    uint32_t state = 99;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return int32_t(state);
    };
    for (int i = 0; i < 40; ++i) points.push_back({next() >> 20, next() >> 20, next() >> 20});
    // Far outside the working range, where the products wrap.
    points.push_back({INT32_MAX, INT32_MIN, INT32_MAX});
    points.push_back({INT32_MIN, INT32_MAX, -256});
    for (int i = 0; i < 5; ++i) points.push_back({next(), next(), next()});
    for (const Turn t : {Turn{6, -6, 6}, Turn{-1439, 700, 13}, Turn{360, 0, -360}}) {
        std::vector<Point3> together = points, alone = points;
        rotate_points(uint32_t(together.size()), together.data(), t.a1, t.a2, t.a3);
        for (Point3& p : alone) rotate_points(1, &p, t.a1, t.a2, t.a3);
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(together[i], alone[i]) << i;
    }
}

} // namespace

namespace {

// Exact results where rounding decides, on tables made for the purpose:
// entry 0 is no turn (sine 0, cosine 1.0), entry 1 halves both (sine and
// cosine 0.5), so that turning about x by entry 1 gives y1 = z1 = y / 2 and
// every later step keeps that half. The transforms read nothing but the
// tables, so with and without a coprocessor they differ only by the tables
// (pinned by the trig tests); these rows hold for both. Worked by hand:
//   integer point (0, 1, 0), eye at 0: y1 = z1 = 0.5 -> x 0, y 0.5, z 0.5,
//   rounded halves up: (0, 1, 1); (0, -1, 0): -0.5 rounds up to 0.
//   16.16 point (0, 1/65536, 0): fixed products of 0.5 * 1 unit round to one
//   unit: (0, 1, 1) in units; a plain shift would give 0.
//   16.16 point (0, 1.5, 0) projected: x3 0, y3 = z2 = 0.75, stored rounded
//   to (0, 1, 1).
struct ExactCase {
    const char* name;
    Point3 point;
    Point3 expected;
    std::function<void(Point3&, int32_t*, int32_t*)> transform;
    int32_t sx = 160, sy = 120; // screen, where projected
};

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.name;
}

int32_t half_sines[2] = {0, 32768};
int32_t half_cosines[2] = {65536, 32768};

class ExactRounding : public testing::TestWithParam<ExactCase> {
  protected:
    void SetUp() override {
        saved_sin_ = sin_table;
        saved_cos_ = cos_table;
        sin_table = half_sines;
        cos_table = half_cosines;
        center_x = 160;
        center_y = 120;
    }
    void TearDown() override {
        sin_table = saved_sin_;
        cos_table = saved_cos_;
    }
    int32_t *saved_sin_ = nullptr, *saved_cos_ = nullptr;
};

TEST_P(ExactRounding, GivesTheHandWorkedValues) {
    const ExactCase& c = GetParam();
    Point3 p = c.point;
    int32_t sx = -1, sy = -1;
    c.transform(p, &sx, &sy);
    EXPECT_EQ(p, c.expected);
    if (sx != -1) {
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
    }
}

const ExactCase exact_cases[] = {
    {"RotateHalfUp",
     {0, 1, 0},
     {0, 1, 1},
     [](Point3& p, int32_t*, int32_t*) {
         focal_length = 0;
         rotate_points(1, &p, 1, 0, 0);
     }},
    {"RotateNegativeHalfUpToZero",
     {0, -1, 0},
     {0, 0, 0},
     [](Point3& p, int32_t*, int32_t*) {
         focal_length = 0;
         rotate_points(1, &p, 1, 0, 0);
     }},
    {"RotateFixedRoundsEveryProduct",
     {0, 1, 0},
     {0, 1, 1},
     [](Point3& p, int32_t*, int32_t*) {
         focal_length = 0;
         rotate_points_fixed(1, &p, 1, 0, 0);
     }},
    {"RotateFixedNegativeHalfUp",
     {0, -1, 0},
     {0, 0, 0},
     [](Point3& p, int32_t*, int32_t*) {
         focal_length = 0;
         rotate_points_fixed(1, &p, 1, 0, 0);
     }},
    // z rounded like x and y: 0.5 -> 1. Projected: 1 * 256 / 257 -> 0 off centre.
    {"RotateProjectRoundsZ",
     {0, 1, 0},
     {0, 1, 1},
     [](Point3& p, int32_t* sx, int32_t* sy) {
         focal_length = 256;
         Point3 src = p;
         rotate_project_points(1, &src, &p, sx, sy, 1, 0, 0);
     }},
    {"RotateProjectNegativeHalf",
     {0, -1, 0},
     {0, 0, 0},
     [](Point3& p, int32_t* sx, int32_t* sy) {
         focal_length = 256;
         Point3 src = p;
         rotate_project_points(1, &src, &p, sx, sy, 1, 0, 0);
     }},
    // 3 * 256 / (3 + 256) = 2.97 -> 2: the projection divides the rounded point.
    {"RotateProjectProjectsTheRoundedPoint",
     {0, 6, 0},
     {0, 3, 3},
     [](Point3& p, int32_t* sx, int32_t* sy) {
         focal_length = 256;
         Point3 src = p;
         rotate_project_points(1, &src, &p, sx, sy, 1, 0, 0);
     },
     160,
     122},
    {"RotateProjectFixedStoresRounded",
     {0, 3 * 32768, 0},
     {0, 1, 1},
     [](Point3& p, int32_t* sx, int32_t* sy) {
         focal_length = 256;
         Point3 src = p;
         rotate_project_points_fixed(1, &src, &p, sx, sy, 1, 0, 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, ExactRounding, testing::ValuesIn(exact_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
