// Derived moves in the several-arms rows: where the arms stand, the shift a
// MoveCartesianTool_Cmd asks for, and the pose a "movel" carries on the wire.
#ifndef NQ_COMMANDS_TESTS_SEVERAL_ARMS_MOVES_H
#define NQ_COMMANDS_TESTS_SEVERAL_ARMS_MOVES_H

#include <cjson/cJSON.h>

#include <string>

#include "nq_kinematics.h"
#include "several_arms_fixture.h"

namespace nq::test {

// Where every arm here stands (and stays: the rows are about what is sent): a pose at which tool and install
// angles show.
inline constexpr float kJoints[7] = {10.0f, -20.0f, 30.0f, 5.0f, 60.0f, -15.0f, 0.0f};
inline constexpr float kShift = 0.01f;  // metres along the tool's z

inline sim::SimArmConfig standing() {
    sim::SimArmConfig c;
    c.stands_still = true;
    c.joint.emplace();
    for (int i = 0; i < 7; ++i) (*c.joint)[i] = kJoints[i];
    return c;
}

// The "pose" member a "movel" carries for p.
inline std::string wire(const Pose& p) {
    const float v[6] = {p.position[0] * 1000000.0f, p.position[1] * 1000000.0f, p.position[2] * 1000000.0f,
                        p.euler.rx * 1000.0f,       p.euler.ry * 1000.0f,       p.euler.rz * 1000.0f};
    std::string out = "[";
    for (int i = 0; i < 6; ++i) out.append(i ? "," : "").append(std::to_string(static_cast<int>(v[i])));
    return out + "]";
}

// The pose of the nth "movel" arm a received.
inline std::string sent_pose(SimulatedArm& a, std::size_t nth = 0) {
    const auto r = a.sim->wait_request("movel", SeveralArms::kWait, nth);
    if (!r || !r->member("pose")) return "no movel";
    char* text = cJSON_PrintUnformatted(r->member("pose"));
    std::string out(text);
    cJSON_free(text);
    return out;
}

// The shift the process-wide kinematics compute now: right after an arm's own
// start, that arm's target.
inline std::string target_now() { return wire(Algo_Cartesian_Tool(kJoints, 0, 0, kShift)); }

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_SEVERAL_ARMS_MOVES_H
