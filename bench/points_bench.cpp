// rotate_points, the starfield's per-frame transform, beside the same
// rotation done the usual way: a 3 x 3 float matrix on float points.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <korvel/korvel.h>

namespace {

constexpr uint32_t point_count = 1000;
constexpr int32_t steps = 1440; // the starfield's table size

// Points spread over the starfield's volume, in the same order every run.
std::vector<Point3> star_points() {
    std::vector<Point3> points(point_count);
    uint32_t state = 2024;
    auto next = [&state](int32_t range) {
        state = state * 1664525u + 1013904223u;
        return int32_t((state >> 8) % uint32_t(range));
    };
    for (Point3& p : points) {
        p.x = next(700) - 350;
        p.y = next(700) - 350;
        p.z = next(700) - 606;
    }
    return points;
}

void rotate_points_1000(benchmark::State& state) {
    if (trig_steps != steps) init_trig(steps, "");
    focal_length = 256;
    std::vector<Point3> points = star_points();
    // A small turn about all three axes, as in the middle of an episode;
    // the sign alternates so that the points stay where they started.
    int32_t turn = 6;
    for (auto _ : state) {
        rotate_points(point_count, points.data(), turn, -turn, turn);
        turn = -turn;
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * point_count));
}
BENCHMARK(rotate_points_1000);

struct FloatPoint {
    float x, y, z;
};

using Matrix = std::array<std::array<float, 3>, 3>;

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) p[i][j] += a[i][k] * b[k][j];
    return p;
}

// The turn rotate_points makes for angles (a, -a, a): about x, then y, then
// z, each in the sense rotate_points turns.
Matrix turn_matrix(int32_t a) {
    const double r = 2.0 * M_PI * a / steps;
    const float c = float(std::cos(r)), s = float(std::sin(r));
    const Matrix about_x = {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    const Matrix about_y = {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}}; // angle -a
    const Matrix about_z = {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    return product(about_z, product(about_y, about_x));
}

void float_matrix_1000(benchmark::State& state) {
    std::vector<FloatPoint> points;
    for (const Point3& p : star_points()) points.push_back({float(p.x), float(p.y), float(p.z)});
    const Matrix turns[2] = {turn_matrix(6), turn_matrix(-6)};
    const float eye = 256.0f; // the same pivot: the viewer
    int which = 0;
    for (auto _ : state) {
        const Matrix& m = turns[which];
        for (FloatPoint& p : points) {
            const float x = p.x, y = p.y, z = p.z + eye;
            p.x = m[0][0] * x + m[0][1] * y + m[0][2] * z;
            p.y = m[1][0] * x + m[1][1] * y + m[1][2] * z;
            p.z = m[2][0] * x + m[2][1] * y + m[2][2] * z - eye;
        }
        which ^= 1;
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * point_count));
}
BENCHMARK(float_matrix_1000);

} // namespace
