#include "sim_answers.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim_device.h"
#include "sim_json_reply.h"

namespace nq::sim {

namespace {

std::string member(const std::string& key, const std::string& value) {
    std::string out = ",\"";
    out.append(key).append("\":").append(value);
    return out;
}

// A stored frame's members as wire texts; work frames use the pose only.
struct Frame {
    std::string pose = "[0,0,0,0,0,0]";
    std::string payload = "0";
    std::string position = "[0,0,0]";

    std::string members(bool tool) const {
        std::string out = member("pose", pose);
        if (tool) out.append(member("payload", payload)).append(member("position", position));
        return out;
    }
};
using Frames = std::map<std::string, Frame>;

// What the rows share: the settings kept by name (wire values as JSON texts),
// per-joint settings, the frames and the current ones, the arm and the
// runtime clock.
struct Controller {
    std::mutex mutex;
    std::map<std::string, std::string> kept;
    std::map<std::string, std::map<int, long long>> per_joint;  // name -> joint (from 1) -> value
    Frames tool_frames;
    Frames work_frames;
    std::string tool_now;
    std::string work_now;
    std::shared_ptr<ArmMotion> arm;
    int joints = 6;
    Clock::time_point started = Clock::now();

    Frames& frames(bool tool) { return tool ? tool_frames : work_frames; }
    std::string& current(bool tool) { return tool ? tool_now : work_now; }

