// Drag-teach save file: point lines written and counted only while a save is open.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "link/router_drag_teach.h"

namespace {

std::string temp_path() {
    char name[] = "/tmp/nq_drag_teach_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) ::close(fd);
    return name;
}

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DragTeachSave, ThirdPointClosesAndLaterPointsAreIgnored) {
    const std::string path = temp_path();
    nq::drag_teach::point_line("{\"point\":0}", 3);  // no save open: neither written nor counted
    ASSERT_TRUE(nq::drag_teach::open(path.c_str()));
    for (int i = 1; i <= 4; ++i) nq::drag_teach::point_line(("{\"point\":" + std::to_string(i) + "}").c_str(), 3);
    EXPECT_FALSE(nq::drag_teach::is_open());
    EXPECT_EQ(nq::drag_teach::count(), 0);
    EXPECT_EQ(contents(path), "{\"point\":1}\n{\"point\":2}\n{\"point\":3}\n");
    std::remove(path.c_str());
}

TEST(DragTeachSave, ANewSaveStartsCountingAgain) {
    const std::string first = temp_path(), second = temp_path();
    ASSERT_TRUE(nq::drag_teach::open(first.c_str()));
    nq::drag_teach::point_line("a", 5);
    nq::drag_teach::point_line("b", 5);
    ASSERT_TRUE(nq::drag_teach::open(second.c_str()));  // the aborted save is closed
    EXPECT_EQ(nq::drag_teach::count(), 0);
    nq::drag_teach::point_line("c", 2);
    EXPECT_TRUE(nq::drag_teach::is_open());
    nq::drag_teach::point_line("d", 2);
    EXPECT_FALSE(nq::drag_teach::is_open());
    EXPECT_EQ(contents(second), "c\nd\n");
    EXPECT_FALSE(nq::drag_teach::open("/nonexistent/dir/file"));
    nq::drag_teach::close();
    std::remove(first.c_str());
    std::remove(second.c_str());
}

}  // namespace
