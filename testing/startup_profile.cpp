/*
 * Turns a StartupProfile into the reply texts of a simulated controller and registers them by
 * request word. One installer covers the nine start-up queries with fixed, optionally delayed
 * texts; the other covers further queries and commands, where a command's answer depends on the
 * numbers in the request. Texts are built while installing, so changing the profile afterwards
 * does not alter them. Strings from the profile are pasted in unescaped and must therefore be
 * valid inside JSON quotes.
 */
#include "startup_profile.h"

#include <sstream>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

// Writes a comma before each element but the first, so {1, 2, 3} gives [1,2,3]. Doubles are
// printed with the stream's default six significant digits.
template <class T, std::size_t N>
std::string array_text(const std::array<T, N>& v) {
    std::ostringstream out;
    out << '[';
    for (std::size_t i = 0; i < N; ++i) out << (i ? "," : "") << v[i];
    out << ']';
    return out.str();
}

// For example, value 30000 and count 3 give [30000,30000,30000]; a count of 0 gives [].
std::string repeated(int value, int count) {
    std::ostringstream out;
    out << '[';
    for (int i = 0; i < count; ++i) out << (i ? "," : "") << value;
    out << ']';
    return out.str();
}

}  // namespace

std::string software_info_reply(const StartupProfile& p) {
    return "{\"state\":\"arm_software_info\",\"Product_version\":\"" + p.product_version +
           "\",\"algorithm_info\":{\"version\":\"1.4.8\"},"
           "\"ctrl_info\":{\"build_time\":\"2026-01-01\",\"version\":\"1.0\"},"
           "\"dynamic_info\":{\"model_version\":\"1\"},"
           "\"plan_info\":{\"build_time\":\"2026-01-01\",\"version\":\"1.0\"}}";
}

std::string tool_frame_reply(const StartupProfile& p) {
    return "{\"state\":\"current_tool_frame\",\"tool_name\":\"" + p.tool_name +
           "\",\"pose\":" + array_text(p.tool_pose) + ",\"payload\":" + std::to_string(p.tool_payload) +
           ",\"position\":" + array_text(p.tool_centre) + "}";
}

std::string work_frame_reply(const StartupProfile& p) {
    return "{\"state\":\"current_work_frame\",\"frame_name\":\"" + p.work_name +
           "\",\"pose\":" + array_text(p.work_pose) + "}";
}

std::string install_pose_reply(const StartupProfile& p) {
    return "{\"state\":\"install_pose\",\"pose\":" + array_text(p.install) + "}";
}

// All four limit replies share this shape. The word is the reply's "state", which lacks the "get_"
// of the request, and the key names the array.
std::string joint_limits_reply(const std::string& word, const std::string& key, int value, int joints) {
    return "{\"state\":\"" + word + "\",\"" + key + "\":" + repeated(value, joints) + "}";
}

std::string realtime_push_reply(const StartupProfile& p) {
    return "{\"state\":\"get_realtime_push\",\"cycle\":" + std::to_string(p.push_cycle) +
           ",\"enable\":" + (p.push_enable ? "true" : "false") + ",\"port\":" + std::to_string(p.push_port) +
           ",\"ip\":\"" + p.push_ip +
           "\",\"custom\":{\"expand_state\":false,\"joint_speed\":false,\"lift_state\":false,"
           "\"arm_current_status\":false,\"hand\":false,\"aloha_state\":false}}";
}

// The array is static, so the returned reference stays valid. Its words match those
// install_startup_profile registers; a query added here needs an answer there too.
const std::array<const char*, 9>& startup_queries() {
    static const std::array<const char*, 9> words = {
        "get_arm_software_info", "get_current_tool_frame", "get_current_work_frame",
        "get_install_pose",      "get_joint_max_speed",    "get_joint_max_acc",
        "get_joint_min_pos",     "get_joint_max_pos",      "get_realtime_push"};
    return words;
}

void install_startup_profile(SimController& sim, const StartupProfile& p) {
    // Capturing p by reference is fine because this helper is used only before the function
    // returns.
    auto later = [&p](const std::string& text) { return answer_after(p.reply_delay, text); };
    sim.on("get_arm_software_info", later(software_info_reply(p)));
    sim.on("get_current_tool_frame", later(tool_frame_reply(p)));
    sim.on("get_current_work_frame", later(work_frame_reply(p)));
    sim.on("get_install_pose", later(install_pose_reply(p)));
    sim.on("get_joint_max_speed", later(joint_limits_reply("joint_max_speed", "joint_speed", p.joint_speed, p.joints)));
    sim.on("get_joint_max_acc", later(joint_limits_reply("joint_max_acc", "joint_acc", p.joint_acc, p.joints)));
    sim.on("get_joint_min_pos", later(joint_limits_reply("joint_min_pos", "min_pos", p.joint_min_pos, p.joints)));
    sim.on("get_joint_max_pos", later(joint_limits_reply("joint_max_pos", "max_pos", p.joint_max_pos, p.joints)));
    sim.on("get_realtime_push", later(realtime_push_reply(p)));
}

std::vector<CommandAnswer> driver_command_answers(const StartupProfile& p) {
    // Builds both outcomes from one head, so they differ in the flag alone:
    // {"command":"set_joint_teach","joint_teach":true} and the same with false.
    auto done = [](const char* word, const char* key) {
        const std::string head = std::string("{\"command\":\"") + word + "\",\"" + key + "\":";
        return CommandAnswer{word, head + "true}", head + "false}"};
    };
    // The query rows give only a word and a reply. Their refusal stays empty, which the installer
    // takes as a sign to skip the number check.
    return {
        {"get_arm_software_version",
         "{\"state\":\"arm_software_version\",\"Plan_version\":4352,\"Ctrl_version\":4096,"
         "\"Real-time_Kernal1\":256,\"Real-time_Kernal2\":257,\"Product_version\":\"" +
             p.product_version + "\"}"},
        {"get_total_tool_frame", "{\"state\":\"total_tool_frame\",\"tool_names\":[\"" + p.tool_name + "\"]}"},
        {"get_total_work_frame", "{\"state\":\"total_work_frame\",\"frame_names\":[\"" + p.work_name + "\"]}"},
        {"get_collision_stage", "{\"state\":\"get_collision_stage\",\"collision_stage\":0}"},
        done("set_change_work_frame", "change_work_frame"),
        done("set_collision_stage", "collision_state"),
        done("clear_system_err", "clear_state"),
        done("set_joint_clear_err", "joint_clear_err"),
        done("set_joint_teach", "joint_teach"),
        done("set_pos_teach", "pos_teach"),
        done("set_ort_teach", "ort_teach"),
        done("set_stop_teach", "stop_teach"),
    };
}

void install_driver_command_answers(SimController& sim, const StartupProfile& p) {
    for (const auto& row : driver_command_answers(p)) {
        if (row.refusal.empty()) {
            sim.on(row.word, answer(row.reply));
            continue;
        }
        // The row is copied because the vector it sits in is gone after the loop, and the joint
        // count because p may be a temporary default profile.
        sim.on(row.word, [row, joints = p.joints](const Request& r) {
            Numbers n(r);
            // Called for its check, not its result: n remembers a joint out of range. With six
            // joints, "teach_joint" 7 brings the refusal, while a request without the member
            // counts as joint 1 and passes.
            n.whole_or("teach_joint", 1, whole_in(1, joints));
            return answer(n.all().ok() ? row.reply : row.refusal);
        });
    }
}

}  // namespace nq::sim
