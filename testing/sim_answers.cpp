#include "sim_answers.h"

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim_device.h"
#include "sim_json_reply.h"

namespace nq::sim {

namespace {

// What the rows share: the settings kept by name (wire values as JSON texts),
// per-joint settings, the frames, the arm and the runtime clock.
struct Controller {
    std::mutex mutex;
    std::map<std::string, std::string> kept;
    std::map<std::string, std::map<int, long long>> per_joint;  // name -> joint (from 1) -> value
    std::map<std::string, std::string> tool_frames;             // name -> "pose", "payload", "position" members
    std::map<std::string, std::string> work_frames;             // name -> "pose" member
    std::shared_ptr<ArmMotion> arm;
    int joints = 6;
    Clock::time_point started = Clock::now();

    // Caller holds mutex.
    std::string kept_or(const std::string& name, const std::string& fallback) const {
        const auto it = kept.find(name);
        return it != kept.end() ? it->second : fallback;
    }
    // One value per joint: the kept one, else fallback.
    std::string joint_values(const std::string& name, long long fallback) const {
        const auto it = per_joint.find(name);
        std::string out = "[";
        for (int j = 1; j <= joints; ++j) {
            long long v = fallback;
            if (it != per_joint.end()) {
                if (const auto set = it->second.find(j); set != it->second.end()) v = set->second;
            }
            out += (j > 1 ? "," : "") + std::to_string(v);
        }
        return out + "]";
    }
};

std::string quoted(const std::string& s) {
    Json o(cJSON_CreateString(s.c_str()), cJSON_Delete);
    return json_text(o.get());
}

template <class T, std::size_t N>
std::string numbers_text(const std::array<T, N>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < N; ++i) out += (i ? "," : "") + std::to_string(values[i]);
    return out + "]";
}

std::string member(const std::string& key, const std::string& value) { return ",\"" + key + "\":" + value; }

using Build = std::function<Reply(Controller&, const Request&)>;

// A member of a report: its key and how its value is read (caller holds the mutex).
struct Field {
    const char* key;
    std::function<std::string(const Controller&)> value;
};

Field fixed(const char* key, std::string value) {
    return {key, [value = std::move(value)](const Controller&) { return value; }};
}
// A setting kept by name, or its value before any setting.
Field kept(const char* key, const char* name, std::string fallback) {
    return {key, [name, fallback = std::move(fallback)](const Controller& c) { return c.kept_or(name, fallback); }};
}
Field joints_of(const char* key, const char* name, long long fallback) {
    return {key, [name, fallback](const Controller& c) { return c.joint_values(name, fallback); }};
}
Field each_joint(const char* key, long long value) { return joints_of(key, "", value); }
Field arm_joints(const char* key) {
    return {key, [](const Controller& c) {
                Joints j = c.arm->joints();
                std::string out = "[";
                for (int i = 0; i < c.joints; ++i)
                    out += (i ? "," : "") + std::to_string(std::llround(j[static_cast<std::size_t>(i)] * 1000.0));
                return out + "]";
            }};
}

// The setting is accepted: request members listed in keep are kept under
// their own names; the reply is {"command": word, key: true}.
Build accept(const char* key, std::vector<const char*> keep = {}) {
    return [key, keep = std::move(keep)](Controller& c, const Request& r) {
        std::lock_guard<std::mutex> lock(c.mutex);
        for (const char* k : keep)
            if (const cJSON* v = r.member(k)) c.kept[k] = json_text(v);
        return answer_flag(r.command, key, true);
    };
}

// A setting of one joint, sent as [joint, value] under key (also the
// acknowledgement's member) and kept per joint under name.
Build accept_joint(const char* key, const char* name) {
    return [key, name](Controller& c, const Request& r) {
        std::lock_guard<std::mutex> lock(c.mutex);
        const cJSON* pair = r.member(key);
        const cJSON* joint = cJSON_GetArrayItem(pair, 0);
        const cJSON* value = cJSON_GetArrayItem(pair, 1);
        const int j = cJSON_IsNumber(joint) ? joint->valueint : 0;
        const bool ok = j >= 1 && j <= c.joints && cJSON_IsNumber(value);
        if (ok) c.per_joint[name][j] = std::llround(value->valuedouble);
        return answer_flag(r.command, key, ok);
    };
}

// The controller models nothing behind the command and says no.
Build refuse(const char* key) {
    return [key](Controller&, const Request& r) { return answer_flag(r.command, key, false); };
}

// A report of the simulated state: {"state": word, fields...}.
Build report(const char* word, std::vector<Field> fields) {
    return [word, fields = std::move(fields)](Controller& c, const Request&) {
        std::lock_guard<std::mutex> lock(c.mutex);
        std::string text = "{\"state\":\"" + std::string(word) + "\"";
        for (const Field& f : fields) text += member(f.key, f.value(c));
        return answer(text + "}");
    };
}

// A command that moves the arm where it stands and ends with its finish notice.
Build accept_and_finish(const char* key) {
    return [key](Controller&, const Request& r) {
        return answer_flag(r.command, key, true) + answer(finish_notice(0, true));
    };
}

// A joint step: [joint, step in thousandths of a degree], played as a joint move.
Reply joint_step(Controller& c, const Request& r) {
    const cJSON* pair = r.member("joint_step");
    const cJSON* joint = cJSON_GetArrayItem(pair, 0);
    const cJSON* step = cJSON_GetArrayItem(pair, 1);
    const int j = cJSON_IsNumber(joint) ? joint->valueint : 0;
    if (j < 1 || j > c.joints || !cJSON_IsNumber(step)) return answer_flag(r.command, "step_state", false);
    Joints target = c.arm->joints();
    target[static_cast<std::size_t>(j - 1)] += step->valuedouble / 1000.0;
    c.arm->play({target}, "movej", r.connection);
    return no_answer();
}

// A frame named by the request: its members from the store, or the
// controller's refusal when there is none of that name.
Build given_frame(const char* word, const char* name_key, bool tool) {
    return [word, name_key, tool](Controller& c, const Request& r) {
        std::lock_guard<std::mutex> lock(c.mutex);
        const std::string name = text_member(r, name_key);
        const auto& frames = tool ? c.tool_frames : c.work_frames;
        const auto it = frames.find(name);
        if (it == frames.end()) return answer("{\"state\":\"" + std::string(word) + "\",\"get_state\":false}");
        return answer("{\"state\":\"" + std::string(word) + "\"" + member(name_key, quoted(name)) + it->second + "}");
    };
}

std::string tool_members(const Request& r, const char* pose_key) {
    const cJSON* pose = r.member(pose_key);
    const cJSON* payload = r.member("payload");
    const cJSON* position = r.member("position");
    return member("pose", pose ? json_text(pose) : "[0,0,0,0,0,0]") +
           member("payload", payload ? json_text(payload) : "0") +
           member("position", position ? json_text(position) : "[0,0,0]");
}

// Frame changes: key is the acknowledgement's member; store puts the
// request's frame into the store (or takes it out), false when it may not.
Build frame_change(const char* key, const char* name_key, bool tool,
                   std::function<bool(std::map<std::string, std::string>&, const std::string&, const Request&)> store) {
    return [key, name_key, tool, store = std::move(store)](Controller& c, const Request& r) {
        std::lock_guard<std::mutex> lock(c.mutex);
        const bool ok = store(tool ? c.tool_frames : c.work_frames, text_member(r, name_key), r);
        return answer_flag(r.command, key, ok);
    };
}

bool put_tool(std::map<std::string, std::string>& frames, const std::string& name, const Request& r) {
    frames[name] = tool_members(r, "tool_pose");
    return true;
}
bool put_work(std::map<std::string, std::string>& frames, const std::string& name, const Request& r) {
    const cJSON* pose = r.member("frame_pose");
    frames[name] = member("pose", pose ? json_text(pose) : "[0,0,0,0,0,0]");
    return true;
}
bool erase_frame(std::map<std::string, std::string>& frames, const std::string& name, const Request&) {
    return frames.erase(name) > 0;
}

Reply system_runtime(Controller& c, const Request&) {
    std::lock_guard<std::mutex> lock(c.mutex);
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - c.started).count();
    return answer("{\"state\":\"get_system_runtime\"" + member("day", std::to_string(s / 86400)) +
                  member("hour", std::to_string(s / 3600 % 24)) + member("min", std::to_string(s / 60 % 60)) +
                  member("sec", std::to_string(s % 60)) + "}");
}

