#include "ctrl_io_devices.h"

#include <yaml-cpp/yaml.h>

std::map<int32_t, std::shared_ptr<VirtualGripper>> load_ctrl_io_devices(const std::string& path) {
    const YAML::Node root = YAML::LoadFile(path);
    std::map<int32_t, std::shared_ptr<VirtualGripper>> devices;
    const YAML::Node list = root["ctrl_io_devices"];
    if (!list || list.IsNull()) return devices;
    if (!list.IsSequence()) throw YAML::ParserException(list.Mark(), "ctrl_io_devices must be a sequence");
    for (const YAML::Node& entry : list) {
        const auto id = entry["ctrl_io_id"].as<int32_t>();
        (void)entry["ctrl_io_init_para"];
        devices[id] = std::make_shared<VirtualGripper>();
    }
    return devices;
}
