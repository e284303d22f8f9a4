// Tool point 0.1785 m along the flange's z axis; joint angles between radians and degrees.
#include <gtest/gtest.h>

#include <cmath>

#include "command_result.h"
#include "pose_math.h"

namespace {

struct ToolCase {
    const char* name;
    double x, y, z, qw, qx, qy, qz;
    double ex, ey, ez;
};

TEST(ComputeToolPosition, FlangeZAxisFromTheQuaternion) {
    const double h = std::sqrt(0.5);
    const ToolCase cases[] = {
        {"identity at the origin", 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.1785},
        {"half turn about x", 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.1785},
        {"quarter turn about y, offset flange", 0.5, -0.25, 1, h, 0, h, 0, 0.5 + 0.1785, -0.25, 1},
        {"quarter turn about x", 0, 0, 0, h, h, 0, 0, 0, -0.1785, 0},
        {"quarter turn about z keeps z", 1, 2, 3, h, 0, 0, h, 1, 2, 3.1785},
    };
    for (const auto& c : cases) {
        const auto p = compute_tool_position(c.x, c.y, c.z, c.qw, c.qx, c.qy, c.qz);
        ASSERT_EQ(p.size(), 3u) << c.name;
        EXPECT_NEAR(p[0], c.ex, 1e-12) << c.name;
        EXPECT_NEAR(p[1], c.ey, 1e-12) << c.name;
        EXPECT_NEAR(p[2], c.ez, 1e-12) << c.name;
    }
}

// A joint sent in degrees (a float, as the library takes it) and read back in radians is the
// angle it was, within float precision: the old factors turned 1.57 into 1.569697.
TEST(JointAngleUnits, RadiansSurviveTheRoundTripThroughFloatDegrees) {
    for (const double radians : {1.57, 2.5, -3.1, 0.0001, 6.2}) {
        EXPECT_NEAR(static_cast<double>(to_degrees(radians)) * kDegToRad, radians, 1e-6) << radians;
    }
}

}  // namespace
