// Default start-up profile of the simulated controller: answers every query a
// connection start-up makes, so a test connects with
//     nq::sim::SimController sim;
//     nq::sim::install_startup_profile(sim);
//     int sock = Arm_Socket_Start("127.0.0.1", sim.port(), 5000);
// and then overrides the answers it cares about with sim.on(...).
#ifndef NQ_TESTING_STARTUP_PROFILE_H
#define NQ_TESTING_STARTUP_PROFILE_H

#include <array>
#include <string>
#include <vector>

#include "sim_controller.h"

namespace nq::sim {

struct StartupProfile {
    // "Product_version" of the software information: its tokens pick the arm
    // model and end sensor ("NQ41", "NQ51", "ZEV28", "-PG", ...).
    std::string product_version = "NQ41-T";
    int joints = 6;  // length of the per-joint limit arrays

    // Current frames on the wire: micrometres, thousandths of a radian, grams.
    std::string tool_name = "Arm_Tip";
    std::array<int, 6> tool_pose{0, 0, 0, 0, 0, 0};
    int tool_payload = 0;
    std::array<int, 3> tool_centre{0, 0, 0};
    std::string work_name = "World";
    std::array<int, 6> work_pose{0, 0, 0, 0, 0, 0};

    // Install angles in degrees, sent as they are.
    std::array<double, 3> install{0, 0, 0};

    // Joint limits on the wire: speeds and accelerations as deg/s / 6 * 1000,
    // positions in thousandths of a degree; one value for every joint.
    int joint_speed = 30000;
    int joint_acc = 50000;
    int joint_min_pos = -178000;
    int joint_max_pos = 178000;

    // Real-time push settings.
    int push_cycle = 1;
    bool push_enable = false;
    int push_port = 8089;
    std::string push_ip = "127.0.0.1";

    // How late every start-up answer comes (a slow controller).
    Millis reply_delay{0};
};

// The answer texts of the profile, by request word.
std::string software_info_reply(const StartupProfile& p);
std::string tool_frame_reply(const StartupProfile& p);
std::string work_frame_reply(const StartupProfile& p);
std::string install_pose_reply(const StartupProfile& p);
std::string joint_limits_reply(const std::string& word, const std::string& key, int value, int joints);
std::string realtime_push_reply(const StartupProfile& p);

// Installs answers for every start-up query.
void install_startup_profile(SimController& sim, const StartupProfile& p = {});

// The other commands the driver sends, as a controller that accepts them answers: settings,
// error clearing and teach commands succeed, queries give the profile's frames and versions.
// Each row is the request's word and the whole reply, and for the commands the reply to a
// request with a number the arm cannot hold (a teach joint it lacks, a speed that is not whole).
struct CommandAnswer {
    const char* word;
    std::string reply;
    std::string refusal = "";  // "": answered alike whatever its numbers
};
std::vector<CommandAnswer> driver_command_answers(const StartupProfile& p);
void install_driver_command_answers(SimController& sim, const StartupProfile& p = {});

// The start-up queries in the order a connection start-up asks them.
const std::array<const char*, 9>& startup_queries();

}  // namespace nq::sim

#endif  // NQ_TESTING_STARTUP_PROFILE_H
