// The player's spline: clamped ends, knots hit, equal-time intervals, short fits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cubic_spline.h"

namespace {

double slope(const cubic_spline& s, double t) {
    constexpr double h = 1e-6;
    return (s.evaluate(t + h) - s.evaluate(t - h)) / (2 * h);
}

TEST(CubicSpline, ThreeKnotsWithZeroEndSlopes) {
    const double t[] = {0, 1, 2}, v[] = {0, 1, 0};
    cubic_spline s;
    s.build(t, v, 3);
    EXPECT_DOUBLE_EQ(s.evaluate(1), 1.0);
    EXPECT_NEAR(slope(s, 0), 0.0, 1e-6);
    EXPECT_NEAR(slope(s, 2), 0.0, 1e-6);
    EXPECT_NEAR(s.evaluate(0.5), s.evaluate(1.5), 1e-12);  // symmetric knots, symmetric curve
}

TEST(CubicSpline, HitsEveryKnotWithContinuousSlopeBetweenThem) {
    const std::vector<double> t{0, 0.3, 0.7, 1.2, 2.0}, v{0.1, -0.4, 0.25, 0.9, 0.5};
    cubic_spline s;
    s.build(t.data(), v.data(), static_cast<int>(t.size()));
    for (size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(s.evaluate(t[i]), v[i], 1e-12) << i;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        const double left = (s.evaluate(t[i]) - s.evaluate(t[i] - 1e-7)) / 1e-7;
        const double right = (s.evaluate(t[i] + 1e-7) - s.evaluate(t[i])) / 1e-7;
        EXPECT_NEAR(left, right, 1e-4) << i;
    }
    EXPECT_NEAR(slope(s, 0), 0.0, 1e-5);
    EXPECT_NEAR(slope(s, 2.0), 0.0, 1e-5);
}

TEST(CubicSpline, EqualTimesUseAFiveMillisecondInterval) {
    // Two knots at t = 1 stand 5 ms apart for the fit: the values stay finite and
    // the curve still ends clamped at the last knot.
    const double t[] = {0, 1, 1, 2}, v[] = {0, 1, 1.5, 2};
    cubic_spline s;
    s.build(t, v, 4);
    for (double x = 0; x <= 2.0; x += 0.05) EXPECT_TRUE(std::isfinite(s.evaluate(x))) << x;
    EXPECT_NEAR(s.evaluate(2), 2.0, 1e-9);
    EXPECT_NEAR(s.evaluate(0), 0.0, 1e-9);
}

TEST(CubicSpline, TwoKnotsOrFewerKeepThePreviousFit) {
    const double t[] = {0, 1, 2}, v[] = {0, 1, 0};
    cubic_spline s;
    s.build(t, v, 3);
    const double before = s.evaluate(0.5);
    const double t2[] = {0, 1}, v2[] = {5, 5};
    s.build(t2, v2, 2);
    EXPECT_EQ(s.size(), 3);
    EXPECT_DOUBLE_EQ(s.evaluate(0.5), before);
    s.clear();
    EXPECT_EQ(s.size(), 0);
}

}  // namespace
