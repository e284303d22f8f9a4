// A program that loads the plugin nq_hardware/NqSystem through pluginlib, configures it against
// a simulated controller (it connects and waits for the arm's pushed state), activates it, lets it go as
// controller_manager does at shutdown and runs on for a second: it must end with status 0.
// argv[1]: the ament prefix the plugin's description file is found in. With argv[2], the
// library's file, the program also uses the library itself, over a connection of its own
// that it keeps: the library then stays, and the arm's push goes on past the plugin.
#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <hardware_interface/system_interface.hpp>
#include <pluginlib/class_loader.hpp>

#include "driven_component.hpp"
#include "nq_commands.h"
#include "nq_link.h"
#include "sim_arm_profile.h"

namespace {

using hardware_interface::CallbackReturn;

hardware_interface::HardwareInfo arm_at(uint16_t tcp_port, uint16_t udp_port) {
    hardware_interface::HardwareInfo info;
    info.name = "nq_system";
    info.type = "system";
    nq_hardware_test::set_plugin_name(info, "nq_hardware/NqSystem");
    info.hardware_parameters = {{"arm_ip", "127.0.0.1"},
                                {"tcp_port", std::to_string(tcp_port)},
                                {"udp_ip", "127.0.0.1"},
                                {"udp_port", std::to_string(udp_port)},
                                {"udp_cycle", "5"}};
    for (int j = 1; j <= 6; ++j) {
        hardware_interface::ComponentInfo joint;
        joint.name = "joint" + std::to_string(j);
        joint.type = "joint";
        joint.command_interfaces.push_back(nq_hardware_test::interface_info("position", "-3.1", "3.1"));
        joint.state_interfaces.push_back(nq_hardware_test::interface_info("position"));
        // The speed limit the plugin keeps its set-points within (rad/s).
        joint.state_interfaces.push_back(nq_hardware_test::interface_info("velocity", "-3.1", "3.1"));
        info.joints.push_back(joint);
    }
    return info;
}

template <class F>
F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

// Declared in the order of controller_manager's resource storage: the components after their
// loader, so they are destroyed first and the loader's destruction then unloads the library
// (an unmanaged instance would keep it loaded: what class_loader unloads is what it manages).
struct Components {
    pluginlib::ClassLoader<hardware_interface::SystemInterface> loader{"hardware_interface",
                                                                       "hardware_interface::SystemInterface"};
    std::vector<pluginlib::UniquePtr<hardware_interface::SystemInterface>> systems;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const char* index = std::getenv("AMENT_PREFIX_PATH");
    setenv("AMENT_PREFIX_PATH", (std::string(argv[1]) + (index && *index ? ":" + std::string(index) : "")).c_str(), 1);
    nq::sim::SimController sim;
    nq::sim::StartupProfile profile;
    profile.push_enable = true;
    profile.push_port = nq::sim::free_udp_port();
    const auto arm = nq::sim::install_default_arm(sim, profile);
    void* library = argc == 3 ? dlopen(argv[2], RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (library) {
        symbol<decltype(&NQ_API_Init)>(library, "NQ_API_Init")(0, nullptr);
        if (symbol<decltype(&Arm_Socket_Start)>(library, "Arm_Socket_Start")("127.0.0.1", sim.port(), 5000) < 32)
            return 2;
    } else if (argc == 3) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    {
        Components components;
        components.systems.emplace_back(components.loader.createUniqueInstance("nq_hardware/NqSystem"));
        hardware_interface::SystemInterface& system = *components.systems.back();
        const rclcpp_lifecycle::State unconfigured(lifecycle_msgs::msg::State::PRIMARY_STATE_UNCONFIGURED,
                                                   hardware_interface::lifecycle_state_names::UNCONFIGURED);
        const rclcpp_lifecycle::State inactive(lifecycle_msgs::msg::State::PRIMARY_STATE_INACTIVE,
                                               hardware_interface::lifecycle_state_names::INACTIVE);
        // Configure connects in the background; the first activation waits for it.
        nq_hardware_test::DrivenComponent driven(system);
        if (driven.init(arm_at(sim.port(), profile.push_port)) != CallbackReturn::SUCCESS) return 2;
        driven.export_interfaces();
        if (system.on_configure(unconfigured) != CallbackReturn::SUCCESS ||
            system.on_activate(inactive) != CallbackReturn::SUCCESS) {
            std::fprintf(stderr, "the plugin did not connect to the simulated arm\n");
            return 2;
        }
    }
    // Only an unloaded plugin shows anything.
    const std::string plugin = std::string(argv[1]) + "/lib/libnq_hardware.so";
    if (dlopen(plugin.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        std::fprintf(stderr, "%s is still loaded after its loader went\n", plugin.c_str());
        return 3;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Beside the program's own connection the push must have gone on, or nothing was shown.
    RobotStatus state{};
    if (library &&
        symbol<decltype(&Get_Realtime_Arm_Joint_State)>(library, "Get_Realtime_Arm_Joint_State")(&state) != 0) {
        std::fprintf(stderr, "no current pushed state after the plugin went\n");
        return 3;
    }
    return 0;
}
