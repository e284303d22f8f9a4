#include "ros_domain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

namespace nq::sim {
namespace {

// The domains the environments of this machine's live processes name (those readable): a
// program started by hand, or a soak, may hold one without the lock.
std::set<int> domains_in_use() {
    std::set<int> used;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string key = "ROS_DOMAIN_ID=";
        for (std::size_t at = 0; at < text.size(); at = text.find('\0', at) + 1) {
            if (text.compare(at, key.size(), key) == 0) {
                const char* value = text.c_str() + at + key.size();
                char* end = nullptr;
                const long domain = std::strtol(value, &end, 10);
                if (end != value && *end == '\0') used.insert(static_cast<int>(domain));
            }
            if (text.find('\0', at) == std::string::npos) break;
        }
    }
    return used;
}

}  // namespace

int claim_ros_domain() {
    // Domain 0 is left to whatever else runs on the machine; 101 is the highest ROS 2 takes on Linux.
    constexpr int kFirst = 1, kLast = 101;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/nq-ros-domains-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    // Start where the process id points, so processes started together rarely try the same files.
    const int span = kLast - kFirst + 1;
    const std::set<int> in_use = domains_in_use();
    for (int i = 0; i < span; ++i) {
        const int domain = kFirst + (static_cast<int>(::getpid()) + i) % span;
        if (in_use.count(domain)) continue;
        const std::string path = folder + "/" + std::to_string(domain);
        // Held open for the life of the process: the lock is the claim. Not inherited by children.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::setenv("ROS_DOMAIN_ID", std::to_string(domain).c_str(), 1);
            return domain;
        }
        ::close(fd);
    }
    throw std::runtime_error(
        "no free ROS domain: every one from 1 to 101 is held by a test process or named by a live one");
}

}  // namespace nq::sim
