/*
 * Settles the command line in two steps around the start of ROS 2. What remains once rclcpp's own
 * arguments are stripped is answered first, with no context needed; then rclcpp is initialised and
 * its exceptions become the same one-line refusal. A status in the returned optional ends the run,
 * nullopt lets it go on.
 */
#include "command_line.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <rcutils/allocator.h>

#include <rclcpp/rclcpp.hpp>

#include "driver_parameters.h"

namespace {

constexpr int kUsageError = 2;
constexpr const char* kHowToGive = "parameters are given as --ros-args -p name:=value (nq_driver --help lists them)";

int refuse(const std::string& what) {
    std::fprintf(stderr, "nq_driver: %s; %s\n", what.c_str(), kHowToGive);
    return kUsageError;
}

// "unknown argument 'a'", "unknown ROS arguments 'a', 'b'".
std::string unknown(const char* kind, const std::vector<std::string>& args) {
    std::string text = "unknown ";
    text.append(kind).append(args.size() > 1 ? "arguments " : "argument ");
    for (std::size_t i = 0; i < args.size(); ++i) text.append(i ? ", '" : "'").append(args[i]).append("'");
    return text;
}

void print_usage() {
    std::string text =
        "usage: nq_driver [--help] [--ros-args [-p name:=value]... [--params-file file]...]\n"
        "The ROS 2 node of the arm's controller. Its parameters, all read once at start:\n";
    const auto row = [&](const std::string& name, const std::string& what) {
        // Pads names to 22 columns: a 6-letter name gets 16 spaces, and one of 22 or more letters
        // still gets a single space.
        text += "  " + name + std::string(name.size() < 22 ? 22 - name.size() : 1, ' ') + what + "\n";
    };
    for (const auto& p : kOtherParameters)
        row(p.name, std::string(p.description) + " (" + p.type +
                        (std::string_view(p.name) == kArmConfigs.name ? ", must be given)" : ")"));
    for (const auto& p : kIntegerParameters)
        row(p.name,
            std::string(p.description) + ": " + allowed_values(p) + ", default " + std::to_string(p.default_value));
    std::fputs(text.c_str(), stdout);
}

}  // namespace

std::optional<int> answer_own_arguments(int argc, char** argv) {
    std::vector<std::string> own;
    try {
        own = rclcpp::remove_ros_arguments(argc, argv);
    } catch (const std::exception& e) {  // rcl's parse error, or a form this rclcpp does not take
        return refuse(e.what());
    }
    if (!own.empty()) own.erase(own.begin());  // the program's name
    // Help wins wherever it stands: "foo --help" prints the usage and returns 0, since the refusal
    // comes only after the whole list is searched.
    for (const auto& a : own) {
        if (a == "--help" || a == "-h") {
            print_usage();
            return 0;
        }
    }
    if (own.empty()) return std::nullopt;
    return refuse(unknown("", own));
}

std::optional<int> init_ros(int argc, char** argv) {
    try {
        // Installs rclcpp's handlers for SIGINT and SIGTERM; run_driver puts its own SIGINT
        // handler in place afterwards, so that order must stay.
        rclcpp::init(argc, argv, rclcpp::InitOptions(rcutils_get_default_allocator()),
                     rclcpp::SignalHandlerOptions::All);
    } catch (const rclcpp::exceptions::UnknownROSArgsError& e) {
        // Must be caught before std::exception, which would match too and lose the list of
        // offending arguments.
        return refuse(unknown("ROS ", e.unknown_ros_args));
    } catch (const std::exception& e) {  // rcl's parse error, or a form this rclcpp does not take
        return refuse(e.what());
    }
    return std::nullopt;
}
