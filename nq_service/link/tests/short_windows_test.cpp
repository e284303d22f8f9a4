// The fixed waits for the controller's short answers, and how a test run widens them.
#include "link/short_windows.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortWindows, FloorIsReadFromDigitsOnly) {
    const struct {
        const char* text;
        int floor;
    } rows[] = {
        {nullptr, 0},
        {"", 0},
        {"3000", 3000},
        {"0", 0},
        {"-5", 0},
        {"+5", 0},
        {" 5", 0},
        {"5 ", 0},
        {"5ms", 0},
        {"abc", 0},
        {"60000", 60000},
        {"60001", 60000},
        {"99999999999999999999999", 60000},
    };
    for (const auto& r : rows) EXPECT_EQ(nq::short_window_floor_of(r.text), r.floor) << (r.text ? r.text : "null");
}

}  // namespace
