// Tool point 0.1785 m along the flange's z axis.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
