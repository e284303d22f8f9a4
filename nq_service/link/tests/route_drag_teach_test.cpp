// Drag-teach save files: point lines written and counted only while their
// connection's save is open and answered.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "link/connection_table.h"
#include "link/router_drag_teach.h"
#include "nq_link.h"
#include "nq_routing.h"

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

void point(int index, const std::string& text) { nq::drag_teach::point_line(index, text.c_str()); }

TEST(DragTeachSave, ThirdPointClosesAndLaterPointsAreIgnored) {
    const std::string path = temp_path();
    point(0, "{\"point\":0}");  // no save open: neither written nor counted
    ASSERT_TRUE(nq::drag_teach::open(0, path.c_str()));
    nq::drag_teach::answered(0, 3);
    for (int i = 1; i <= 4; ++i) point(0, "{\"point\":" + std::to_string(i) + "}");
    EXPECT_FALSE(nq::drag_teach::is_open());
    EXPECT_EQ(drag_teach_count, 0);
    EXPECT_EQ(contents(path), "{\"point\":1}\n{\"point\":2}\n{\"point\":3}\n");
    std::remove(path.c_str());
}

TEST(DragTeachSave, ANewSaveStartsCountingAgain) {
    const std::string first = temp_path(), second = temp_path();
    ASSERT_TRUE(nq::drag_teach::open(0, first.c_str()));
    nq::drag_teach::answered(0, 5);
    point(0, "a");
    point(0, "b");
    ASSERT_TRUE(nq::drag_teach::open(0, second.c_str()));  // the aborted save is closed
    EXPECT_EQ(nq::drag_teach::count(0), 0);
    nq::drag_teach::answered(0, 2);
    point(0, "c");
    EXPECT_TRUE(nq::drag_teach::is_open());
    point(0, "d");
    EXPECT_FALSE(nq::drag_teach::is_open());
    EXPECT_EQ(contents(first), "a\nb\n");
    EXPECT_EQ(contents(second), "c\nd\n");
    EXPECT_FALSE(nq::drag_teach::open(0, "/nonexistent/dir/file"));
    EXPECT_FALSE(nq::drag_teach::open(NQ_MAX_CONNECTIONS, first.c_str()));
    nq::drag_teach::close(0);
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// A save takes the points of its own connection from its answer on: the rest of
// an earlier save and another connection's points are neither written nor
// counted. The exported pair shows the save opened last that is still open.
TEST(DragTeachSave, EachConnectionFillsOnlyItsOwnAnsweredSave) {
    const std::string on0 = temp_path(), on1 = temp_path();
    ASSERT_TRUE(nq::drag_teach::open(0, on0.c_str()));
    point(0, "early");  // before the answer: the rest of an earlier save
    nq::drag_teach::answered(0, 2);
    ASSERT_TRUE(nq::drag_teach::open(1, on1.c_str()));
    point(1, "early");
    point(2, "stranger");  // a connection with no save
    nq::drag_teach::answered(1, 2);
    point(0, "a1");
    point(1, "b1");
    EXPECT_EQ(drag_teach_count, 1);
    point(1, "b2");
    EXPECT_FALSE(nq::drag_teach::is_open(1));
    EXPECT_TRUE(nq::drag_teach::is_open(0));
    EXPECT_NE(F_SaveDragTeach, nullptr);  // connection 0's
    point(0, "a2");
    EXPECT_FALSE(nq::drag_teach::is_open());
    EXPECT_EQ(F_SaveDragTeach, nullptr);
    EXPECT_EQ(contents(on0), "a1\na2\n");
    EXPECT_EQ(contents(on1), "b1\nb2\n");
    std::remove(on0.c_str());
    std::remove(on1.c_str());
}

// A connection's save ends with the connection, and a new connection in its
// entry never inherits it, also when a program freed the entry itself.
TEST(DragTeachSave, EndsWithItsConnectionOnly) {
    constexpr int kFakeSocket = 50000;  // far above anything this process opens
    const std::string on0 = temp_path(), on1 = temp_path();
    ASSERT_EQ(nq::register_socket(kFakeSocket), 0);
    ASSERT_EQ(nq::register_socket(kFakeSocket + 1), 1);
    for (int i : {0, 1}) {
        ASSERT_TRUE(nq::drag_teach::open(i, (i == 0 ? on0 : on1).c_str()));
        nq::drag_teach::answered(i, 5);
    }
    Arm_Socket_Close(kFakeSocket);
    EXPECT_FALSE(nq::drag_teach::is_open(0));
    EXPECT_TRUE(nq::drag_teach::is_open(1));
    ASSERT_EQ(nq::register_socket(kFakeSocket + 2), 0);
    SockInfo[1].sock = 0;
    EXPECT_TRUE(nq::drag_teach::is_open(1));
    ASSERT_EQ(nq::register_socket(kFakeSocket + 3), 1);
    EXPECT_FALSE(nq::drag_teach::is_open(1));
    std::remove(on0.c_str());
    std::remove(on1.c_str());
}

}  // namespace