    // The arm computes with the current frames (caller holds mutex).
    void frames_to_arm() {
        const auto pose_of = [](const Frame& f) {
            Pose6 p{};
            Json a(cJSON_Parse(f.pose.c_str()), cJSON_Delete);
            for (std::size_t i = 0; i < p.size(); ++i) {
                const cJSON* v = cJSON_GetArrayItem(a.get(), static_cast<int>(i));
                p[i] = cJSON_IsNumber(v) ? v->valuedouble / (i < 3 ? 1e6 : 1e3) : 0.0;
            }
            return p;
        };
        arm->set_frames(pose_of(tool_frames[tool_now]), pose_of(work_frames[work_now]));
    }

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
            if (j > 1) out += ',';
            out += std::to_string(v);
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
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ',';
        out += std::to_string(values[i]);
    }
    return out + "]";
}

// Numbers that may carry a fraction, as cJSON prints them.
template <std::size_t N>
std::string decimals_text(const std::array<double, N>& values) {
    Json a(cJSON_CreateDoubleArray(values.data(), static_cast<int>(N)), cJSON_Delete);
    return json_text(a.get());
}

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
// The arm's first c.joints values.
template <class Array>
std::string arm_values(const Controller& c, const Array& values) {
    std::string out = "[";
    for (int i = 0; i < c.joints; ++i) {
        if (i) out += ',';
        out += std::to_string(values[static_cast<std::size_t>(i)]);
    }
    return out + "]";
}
// What each joint reports of itself (kSimJoint*, sim_arm.h).
Field joint_readings(const char* key, const std::array<int, 7>& values) {
    return {key, [&values](const Controller& c) { return arm_values(c, values); }};
}
// The joints' error codes or enable flags as the arm has them.
Field joint_faults(const char* key, std::array<int, 7> ArmMotion::Faults::*which) {
    return {key, [which](const Controller& c) { return arm_values(c, c.arm->faults().*which); }};
}
std::string system_errors(const Controller& c) {
    const std::vector<int> errors = c.arm->faults().errors;
    std::string out = "[";
    for (std::size_t i = 0; i < errors.size(); ++i) out += (i ? "," : "") + std::to_string(errors[i]);
    return out + "]";
}
Field arm_joints(const char* key) {
    return {key, [](const Controller& c) {
                Joints j = c.arm->joints();
                std::string out = "[";
                for (int i = 0; i < c.joints; ++i) {
                    if (i) out += ',';
                    out += std::to_string(std::llround(j[static_cast<std::size_t>(i)] * 1000.0));
                }
                return out + "]";
            }};
}

// The setting is accepted when the arm holds every number of it (wire
// integers unless range says otherwise): request members listed in keep are
// kept under their own names; the reply is {"command": word, key: true}, or
// false when refused.
Build accept(const char* key, std::vector<const char*> keep = {}, Range range = kWhole) {
    return [key, keep = std::move(keep), range](Controller& c, const Request& r) {
        if (!Numbers(r).all(range).ok()) return answer_flag(r.command, key, false);
        std::lock_guard<std::mutex> lock(c.mutex);
        for (const char* k : keep)
            if (const cJSON* v = r.member(k)) c.kept[k] = json_text(v);
        return answer_flag(r.command, key, true);
    };
}
// As accept, for a member whose name other settings share: kept under name.
Build accept_as(const char* key, const char* request_member, const char* name, Range range) {
    return [key, request_member, name, range](Controller& c, const Request& r) {
        if (!Numbers(r).all(range).ok()) return answer_flag(r.command, key, false);
        std::lock_guard<std::mutex> lock(c.mutex);
        if (const cJSON* v = r.member(request_member)) c.kept[name] = json_text(v);
        return answer_flag(r.command, key, true);
    };
}

// What an accepted joint command does to the arm: the joint (from 1) and the value sent.
using JointEffect = std::function<void(ArmMotion& arm, int joint, int value)>;

// A setting of one joint, sent as [joint, value] under key (also the
// acknowledgement's member) and kept per joint under name, or handed to the arm.
Build accept_joint(const char* key, const char* name, JointEffect effect = nullptr) {
    return [key, name, effect = std::move(effect)](Controller& c, const Request& r) {
        std::lock_guard<std::mutex> lock(c.mutex);
        Numbers n(r);
        const cJSON* pair = r.member(key);
        const int j = n.whole(cJSON_GetArrayItem(pair, 0), whole_in(1, c.joints));
        const int value = n.whole(cJSON_GetArrayItem(pair, 1));
        if (n.ok() && effect) effect(*c.arm, j, value);
        if (n.ok() && !effect) c.per_joint[name][j] = value;
        return answer_flag(r.command, key, n.ok());
    };
}

// A command for one joint, sent as its number under key (also the
// acknowledgement's member): refused for a joint the arm does not have.
Build accept_joint_number(const char* key, JointEffect effect = nullptr) {
    return [key, effect = std::move(effect)](Controller& c, const Request& r) {
        Numbers n(r);
        const int j = n.whole(key, whole_in(1, c.joints));
        if (n.ok() && effect) effect(*c.arm, j, 0);
        return answer_flag(r.command, key, n.ok());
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
        if (!Numbers(r).all().ok()) return answer_flag(r.command, key, false);
        return answer_flag(r.command, key, true) + answer(finish_notice(0, true));
    };
}

// A joint step: [joint, step in thousandths of a degree, with its fraction],
// played as a joint move. The step stays within what a wire integer of
// thousandths holds, so the joint always has a wire value to report.
Reply joint_step(Controller& c, const Request& r) {
    Numbers n(r);
    const cJSON* pair = r.member("joint_step");
    const int j = n.whole(cJSON_GetArrayItem(pair, 0), whole_in(1, c.joints));
    const double step = n.fraction(cJSON_GetArrayItem(pair, 1), {kWhole.lo, kWhole.hi, false});
    n.whole_or("v", 0);
    if (!n.ok()) return answer_flag(r.command, "step_state", false);
    Joints target = c.arm->joints();
    target[static_cast<std::size_t>(j - 1)] += step / 1000.0;
    if (!c.arm->play({target}, "movej", r.connection)) return answer_flag(r.command, "step_state", false);
    return no_answer();
}

// The pose moved along (axis 0 to 2, by m) or turned about (3 to 5, by rad) an
// axis of the work frame; the tool stays where it is when it turns.
Pose6 moved_on_work_axis(const Pose6& from, std::size_t axis, double amount) {
    Pose6 to = from;
    if (axis < 3) {
        to[axis] += amount;
        return to;
    }
    Pose6 spin{};
    spin[axis] = amount;
    Transform t = transform_of(spin) * transform_of(from);
    t.t = {from[0], from[1], from[2]};
    return pose_of(t);
}

// The axis a step or jog names under key (0 to 5, as names lists them), if its
// command moves along (pos) or turns about (ort) such an axis.
std::optional<std::size_t> work_axis(const Request& r, const char* key, const char* const (&names)[6]) {
    const std::string name = text_member(r, key);
    const auto* found = std::find(std::begin(names), std::end(names), name);
    if (found == std::end(names)) return std::nullopt;
    const auto axis = static_cast<std::size_t>(found - std::begin(names));
    const bool turn = r.command.rfind("set_ort_", 0) == 0;
    if (turn != (axis >= 3)) return std::nullopt;
    return axis;
}

// A Cartesian step: the tool along a straight line by "step" (micrometres, or
// thousandths of a radian about the axis) along an axis of the work frame,
// its finish notice when it ends; refused when out of reach or while the arm
// is stopped.
Reply cartesian_step(Controller& c, const Request& r) {
    static const char* const kAxes[] = {"x_step", "y_step", "z_step", "rx_step", "ry_step", "rz_step"};
    Numbers n(r);
    const double step = n.fraction(r.member("step"), {kWhole.lo, kWhole.hi, false});
    const int v = n.whole_or("v", 100);
    const auto axis = work_axis(r, "step_type", kAxes);
    if (!n.all().ok() || !axis) return answer_flag(r.command, "step_state", false);
    const Pose6 to = moved_on_work_axis(c.arm->pose(), *axis, step / (*axis < 3 ? 1e6 : 1e3));
    if (!c.arm->move_line(to, v, r.connection, false)) return answer_flag(r.command, "step_state", false);
    return no_answer();
}

// A Cartesian jog: the tool along ("set_pos_teach") or about ("set_ort_teach")
// an axis of the work frame, "pos" or "neg", as far as the arm can go until
// "set_stop_teach"; refused while the arm is stopped or when it can go no
// further that way.
Reply cartesian_jog(Controller& c, const Request& r) {
    static const char* const kAxes[] = {"x", "y", "z", "rx", "ry", "rz"};
    constexpr double kJogReach = 1.0;  // m, or rad about the axis: beyond any arm's reach from where it stands
    Numbers n(r);
    const int v = n.whole_or("v", 100);
    const auto axis = work_axis(r, "teach_type", kAxes);
    const std::string direction = text_member(r, "direction");
    const char* key = r.command == "set_ort_teach" ? "ort_teach" : "pos_teach";
    if (!n.all().ok() || !axis || (direction != "pos" && direction != "neg")) return answer_flag(r.command, key, false);
    const Pose6 to = moved_on_work_axis(c.arm->pose(), *axis, direction == "pos" ? kJogReach : -kJogReach);
    return answer_flag(r.command, key, c.arm->move_line(to, v, r.connection, true));
}

Reply stop_jog(Controller& c, const Request& r) {
    c.arm->control("set_arm_stop");
    return answer_flag(r.command, "stop_teach", true);
}

// A frame named by the request (or the current one when name_key is null):
// its members from the store, or the controller's refusal when there is none
// of that name.
Build frame_report(const char* word, const char* name_key, bool tool) {
    return [word, name_key, tool](Controller& c, const Request& r) {
        std::lock_guard<std::mutex> lock(c.mutex);
        const std::string name = name_key ? text_member(r, name_key) : c.current(tool);
        const auto it = c.frames(tool).find(name);
        std::string text = "{\"state\":\"";
        text.append(word).append("\"");
        if (it == c.frames(tool).end()) return answer(text + ",\"get_state\":false}");
        text.append(member(tool ? "tool_name" : "frame_name", quoted(name))).append(it->second.members(tool));
        return answer(text + "}");
    };
}

// The names of the stored frames under key.
Build frame_names(const char* word, const char* key, bool tool) {
    return [word, key, tool](Controller& c, const Request&) {
        std::lock_guard<std::mutex> lock(c.mutex);
        Json names(cJSON_CreateArray(), cJSON_Delete);
        for (const auto& [name, frame] : c.frames(tool))
            cJSON_AddItemToArray(names.get(), cJSON_CreateString(name.c_str()));
        std::string text = "{\"state\":\"";
        text.append(word).append("\"").append(member(key, json_text(names.get())));
        return answer(text + "}");
    };
}

// A member of the request as its wire text, or fallback when absent.
std::string wire_or(const Request& r, const char* key, const std::string& fallback) {
    const cJSON* v = r.member(key);
    return v ? json_text(v) : fallback;
}

// What a frame change does to the store, false when it may not.
using FrameChange = std::function<bool(Controller&, bool tool, const std::string& name, const Request&)>;

// Frame changes: key is the acknowledgement's member, name_key the request's
// member that names the frame.
Build frame_change(const char* key, const char* name_key, bool tool, FrameChange change) {
    return [key, name_key, tool, change = std::move(change)](Controller& c, const Request& r) {
        std::lock_guard<std::mutex> lock(c.mutex);
        const bool done = change(c, tool, text_member(r, name_key), r);
        if (done) c.frames_to_arm();
        return answer_flag(r.command, key, done);
    };
}

// The pose and centre are wire integers, the payload (grams) keeps its fraction.
bool put_frame(Controller& c, bool tool, const std::string& name, const Request& r) {
    Numbers n(r);
    if (!n.each(tool ? "tool_pose" : "frame_pose").each("position").each("payload", kFraction).ok()) return false;
    Frame f;
    f.pose = wire_or(r, tool ? "tool_pose" : "frame_pose", f.pose);
    if (tool) {
        f.payload = wire_or(r, "payload", f.payload);
        f.position = wire_or(r, "position", f.position);
    }
    c.frames(tool)[name] = f;
    return true;
}
bool switch_frame(Controller& c, bool tool, const std::string& name, const Request&) {
    if (!c.frames(tool).count(name)) return false;
    c.current(tool) = name;
    return true;
}
// The current frame stays: the controller always has one.
bool erase_frame(Controller& c, bool tool, const std::string& name, const Request&) {
    return name != c.current(tool) && c.frames(tool).erase(name) > 0;
}

// The payload of the current tool: the request's (set_payload) or none.
Reply payload(Controller& c, const Request& r) {
    if (!Numbers(r).all().ok()) return answer_flag(r.command, "set_state", false);
    std::lock_guard<std::mutex> lock(c.mutex);
    Frame& f = c.tool_frames[c.tool_now];
    f.payload = wire_or(r, "payload", "0");
    f.position = wire_or(r, "position", "[0,0,0]");
    return answer_flag(r.command, "set_state", true);
}

Reply system_runtime(Controller& c, const Request&) {
    std::lock_guard<std::mutex> lock(c.mutex);
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - c.started).count();
    std::string text = "{\"state\":\"get_system_runtime\"";
    text.append(member("day", std::to_string(s / 86400)))
        .append(member("hour", std::to_string(s / 3600 % 24)))
        .append(member("min", std::to_string(s / 60 % 60)))
        .append(member("sec", std::to_string(s % 60)));
    return answer(text + "}");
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

std::vector<Row> rows(const StartupProfile& p) {
    const Build ack_state = accept("set_state");
    return {
        // Arm state.
        {"get_joint_degree", report("joint_degree", {arm_joints("joint")})},
        {"get_current_joint_temperature",
         report("current_joint_temperature", {joint_readings("joint_temperature", kSimJointTemperature)})},
        {"get_current_joint_current",
         report("current_joint_current", {joint_readings("joint_current", kSimJointCurrent)})},
        {"get_current_joint_voltage",
         report("current_joint_voltage", {joint_readings("joint_voltage", kSimJointVoltage)})},
        {"get_arm_all_state", report("arm_all_state", {{"all_state",
                                                        [](const Controller& c) {
                                                            const ArmMotion::Faults f = c.arm->faults();
                                                            return "{\"temperature\":" +
                                                                   arm_values(c, kSimJointTemperature) +
                                                                   ",\"current\":" + arm_values(c, kSimJointCurrent) +
                                                                   ",\"voltage\":" + arm_values(c, kSimJointVoltage) +
                                                                   ",\"en_flag\":" + arm_values(c, f.joint_en) +
                                                                   ",\"err_flag\":" + arm_values(c, f.joint_err) +
                                                                   ",\"err\":" + system_errors(c) + "}";
                                                        }}})},
        {"get_arm_plan_num", report("arm_plan_num", {fixed("plan_num", "0")})},
        {"set_init_pose", accept("init_pose", {"init_pose"})},
        {"get_init_pose", report("init_pose", {kept("init_pose", "init_pose", "[0,0,0,0,0,0]")})},
        {"set_install_pose", accept_as("set_state", "pose", "install_pose", kFraction)},
        {"get_install_pose", report("install_pose", {kept("pose", "install_pose", decimals_text(p.install))})},
        {"get_controller_state", report("controller_state", {fixed("voltage", "48000"), fixed("current", "1000"),
                                                             fixed("temperature", "30000"), fixed("err_flag", "0")})},
        // Power on is sent as 1, off as 64; the state reads 1 or 0.
        {"set_arm_power",
         [](Controller& c, const Request& r) {
             Numbers n(r);
             const int power = n.whole_or("arm_power", 0);
             if (!n.ok()) return answer_flag(r.command, "arm_power", false);
             std::lock_guard<std::mutex> lock(c.mutex);
             c.kept["power_state"] = power == 1 ? "1" : "0";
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
        {"set_joint_zero_pos", accept_joint_number("joint_zero_pos")},
        {"set_joint_clear_err",
         accept_joint_number("joint_clear_err", [](ArmMotion& arm, int j, int) { arm.clear_joint_error(j); })},
        {"clear_system_err",
         [](Controller& c, const Request& r) {
             return answer_flag(r.command, "clear_state", c.arm->clear_system_errors());
         }},
        // The planner's limits, which the start-up reads.
        {"set_joint_max_speed", accept_joint("joint_max_speed", "max_speed")},
        {"set_joint_max_acc", accept_joint("joint_max_acc", "max_acc")},
        {"set_joint_min_pos", accept_joint("joint_min_pos", "min_pos")},
        {"set_joint_max_pos", accept_joint("joint_max_pos", "max_pos")},
        {"get_joint_max_speed", report("joint_max_speed", {joints_of("joint_speed", "max_speed", p.joint_speed)})},
        {"get_joint_max_acc", report("joint_max_acc", {joints_of("joint_acc", "max_acc", p.joint_acc)})},
        {"get_joint_min_pos", report("joint_min_pos", {joints_of("min_pos", "min_pos", p.joint_min_pos)})},
        {"get_joint_max_pos", report("joint_max_pos", {joints_of("max_pos", "max_pos", p.joint_max_pos)})},
        {"set_joint_en_state", accept_joint("joint_en_state", "en_state",
                                            [](ArmMotion& arm, int j, int on) { arm.enable_joint(j, on != 0); })},
        {"get_joint_en_state", report("joint_en_state", {joint_faults("en_state", &ArmMotion::Faults::joint_en)})},
        {"get_joint_err_flag", report("joint_err_flag", {joint_faults("err_flag", &ArmMotion::Faults::joint_err),
                                                         each_joint("brake_state", 0)})},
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
        {"set_arm_dynamic_parm", accept("set_state", {}, kFraction)},
        {"set_arm_servo", accept("arm_servo")},
        {"set_system_state_servo", accept("servo_state")},
        {"set_teach_frame", accept("set_state", {"frame_type"})},
        {"get_teach_frame", report("get_teach_frame", {kept("frame_type", "frame_type", "0")})},
        {"set_collision_stage", accept("collision_state", {"collision_stage"})},
        {"get_collision_stage", report("get_collision_stage", {kept("collision_stage", "collision_stage", "0")})},

        // Frames.
        {"set_auto_tool_frame", accept("auto_tool_frame")},
        {"generate_auto_tool_frame", frame_change("auto_tool_frame", "tool_name", true, put_frame)},
        {"set_manual_tool_frame", frame_change("manual_tool_frame", "tool_name", true, put_frame)},
        {"update_tool_frame", frame_change("update_state", "tool_name", true, put_frame)},
        {"set_change_tool_frame", frame_change("change_tool_frame", "tool_name", true, switch_frame)},
        {"set_delete_tool_frame", frame_change("delete_tool_frame", "tool_name", true, erase_frame)},
        {"get_tool_frame", frame_report("given_tool_frame", "tool_name", true)},
        {"get_current_tool_frame", frame_report("current_tool_frame", nullptr, true)},
        {"get_total_tool_frame", frame_names("total_tool_frame", "tool_names", true)},
        {"set_payload", payload},
        {"set_none_payload", payload},
        {"set_auto_work_frame", accept("auto_work_frame")},
        {"set_manual_work_frame", frame_change("manual_work_frame", "frame_name", false, put_frame)},
        {"update_work_frame", frame_change("update_state", "frame_name", false, put_frame)},
        {"set_change_work_frame", frame_change("change_work_frame", "frame_name", false, switch_frame)},
        {"set_delete_work_frame", frame_change("delete_work_frame", "frame_name", false, erase_frame)},
        {"get_work_frame", frame_report("given_work_frame", "frame_name", false)},
        {"get_current_work_frame", frame_report("current_work_frame", nullptr, false)},
        {"get_total_work_frame", frame_names("total_work_frame", "frame_names", false)},

        // Motion: waypoint lists, steps, force-position moves.
        {"add_waypoint", accept("waypoint_state")},
        {"start_waypoint", accept("waypoint_state")},
        {"clear_waypoint", accept("waypoint_state")},
        {"stop_waypoint", accept("waypoint_state")},
        {"timer", accept("wait_time")},
        {"set_joint_step", joint_step},
        {"set_pos_step", cartesian_step},
        {"set_pos_teach", cartesian_jog},
        {"set_ort_teach", cartesian_jog},
        {"set_stop_teach", stop_jog},
        {"set_ort_step", cartesian_step},
        {"Start_Force_Position_Move", ack_state},
        {"Stop_Force_Position_Move", ack_state},
        {"Force_Position_Move", report("Force_Position_State", {arm_joints("joint"), fixed("arm_err", "0")})},

        // Programs.
        {"popup", accept("popup_result")},
    };
}

// Whether the profile answers the word for the driver (by script).
bool answered_for_driver(const StartupProfile& p, const std::string& word) {
    const auto answers = driver_command_answers(p);
    return std::any_of(answers.begin(), answers.end(), [&](const CommandAnswer& a) { return word == a.word; });
}

}  // namespace

void install_default_answers(SimController& sim, std::shared_ptr<ArmMotion> arm, const StartupProfile& profile) {
    auto c = std::make_shared<Controller>();
    c->arm = std::move(arm);
    c->joints = profile.joints;
    c->tool_now = profile.tool_name;
    c->work_now = profile.work_name;
    Frame& tool = c->tool_frames[profile.tool_name];
    tool.pose = numbers_text(profile.tool_pose);
    tool.payload = std::to_string(profile.tool_payload);
    tool.position = numbers_text(profile.tool_centre);
    c->work_frames[profile.work_name].pose = numbers_text(profile.work_pose);
    c->frames_to_arm();
    const auto& startup = startup_queries();
    for (Row& row : rows(profile)) {
        Handler handler = [c, build = std::move(row.build)](const Request& r) { return build(*c, r); };
        // Words the profile answers by script are taken over here, so that the
        // arm reports what it was set to; the start-up queries keep its delay.
        const bool startup_query =
            std::any_of(startup.begin(), startup.end(), [&](const char* w) { return std::string(w) == row.word; });
        if (!startup_query && !answered_for_driver(profile, row.word)) {
            sim.on_default(row.word, std::move(handler));
            continue;
        }
        const Millis delay = startup_query ? profile.reply_delay : Millis{0};
        sim.on(row.word,
               [delay, handler = std::move(handler)](const Request& r) { return raw("", delay) + handler(r); });
    }
}

}  // namespace nq::sim
