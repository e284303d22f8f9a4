#include "ctrl_io_devices.h"

#include <fcntl.h>
#include <yaml-cpp/yaml.h>

#include <ext/stdio_filebuf.h>
#include <istream>

namespace {

// YAML::LoadFile's stream is not close-on-exec: a child program started meanwhile
// would inherit it.
YAML::Node load_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw YAML::BadFile(path);
    __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::in);  // closes fd
    std::istream in(&file);
    return YAML::Load(in);
}

}  // namespace

std::map<int32_t, std::shared_ptr<VirtualGripper>> load_ctrl_io_devices(const std::string& path) {
    const YAML::Node root = load_file(path);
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
