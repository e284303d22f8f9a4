// nq_moveit: the MoveIt configuration of one arm model, sensor and prefix,
// written into a folder from the library's tables and the arm's description.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arm_model.h"
#include "config_text.h"
#include "postures.h"
#include "schematic.h"

namespace {

using namespace nq_moveit;

constexpr const char* kUsage =
    "usage: nq_moveit --model <name> [--sensor t|pg|4h] [--prefix P] [--via control|driver] "
    "[--collision-radius <m>] [--gripper [--gripper-travel <m>]] [--ros-distro humble|jazzy] --out <dir> | "
    "nq_moveit --help";
// The MoveIt this program was built against, which the launch file starts.
constexpr const char* kBuiltFor = NQ_MOVEIT_ROS_DISTRO;
// nq_driver's trajectory player streams this many joints.
constexpr size_t kDriverJoints = 6;

// Returns the exit status as well as printing, so a caller can end with `return refuse(...)`: one
// prefixed message on stderr and status 1.
int refuse(const std::string& line) {
    std::fprintf(stderr, "nq_moveit: %s\n", line.c_str());
    return 1;
}

// Takes the text only when the whole of it is one finite number above zero: "0.05" gives 0.05,
// while "0.05m", "0", "-1", "inf" and the empty text give nullopt.
std::optional<double> positive_metres(const std::string& text) {
    char* end = nullptr;
    // strtod reports overflow through errno but doesn't clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The finite test is what stops "nan", since a NaN compared with `<= 0` is false.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

// Each file appears whole: written beside, then renamed over.
std::optional<std::string> write_files(const std::string& dir,
                                       const std::vector<std::pair<std::string, std::string>>& files) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The error code decides, not the return value, which is also false when the folder already
    // exists.
    if (ec) return "cannot make " + dir + ": " + ec.message();
    for (const auto& [name, text] : files) {
        // The part file sits in the target's own folder, so the rename stays within one file
        // system.
        const std::string path = dir + "/" + name, part = path + ".part";
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a full disk may show only here; the stream is tested
        // after it and before the rename can replace the old file.
        out.close();
        if (!out || std::rename(part.c_str(), path.c_str()) != 0) {
            // Copied before the part file is removed, as that call can overwrite errno.
            const std::string why = std::strerror(errno);
            std::remove(part.c_str());
            return "cannot write " + path + ": " + why;
        }
    }
    // An empty result means success here; a value is the error line.
    return std::nullopt;
}

}  // namespace

