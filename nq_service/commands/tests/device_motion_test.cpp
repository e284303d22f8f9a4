// The device-motion wait's parameters that the gripper and hand do not use:
// no acknowledgement, an acknowledgement limit of its own, notices that must
// carry trajectory_connect 0, and a watch between looks (a device whose state
// is polled while it moves).
#include <functional>
#include <vector>

#include "command_fixture.h"
#include "commands/device_motion.h"
#include "commands/waits.h"

using namespace nq::test;
using namespace nq::cmd;

namespace {

class DeviceMotionWait : public Connected {
protected:
    // Answers "device_move": the acknowledgement (when asked), then the first notice.
    void script(bool acknowledge, const Slot_Plan_Feedback* first) {
        answer("device_move", [this, acknowledge, first] {
            if (acknowledge) publish(Set_Gripper_Release_Cmd, idx_, 0);
            if (first) publish(Move_Cmd, idx_, 0, *first, nq::slot::Mark::set_one);
        });
    }
    int run(const DeviceMotion& m) { return device_motion(sock_, Request("device_move"), m); }
};

constexpr int kLiftDevice = 3, kExpandDevice = 4;

TEST_F(DeviceMotionWait, WithoutAcknowledgementTheNoticeDecides) {
    const Slot_Plan_Feedback gripper{kGripper, 0}, own{kExpandDevice, 0};
    script(false, &gripper);
    EXPECT_EQ(run(device_move(nullptr, kExpandDevice, OtherNotice::fail, 3000)), NQ_ERR_OTHER_DEVICE);
    script(false, &own);
    EXPECT_EQ(run(device_move(nullptr, kExpandDevice, OtherNotice::fail, 3000)), NQ_OK);
    script(false, nullptr);
    EXPECT_EQ(run(device_move(nullptr, kExpandDevice, OtherNotice::fail, 100)), NQ_ERR_TIMEOUT);
}

TEST_F(DeviceMotionWait, AcknowledgementLimitOfItsOwn) {
    script(false, nullptr);
    DeviceMotion m = device_move(&Set_Gripper_Release_Cmd, kLiftDevice, OtherNotice::skip, kNoLimit);
    m.ack_limit = 150;
    const int start = Get_Program_Runtime();
    EXPECT_EQ(run(m), NQ_ERR_TIMEOUT);
    EXPECT_GE(since(start), 150);
}

// A lift-like move: connected segments and other devices are passed over; the
// watch polls between looks and may end the wait, unless a notice came.
TEST_F(DeviceMotionWait, WatchAndConnectedSegments) {
    struct Row {
        const char* what;
        Slot_Plan_Feedback first;
        std::vector<Slot_Plan_Feedback> fed;  // one per watch call while the record is empty
        Watch last;                           // returned once nothing is left to feed
        int expected;
    };
    const Row rows[] = {
        {"connected segment, then own", {kLiftDevice, 1}, {{kArm, 0}, {kLiftDevice, 0}}, {Watch::go_on, NQ_OK}, NQ_OK},
        {"notice without trajectory_connect",
         {kLiftDevice, -1},
         {},
         {Watch::end_unless_notice, NQ_ERR_NOT_COMPLETED},
         NQ_ERR_NOT_COMPLETED},
        {"watch ends the wait", {kGripper, 0}, {}, {Watch::end, NQ_ERR_SEND}, NQ_ERR_SEND},
    };
    for (const Row& r : rows) {
        script(true, &r.first);
        std::size_t next = 0;
        int watched = 0;
        DeviceMotion m = device_move(&Set_Gripper_Release_Cmd, kLiftDevice, OtherNotice::skip, kNoLimit);
        m.need_connect0 = true;
        m.watch = [&](const Conn& c) {
            ++watched;
            sleep_cp(kPollMs);
            if (nq::slot::ready(Move_Cmd, c.idx)) return Watch{};
            if (next < r.fed.size()) {
                publish(Move_Cmd, c.idx, 0, r.fed[next++], nq::slot::Mark::set_one);
                return Watch{};
            }
            return r.last;
        };
        EXPECT_EQ(run(m), r.expected) << r.what;
        EXPECT_GE(watched, 1) << r.what;
    }
}

// A notice that came while the watch decided to stop still counts.
TEST_F(DeviceMotionWait, NoticeDuringTheLastWatchWins) {
    script(true, nullptr);
    DeviceMotion m = device_move(&Set_Gripper_Release_Cmd, kLiftDevice, OtherNotice::skip, kNoLimit);
    m.need_connect0 = true;
    m.watch = [this](const Conn&) {
        publish(Move_Cmd, idx_, 0, Slot_Plan_Feedback{kLiftDevice, 0}, nq::slot::Mark::set_one);
        return Watch{Watch::end_unless_notice, NQ_ERR_NOT_COMPLETED};
    };
    EXPECT_EQ(run(m), NQ_OK);
}

}  // namespace