Reply clear_runtime(Controller& c, const Request& r) {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.started = Clock::now();
    return answer_flag(r.command, "clear_state", true);
}

struct Row {
    const char* word;
    Build build;
};

std::vector<Row> rows() {
    const Build ack_state = accept("set_state");
    return {
        // Arm state.
        {"get_joint_degree", report("joint_degree", {arm_joints("joint")})},
        {"get_current_joint_temperature",
         report("current_joint_temperature", {each_joint("joint_temperature", 30000)})},
        {"get_current_joint_current", report("current_joint_current", {each_joint("joint_current", 0)})},
        {"get_current_joint_voltage", report("current_joint_voltage", {each_joint("joint_voltage", 48000)})},
        {"get_arm_all_state", report("arm_all_state", {{"all_state",
                                                        [](const Controller& c) {
                                                            return "{\"temperature\":" + c.joint_values("", 30000) +
                                                                   ",\"current\":" + c.joint_values("", 0) +
                                                                   ",\"voltage\":" + c.joint_values("", 48000) +
                                                                   ",\"en_flag\":" + c.joint_values("en_state", 1) +
                                                                   ",\"err_flag\":" + c.joint_values("", 0) +
                                                                   ",\"err\":[0]}";
                                                        }}})},
        {"get_arm_plan_num", report("arm_plan_num", {fixed("plan_num", "0")})},
        {"set_init_pose", accept("init_pose", {"init_pose"})},
        {"get_init_pose", report("init_pose", {kept("init_pose", "init_pose", "[0,0,0,0,0,0]")})},
        {"set_install_pose", ack_state},
        {"get_controller_state", report("controller_state", {fixed("voltage", "48000"), fixed("current", "1000"),
                                                             fixed("temperature", "30000"), fixed("err_flag", "0")})},
        // Power on is sent as 1, off as 64; the state reads 1 or 0.
        {"set_arm_power",
         [](Controller& c, const Request& r) {
             std::lock_guard<std::mutex> lock(c.mutex);
             c.kept["power_state"] = int_member(r, "arm_power") == 1 ? "1" : "0";
             return answer_flag(r.command, "arm_power", true);
         }},
        {"get_arm_power_state", report("arm_power_state", {kept("power_state", "power_state", "1")})},
        {"get_arm_hardware_version", report("arm_hardware_version", {fixed("version", "\"SIM-1.0\"")})},
        {"get_log_file", refuse("set_state")},
        {"get_system_runtime", system_runtime},
        {"clear_system_runtime", clear_runtime},
        {"get_joint_odom", report("get_joint_odom", {each_joint("odom", 0)})},
        {"clear_joint_odom", accept("clear_state")},
        {"get_tool_software_version", report("tool_software_version", {fixed("version", "256")})},

        // Joints.
        {"set_joint_zero_pos", accept("joint_zero_pos")},
        {"set_joint_max_speed", accept("joint_max_speed")},
        {"set_joint_max_acc", accept("joint_max_acc")},
        {"set_joint_min_pos", accept("joint_min_pos")},
        {"set_joint_max_pos", accept("joint_max_pos")},
        {"set_joint_en_state", accept_joint("joint_en_state", "en_state")},
        {"get_joint_en_state", report("joint_en_state", {joints_of("en_state", "en_state", 1)})},
        {"get_joint_err_flag", report("joint_err_flag", {each_joint("err_flag", 0), each_joint("brake_state", 0)})},
        {"get_joint_software_version", report("joint_software_version", {each_joint("version", 256)})},
        {"set_joint_drive_max_speed", accept_joint("joint_max_speed", "drive_speed")},
        {"set_joint_drive_max_acc", accept_joint("joint_max_acc", "drive_acc")},
        {"set_joint_drive_min_pos", accept_joint("joint_min_pos", "drive_min_pos")},
        {"set_joint_drive_max_pos", accept_joint("joint_max_pos", "drive_max_pos")},
        {"get_joint_drive_max_speed",
         report("get_joint_drive_max_speed", {joints_of("joint_speed", "drive_speed", 30000)})},
        {"get_joint_drive_max_acc", report("get_joint_drive_max_acc", {joints_of("joint_acc", "drive_acc", 50000)})},
        {"get_joint_drive_min_pos",
         report("get_joint_drive_min_pos", {joints_of("min_pos", "drive_min_pos", -178000)})},
        {"get_joint_drive_max_pos", report("get_joint_drive_max_pos", {joints_of("max_pos", "drive_max_pos", 178000)})},
        // No calibration is modelled.
        {"start_calibrate", refuse("calibrate_state")},
        {"stop_calibrate", refuse("calibrate_state")},
        {"get_calibrate_state", report("calibrate_state", {each_joint("joint_state", 0), each_joint("err", 0),
                                                           fixed("calibrate_state", "0")})},
        {"auto_fix_joint_over_soft_limit", accept_and_finish("set_state")},

        // Arm settings.
        {"set_arm_max_line_speed", accept("arm_line_speed", {"arm_line_speed"})},
        {"set_arm_max_line_acc", accept("arm_line_acc", {"arm_line_acc"})},
        {"set_arm_max_angular_speed", accept("arm_angular_speed", {"arm_angular_speed"})},
        {"set_arm_max_angular_acc", accept("arm_angular_acc", {"arm_angular_acc"})},
        {"get_arm_max_line_speed", report("arm_max_line_speed", {kept("arm_line_speed", "arm_line_speed", "250")})},
        {"get_arm_max_line_acc", report("arm_max_line_acc", {kept("arm_line_acc", "arm_line_acc", "1600")})},
        {"get_arm_max_angular_speed",
         report("arm_max_angular_speed", {kept("arm_angular_speed", "arm_angular_speed", "600")})},
        {"get_arm_max_angular_acc",
         report("arm_max_angular_acc", {kept("arm_angular_acc", "arm_angular_acc", "4000")})},
        {"set_arm_init", accept("arm_init")},
        {"set_DH_data", accept("set_state", {"data"})},
        {"get_DH_data", report("DH_data", {kept("data", "data", "[2405,2560,2100,1150,1440]")})},
        {"set_joint_zero_offset", ack_state},
        {"set_arm_dynamic_parm", ack_state},
        {"set_arm_servo", accept("arm_servo")},
        {"set_system_state_servo", accept("servo_state")},
        {"set_teach_frame", accept("set_state", {"frame_type"})},
        {"get_teach_frame", report("get_teach_frame", {kept("frame_type", "frame_type", "0")})},

        // Frames.
        {"set_auto_tool_frame", accept("auto_tool_frame")},
        {"generate_auto_tool_frame", frame_change("auto_tool_frame", "tool_name", true, put_tool)},
        {"set_manual_tool_frame", frame_change("manual_tool_frame", "tool_name", true, put_tool)},
        {"update_tool_frame", frame_change("update_state", "tool_name", true, put_tool)},
        {"set_change_tool_frame",
         frame_change("change_tool_frame", "tool_name", true,
                      [](auto& frames, const std::string& name, const Request&) { return frames.count(name) > 0; })},
        {"set_delete_tool_frame", frame_change("delete_tool_frame", "tool_name", true, erase_frame)},
        {"get_tool_frame", given_frame("given_tool_frame", "tool_name", true)},
        {"set_payload", ack_state},
        {"set_none_payload", ack_state},
        {"set_auto_work_frame", accept("auto_work_frame")},
        {"set_manual_work_frame", frame_change("manual_work_frame", "frame_name", false, put_work)},
        {"update_work_frame", frame_change("update_state", "frame_name", false, put_work)},
        {"set_delete_work_frame", frame_change("delete_work_frame", "frame_name", false, erase_frame)},
        {"get_work_frame", given_frame("given_work_frame", "frame_name", false)},

        // Motion: waypoint lists, steps, force-position moves.
        {"add_waypoint", accept("waypoint_state")},
        {"start_waypoint", accept("waypoint_state")},
        {"clear_waypoint", accept("waypoint_state")},
        {"stop_waypoint", accept("waypoint_state")},
        {"timer", accept("wait_time")},
        {"set_joint_step", joint_step},
        // No kinematics: a Cartesian step ends where it began.
        {"set_pos_step", [](Controller&, const Request&) { return answer(finish_notice(0, true)); }},
        {"set_ort_step", [](Controller&, const Request&) { return answer(finish_notice(0, true)); }},
        {"Start_Force_Position_Move", ack_state},
        {"Stop_Force_Position_Move", ack_state},
        {"Force_Position_Move", report("Force_Position_State", {arm_joints("joint"), fixed("arm_err", "0")})},

        // Programs.
        {"popup", accept("popup_result")},
    };
}

}  // namespace

void install_default_answers(SimController& sim, std::shared_ptr<ArmMotion> arm, const StartupProfile& profile) {
    auto c = std::make_shared<Controller>();
    c->arm = std::move(arm);
    c->joints = profile.joints;
    c->tool_frames[profile.tool_name] = member("pose", numbers_text(profile.tool_pose)) +
                                        member("payload", std::to_string(profile.tool_payload)) +
                                        member("position", numbers_text(profile.tool_centre));
    c->work_frames[profile.work_name] = member("pose", numbers_text(profile.work_pose));
    for (Row& row : rows())
        sim.on_default(row.word, [c, build = std::move(row.build)](const Request& r) { return build(*c, r); });
}

}  // namespace nq::sim