// Works in stages: read the arguments, check them together, load the arm, derive postures and link
// pairs, then write. Refusals of arguments or arm come before the first write, so they leave the
// output folder as it was.
int main(int argc, char** argv) {
    // Optional, so that an option not given differs from one given as empty text: `--prefix ""`
    // counts as given, and a second --prefix is refused.
    std::optional<std::string> model, sensor, prefix, via, radius_text, distro_text, out, travel_text;
    bool gripper = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\nWrites for the MoveIt of ROS 2 %s unless --ros-distro says otherwise.\n", kUsage,
                        kBuiltFor);
            return 0;
        }
        // The one option without a value besides help, so it is handled before the lookup below,
        // which takes the next argument as the value.
        if (arg == "--gripper") {
            if (gripper) return refuse("--gripper given twice");
            gripper = true;
            continue;
        }
        std::optional<std::string>* slot = arg == "--model"              ? &model
                                           : arg == "--sensor"           ? &sensor
                                           : arg == "--prefix"           ? &prefix
                                           : arg == "--via"              ? &via
                                           : arg == "--collision-radius" ? &radius_text
                                           : arg == "--gripper-travel"   ? &travel_text
                                           : arg == "--ros-distro"       ? &distro_text
                                           : arg == "--out"              ? &out
                                                                         : nullptr;
        if (!slot) return refuse("unknown argument '" + std::string(arg) + "'; " + kUsage);
        if (i + 1 >= argc) return refuse(std::string(arg) + " needs a value");
        if (*slot) return refuse(std::string(arg) + " given twice");
        *slot = argv[++i];
    }
    if (!model || !out) return refuse(kUsage);
    // Any text other than "control" maps to driver here; the next line refuses the unknown ones
    // before `way` is used.
    const Via way = via.value_or("control") == "control" ? Via::control : Via::driver;
    if (via && *via != "control" && *via != "driver") return refuse("--via is control or driver, not '" + *via + "'");
    const std::string distro_name = distro_text.value_or(kBuiltFor);
    if (distro_name != "humble" && distro_name != "jazzy")
        return refuse("--ros-distro is humble or jazzy, not '" + distro_name + "'");
    const Distro distro = distro_name == "humble" ? Distro::humble : Distro::jazzy;
    std::optional<double> radius;
    // Assigns and tests in one step: without the option `radius` stays empty, which later means no
    // cylinders.
    if (radius_text && !(radius = positive_metres(*radius_text)))
        return refuse("--collision-radius is a length in metres above 0, not '" + *radius_text + "'");
    std::optional<double> travel;
    if (gripper) travel = nq_description::kGripperDefaultTravel;
    if (travel_text) {
        // Checked after the loop, so --gripper-travel may come before --gripper on the command
        // line.
        if (!gripper) return refuse("--gripper-travel needs --gripper");
        std::string why;
        if (!(travel = nq_description::gripper_travel(*travel_text, why))) return refuse(why);
    }

    std::string why;
    const std::optional<Arm> arm = load_arm(*model, sensor.value_or("t"), prefix.value_or(""), travel, why);
    if (!arm) return refuse(why);
    if (!has_inverse_kinematics(*arm))
        return refuse("--model " + *model +
                      ": the arm library has no inverse kinematics for it, so MoveIt cannot plan "
                      "for it");
    // The chain holds the movable joints from base_link to tool0, so fixed joints don't count:
    // seven movable ones are refused here, six pass.
    if (way == Via::driver && arm->chain.size() > kDriverJoints)
        return refuse("--via driver: nq_driver plays " + std::to_string(kDriverJoints) + " joints and " + arm->name +
                      " has " + std::to_string(arm->chain.size()) + "; drive it --via control");

    const std::vector<Posture> postures = named_postures(*arm);
    std::vector<LinkPair> disabled = adjacent_links(*arm);
    for (LinkPair& p : gripper_links(*arm)) disabled.push_back(std::move(p));
    // A copy, since the cylinders go only into the robot.urdf text; `arm->urdf` stays without
    // them.
    std::string urdf = arm->urdf;
    if (radius) {
        const std::optional<std::string> with_shapes = schematic_urdf(*arm, *radius);
        if (!with_shapes) return refuse("cannot place the schematic cylinders in the description of " + arm->name);
        urdf = *with_shapes;
        // Uses the first posture, so `postures` must not be empty when a radius is given. These
        // pairs add to the adjacent and gripper ones already in the list.
        for (LinkPair& p : touching_links(*arm, postures.front().joints, *radius)) disabled.push_back(std::move(p));
    }
    // The texts are all built before write_files starts, and the SRDF needs `disabled` complete by
    // now.
    const auto failed = write_files(*out, {{"robot.urdf", urdf},
                                           {"robot.srdf", srdf_text(*arm, postures, disabled)},
                                           {"kinematics.yaml", kinematics_yaml(*arm)},
                                           {"joint_limits.yaml", joint_limits_yaml(*arm)},
                                           {"ompl_planning.yaml", ompl_planning_yaml(*arm, distro)},
                                           {"moveit_controllers.yaml", moveit_controllers_yaml(*arm, way, distro)},
                                           {"servo.yaml", servo_yaml(*arm, distro)},
                                           {"servo_controller.yaml", servo_controller_yaml(*arm)}});
    if (failed) return refuse(*failed);
    return 0;
}
