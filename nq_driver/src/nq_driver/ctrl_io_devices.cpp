#include "ctrl_io_devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include "driver_parameters.h"

namespace {

// A device file lists a few devices; anything near this size is no device file.
constexpr off_t kMaxDeviceFileBytes = 1 << 20;

ParameterRefused refused(const std::string& path, const std::string& why) {
    return ParameterRefused("arm_configs:=" + path + " is refused: " + why);
}

// Only a regular file of bounded size is read: /dev/zero or a FIFO would be read without
// end. Opened close-on-exec (YAML::LoadFile's stream is not: a child program started
// meanwhile would inherit it) and non-blocking, so that opening a FIFO does not wait.
YAML::Node load_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw YAML::BadFile(path);
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string text;
    ssize_t n = 0;
    if (regular && st.st_size <= kMaxDeviceFileBytes) {
        // Up to one block past the bound: a file that grew meanwhile is refused too.
        char block[4096];
        while (text.size() <= static_cast<std::size_t>(kMaxDeviceFileBytes) && (n = read(fd, block, sizeof block)) > 0)
            text.append(block, static_cast<std::size_t>(n));
    }
    close(fd);
    if (!regular) throw refused(path, "not a regular file");
    if (st.st_size > kMaxDeviceFileBytes || text.size() > static_cast<std::size_t>(kMaxDeviceFileBytes))
        throw refused(path, "larger than " + std::to_string(kMaxDeviceFileBytes >> 20) + " MiB");
    if (n < 0) throw YAML::BadFile(path);
    return YAML::Load(text);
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
