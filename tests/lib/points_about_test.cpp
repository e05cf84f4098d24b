#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "harness/child_process.h"
#include "tests/support/fresh_machine.h"
#include <korvel/korvel.h>

namespace {

using korvel::Point3;

// Points as values the assertions compare and print.
struct Xyz {
    int32_t x, y, z;
    bool operator==(const Xyz&) const = default;
};

void PrintTo(const Xyz& p, std::ostream* os) {
    *os << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}

Xyz xyz(const Point3& p) {
    return {p.x, p.y, p.z};
}

std::vector<Xyz> xyz(const std::vector<Point3>& points) {
    std::vector<Xyz> out;
    for (const Point3& p : points) out.push_back(xyz(p));
    return out;
}

struct Turn {
    int32_t a1, a2, a3;
};

// 1440-step tables and the usual focal length.
class PointsAbout : public testing::Test {
  protected:
    void SetUp() override {
        test::start_machine_with([](pc::Settings& s) { s.fpu = true; });
        korvel::init_trig(1440, "unused");
        korvel::focal_length = 256;
    }
};

std::vector<Point3> scattered_points() {
    std::vector<Point3> points;
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return int32_t(state);
    };
    for (int i = 0; i < 21; ++i) points.push_back({next() >> 20, next() >> 20, next() >> 20});
    // Far outside the working range, where the products and the moves wrap.
    points.push_back({INT32_MAX, INT32_MIN, INT32_MAX});
    points.push_back({INT32_MIN, INT32_MAX, INT32_MIN});
    return points;
}

// About the eye it is rotate_points itself, to the bit, wrap-around included,
// for runs long enough for the vector unit and angles of either sign.
TEST_F(PointsAbout, TheEyeAsCentreGivesRotatePointsResults) {
    const std::vector<Point3> points = scattered_points();
    for (const Turn t : {Turn{17, 530, 1201}, Turn{-1439, 700, -13}, Turn{360, 0, 0}}) {
        for (const int32_t focal : {256, 0, -100, 40000}) {
            korvel::focal_length = focal;
            std::vector<Point3> about = points, eye = points;
            korvel::rotate_points_about(uint32_t(about.size()), about.data(), {0, 0, -focal}, t.a1,
                                        t.a2, t.a3);
            korvel::rotate_points(uint32_t(eye.size()), eye.data(), t.a1, t.a2, t.a3);
            EXPECT_EQ(xyz(about), xyz(eye))
                << t.a1 << '/' << t.a2 << '/' << t.a3 << " focal " << focal;
        }
    }
}

// An object turned about its own centre: the centre stays where it is, and
// every point turns about it as a floating-point rotation does, the y turn
// taking +x towards +z as rotate_points does.
TEST_F(PointsAbout, TurnsAnObjectAboutItsOwnCentre) {
    const double turn = 6.283185307179586 / 1440;
    for (const Point3 centre : {Point3{0, 0, 300}, Point3{-1000, 500, 2000}, Point3{0, 0, -256}}) {
        for (const Turn t :
             {Turn{90, 0, 0}, Turn{0, 200, 0}, Turn{0, 0, 1000}, Turn{17, 530, 1201}}) {
            const std::vector<Point3> model{
                {40, -40, 40}, {-700, 300, 900}, {0, 0, 0}, {5, 5, -200}};
            std::vector<Point3> p;
            for (const Point3& m : model)
                p.push_back({centre.x + m.x, centre.y + m.y, centre.z + m.z});
            p.push_back(centre);
            korvel::rotate_points_about(uint32_t(p.size()), p.data(), centre, t.a1, t.a2, t.a3);
            EXPECT_EQ(xyz(p.back()), xyz(centre));
            const double s1 = std::sin(t.a1 * turn), c1 = std::cos(t.a1 * turn);
            const double s2 = std::sin(t.a2 * turn), c2 = std::cos(t.a2 * turn);
            const double s3 = std::sin(t.a3 * turn), c3 = std::cos(t.a3 * turn);
            for (size_t i = 0; i < model.size(); ++i) {
                const double x = model[i].x, y1 = c1 * model[i].y - s1 * model[i].z,
                             z1 = s1 * model[i].y + c1 * model[i].z;
                const double x2 = c2 * x - s2 * z1, z2 = s2 * x + c2 * z1;
                const double x3 = c3 * x2 - s3 * y1, y3 = s3 * x2 + c3 * y1;
                EXPECT_NEAR(p[i].x, centre.x + x3, 1.0) << i;
                EXPECT_NEAR(p[i].y, centre.y + y3, 1.0) << i;
                EXPECT_NEAR(p[i].z, centre.z + z2, 1.0) << i;
            }
        }
    }
}

TEST_F(PointsAbout, ACountOfZeroTouchesNothing) {
    std::vector<Point3> p(2, Point3{1, 2, 3});
    korvel::rotate_points_about(0, p.data(), {10, 20, 30}, 17, 530, 1201);
    EXPECT_EQ(xyz(p), std::vector<Xyz>(2, Xyz{1, 2, 3}));
}

TEST(PointsAboutWithoutTables, StopsAsRotatePointsDoes) {
    auto r = harness::run_in_child([] {
        korvel::shutdown(); // the tables gone, whatever ran before in this process
        Point3 p{1, 2, 3};
        korvel::rotate_points_about(1, &p, {0, 0, 0}, 0, 0, 0);
        std::fputs("returned", stdout);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nTrig tables not initialized.\n");
}

} // namespace
