// The device file: one device per id, later ids replace earlier ones, clear errors.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ctrl_io_devices.h"
#include "driver_parameters.h"

namespace {

// Loads small YAML texts with load_ctrl_io_devices and compares the ids, or the exception, that
// come out. write_file puts each text in a fresh temporary file, since the loader takes a path;
// the calling test removes the file afterwards. The tests go from texts that load, through texts
// and a path that throw a YAML error, to paths refused with ParameterRefused.
std::string write_file(const std::string& text) {
    char path[] = "/tmp/nq_devices_XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    // The temporary stream closes at the end of this statement, so the text is flushed to the file
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
}

TEST(CtrlIoDevices, IdsOfTheFile) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<int32_t> ids;
    };
    const Case cases[] = {
        {"two devices", "ctrl_io_devices:\n  - ctrl_io_id: 1\n    ctrl_io_init_para: {}\n  - ctrl_io_id: 2\n", {1, 2}},
        {"repeated id", "ctrl_io_devices:\n  - {ctrl_io_id: 1}\n  - {ctrl_io_id: 2}\n  - {ctrl_io_id: 1}\n", {1, 2}},
        {"no key", "other: 1\n", {}},
        {"empty sequence", "ctrl_io_devices: []\n", {}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        const std::string path = write_file(c.text);
        const auto devices = load_ctrl_io_devices(path);
        std::vector<int32_t> ids;
        for (const auto& [id, device] : devices) {
            ids.push_back(id);
            EXPECT_NE(device, nullptr) << c.name;
        }
        // The order counts as well: the ids 1, 2, 1 have to come out as 1, 2.
        EXPECT_EQ(ids, c.ids) << c.name;
        std::remove(path.c_str());
    }
}

TEST(CtrlIoDevices, BadFilesThrow) {
    const char* cases[] = {
        "just a scalar\n",
        "ctrl_io_devices:\n  - ctrl_io_init_para: {}\n",
        "ctrl_io_devices:\n  - {ctrl_io_id: one}\n",
        "ctrl_io_devices: {ctrl_io_id: 1}\n",
        "ctrl_io_devices: [\n",
    };
    for (const char* text : cases) {
        const std::string path = write_file(text);
        EXPECT_THROW(load_ctrl_io_devices(path), YAML::Exception) << text;
        std::remove(path.c_str());
    }
    // BadFile is the narrower type yaml-cpp throws for a file it cannot open, which tells this
    // case from the faulty texts above.
    EXPECT_THROW(load_ctrl_io_devices("/nonexistent/devices.yaml"), YAML::BadFile);
}

// What is no device file is refused by name before it is read: read, /dev/zero or a FIFO
// nobody writes would hold the start for ever (and the first fill the memory).
TEST(CtrlIoDevices, WhatIsNoDeviceFileIsRefusedUnread) {
    // 20 bytes of valid YAML and a comment of 1048576 bytes make 1048596, just over 1 MiB, so only
    // the size can be the reason for refusal.
    const std::string big = write_file("ctrl_io_devices: []\n" + std::string(1 << 20, '#'));
    char folder[] = "/tmp/nq_devices_dir_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {fifo, "not a regular file"},
        {folder, "not a regular file"},
        {big, "larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        try {
            load_ctrl_io_devices(c.path);
            ADD_FAILURE() << c.path << " read";
        } catch (const ParameterRefused& e) {
            EXPECT_EQ(std::string(e.what()), "arm_configs:=" + c.path + " is refused: " + c.why);
        }
    }
    std::remove(big.c_str());
    // rmdir takes only an empty directory, so the FIFO goes first.
    std::remove(fifo.c_str());
    rmdir(folder);
}

}  // namespace
