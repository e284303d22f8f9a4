// The simulated gripper with an object between its fingers, driven through the
// library: a grasp that closes past the object stops on it and says so in its
// state, opening is free, and a gripper without an object moves as before.
#include "sim_gripper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library_arm_fixture.h"

namespace nq::sim {
namespace {

using test::LibraryArm;

constexpr int kObjectWidth = 400;
constexpr int kQuick = 1000;  // speed: 10,000 units a second
constexpr int kWaitSeconds = 5;

GripperState gripper_state(int sock) {
    GripperState g{};
    EXPECT_EQ(Get_Gripper_State(sock, &g), NQ_OK);
    return g;
}

struct Grasp {
    const char* name;
    std::function<int(int sock)> close;  // closes below the object
    int force;                           // "current_force" holding it
};

void PrintTo(const Grasp& g, std::ostream* out) { *out << g.name; }

class GripperGrasp : public LibraryArm, public ::testing::WithParamInterface<Grasp> {};

TEST_P(GripperGrasp, StopsOnTheObjectAndOpensFreely) {
    start();
    const auto gripper = arm_->gripper();
    ASSERT_NE(gripper, nullptr);
    gripper->place_object(kObjectWidth);
    ASSERT_EQ(GetParam().close(sock_), NQ_OK);  // its finish notice says it succeeded
    GripperState g = gripper_state(sock_);
    EXPECT_EQ(g.actpos, kObjectWidth);
    EXPECT_EQ(g.current_force, GetParam().force);
    EXPECT_EQ(g.mode, kSimGripperHolding);
    EXPECT_EQ(gripper->position(), kObjectWidth);
    EXPECT_TRUE(gripper->holding());

    ASSERT_EQ(Set_Gripper_Release_Block(sock_, kQuick, kWaitSeconds), NQ_OK);
    g = gripper_state(sock_);
    EXPECT_EQ(g.actpos, kSimGripperTravel);
    EXPECT_EQ(g.mode, 0);
    EXPECT_EQ(g.current_force, 0);
    EXPECT_FALSE(gripper->holding());
}

INSTANTIATE_TEST_SUITE_P(
    Moves, GripperGrasp,
    ::testing::Values(Grasp{"pick", [](int s) { return Set_Gripper_Pick_Block(s, kQuick, 250, kWaitSeconds); }, 250},
                      Grasp{"pick_on", [](int s) { return Set_Gripper_Pick_On_Block(s, kQuick, 600, kWaitSeconds); },
                            600},
                      Grasp{"position", [](int s) { return Set_Gripper_Position_Block(s, 100, kWaitSeconds); },
                            kSimGripperHoldForce}),
    [](const auto& info) { return std::string(info.param.name); });

class GripperObject : public LibraryArm {};

// One gripper through a sequence of moves; each row's state is read once it ended.
TEST_F(GripperObject, OnlyAMoveClosingPastTheObjectStopsOnIt) {
    start();
    const auto gripper = arm_->gripper();
    const auto to = [this](int position) { return Set_Gripper_Position_Block(sock_, position, kWaitSeconds); };
    const struct {
        const char* what;
        std::function<int()> move;
        int actpos, mode, force;
    } steps[] = {
        {"pick without an object", [&] { return Set_Gripper_Pick_Block(sock_, kQuick, 250, kWaitSeconds); }, 0, 0, 250},
        {"object placed narrower than the fingers' gap: opening below it",
         [&] {
             gripper->place_object(kObjectWidth);
             return to(300);
         },
         300, 0, 0},
        {"closing from below the object", [&] { return to(100); }, 100, 0, 0},
        {"opening past the object", [&] { return to(600); }, 600, 0, 0},
        {"closing, staying wider than the object", [&] { return to(500); }, 500, 0, 0},
        {"closing past the object", [&] { return to(200); }, kObjectWidth, kSimGripperHolding, kSimGripperHoldForce},
        {"closing on it again", [&] { return Set_Gripper_Pick_Block(sock_, kQuick, 70, kWaitSeconds); }, kObjectWidth,
         kSimGripperHolding, 70},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(step.move(), NQ_OK) << step.what;
        const GripperState g = gripper_state(sock_);
        EXPECT_EQ(g.actpos, step.actpos) << step.what;
        EXPECT_EQ(g.mode, step.mode) << step.what;
        EXPECT_EQ(g.current_force, step.force) << step.what;
    }
    // Taken away, the object no longer holds the fingers: they close on to the pick's target.
    gripper->remove_object();
    EXPECT_EQ(gripper->object(), 0);
    EXPECT_TRUE(eventually([&] { return gripper->position() == 0; }, std::chrono::seconds(5)));
    const GripperState g = gripper_state(sock_);
    EXPECT_EQ(g.actpos, 0);
    EXPECT_EQ(g.mode, 0);
    EXPECT_EQ(g.current_force, 70);
}

TEST(SimGripperHandle, RefusesAWidthOutsideTheTravel) {
    SimController sim;
    const auto gripper = install_gripper(sim);
    for (int width : {0, -1, kSimGripperTravel + 1}) EXPECT_THROW(gripper->place_object(width), std::invalid_argument);
    for (int width : {1, kSimGripperTravel}) {
        gripper->place_object(width);
        EXPECT_EQ(gripper->object(), width);
    }
}

}  // namespace
}  // namespace nq::sim
