// Request texts byte for byte as the controller receives them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "commands/request.h"
#include "nq_status.h"

using nq::cmd::Conn;
using nq::cmd::Request;
using nq::cmd::RequestText;

namespace {

// Builds requests in memory and compares their printed text byte for byte, with no connection
// involved. Members print in the order they were added. A value that cannot be sent is reported by
// print, not by the call that added it, so calls can be chained freely. printed folds both
// outcomes into one string, the text or "status " with its number, and arm supplies the joint
// count that per-joint arrays follow.
std::string printed(const Request& r, std::size_t cap = nq::cmd::kRequestBytes) {
    RequestText t;
    int st = r.print(t, cap);
    if (st != NQ_OK) return "status " + std::to_string(st);
    return std::string(t.data, t.len);
}

Conn arm(int joints) {
    Conn c;
    c.joints = joints;
    c.seventh = joints == 7;
    return c;
}

}  // namespace

TEST(Request, CommandAloneAndMembersInOrder) {
    EXPECT_EQ(printed(Request("get_joint_degree")), "{\n\t\"command\":\t\"get_joint_degree\"\n}\r\n");
    Request r("set_joint_max_speed");
    const int v[2] = {1, 30000};
    r.ints("joint_max_speed", v, 2).flag("enable", false).text("ip", "192.168.1.10");
    EXPECT_EQ(printed(r),
              "{\n\t\"command\":\t\"set_joint_max_speed\",\n\t\"joint_max_speed\":\t[1, 30000],\n"
              "\t\"enable\":\tfalse,\n\t\"ip\":\t\"192.168.1.10\"\n}\r\n");
}

TEST(Request, NestedObjectAndEmptyObject) {
    Request r("set_realtime_push");
    r.object("custom", Request::empty());
    EXPECT_EQ(printed(r), "{\n\t\"command\":\t\"set_realtime_push\",\n\t\"custom\":\t{\n\t}\n}\r\n");
    Request s("x");
    // The temporary request lives until the end of the statement, so moving from the result of the
    // chained call is valid.
    s.object("custom", std::move(Request::empty().flag("hand", true)));
    EXPECT_EQ(printed(s), "{\n\t\"command\":\t\"x\",\n\t\"custom\":\t{\n\t\t\"hand\":\ttrue\n\t}\n}\r\n");
}

TEST(Request, ScalingTruncatesTowardZeroInSinglePrecision) {
    struct Case {
        float product;
        // The fraction is cut, not rounded: -1.5 goes out as -1, 1570.8 as 1570 and 0.9999 as 0.
        // The last case is the lowest 32-bit integer, which a float holds exactly and which must
        // still pass.
        const char* wire;
    } cases[] = {
        {180.0f / 6.0f * 1000.0f, "30000"},
        {135.5f * 1000.0f, "135500"},
        {-0.0015f * 1000.0f, "-1"},
        {1.5708f * 1000.0f, "1570"},
        {0.9999f, "0"},
        {-2147483648.0f, "-2147483648"},
    };
    for (const Case& c : cases) {
        Request r("c");
        r.scaled("v", c.product);
        EXPECT_EQ(printed(r), std::string("{\n\t\"command\":\t\"c\",\n\t\"v\":\t") + c.wire + "\n}\r\n") << c.product;
    }
}

TEST(Request, UnroundedProductKeepsItsFraction) {
    Request r("c");
    r.unrounded("payload", 1.5f * 1000.0f).unrounded("f", 0.25f * 10.0f);
    EXPECT_EQ(printed(r), "{\n\t\"command\":\t\"c\",\n\t\"payload\":\t1500,\n\t\"f\":\t2.5\n}\r\n");
}

TEST(Request, ValuesThatCannotBeSentAreRefused) {
    const float bad[] = {std::nanf(""), std::numeric_limits<float>::infinity(), 3.0e9f, -3.0e9f};
    for (float b : bad) {
        Request r("c");
        r.scaled("v", b);
        EXPECT_EQ(printed(r), "status 19") << b;
        Request u("c");
        // Infinity times zero is NaN, so both non-finite inputs arrive here as NaN while the
        // finite ones stay as they are. 3.0e9 is refused by scaled because it exceeds a 32-bit
        // integer; for unrounded, only the non-finite inputs are checked.
        u.unrounded("v", b * 0.0f + b);
        if (!std::isfinite(b)) {
            EXPECT_EQ(printed(u), "status 19") << b;
        }
    }
    Request n("c");
    n.text("name", nullptr);
    EXPECT_EQ(printed(n), "status 19");
}

TEST(Request, PerJointArraysFollowTheConnection) {
    const float deg[7] = {1.5f, -2.25f, 0.0f, 90.0f, -180.0f, 0.0015f, 7.0f};
    const char* six = "[1500, -2250, 0, 90000, -180000, 1]";
    const char* seven = "[1500, -2250, 0, 90000, -180000, 1, 7000]";
    // Both runs pass the same seven values; with six joints the seventh is left out rather than
    // sent as zero.
    for (int j : {6, 7}) {
        Request r("movej");
        r.joints("joint", deg, 1000.0f, arm(j));
        EXPECT_EQ(printed(r),
                  std::string("{\n\t\"command\":\t\"movej\",\n\t\"joint\":\t") + (j == 7 ? seven : six) + "\n}\r\n");
    }
}

TEST(Request, PoseInMicrometresAndMilliradians) {
    Pose p{};
    // Positions are multiplied by 1000000 and angles by 1000, then cut: 0.1 becomes 100000, 0.05
    // becomes 50000 and 1.5708 becomes 1570.
    p.position[0] = 0.1f;
    p.position[2] = 0.05f;
    p.euler.rz = 1.5708f;
    p.quaternion.w = 1.0f;  // never sent
    Request r("c");
    r.pose("tool_pose", p);
    EXPECT_EQ(printed(r), "{\n\t\"command\":\t\"c\",\n\t\"tool_pose\":\t[100000, 0, 50000, 0, 0, 1570]\n}\r\n");
}

TEST(Request, TextMustFitItsBufferWithCrLfAndZero) {
    // {"command":"<word>"} prints as 18 + len(word) characters.
    for (std::size_t cap : {std::size_t(300), std::size_t(500), std::size_t(1000)}) {
        // The 3 leaves room for CR, LF and the zero. With cap 300, 279 letters print as 297
        // characters, CR and LF make 299, and the zero takes the last byte.
        std::string fits(cap - 3 - 18, 'a');
        RequestText t;
        EXPECT_EQ(Request(fits.c_str()).print(t, cap), NQ_OK) << cap;
        EXPECT_EQ(t.len, static_cast<int>(cap - 1));
        EXPECT_EQ(t.data[t.len], '\0');
        // One letter more than fits.
        std::string over(cap - 2 - 18, 'a');
        EXPECT_EQ(Request(over.c_str()).print(t, cap), NQ_ERR_ARGUMENT) << cap;
        // t still held the text printed before; a refused print resets its length, so old text
        // cannot be sent by mistake.
        EXPECT_EQ(t.len, 0);
    }
    std::string huge(5000, 'a');
    RequestText t;
    EXPECT_EQ(Request(huge.c_str()).print(t, 1000), NQ_ERR_ARGUMENT);
}
