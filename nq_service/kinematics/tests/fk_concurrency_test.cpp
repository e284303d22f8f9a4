// Writers change install angles and the work frame while readers compute:
// every result must be exactly the result of one whole model.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "nq_kinematics.h"

namespace {

const float kInstall[2][3] = {{0, 0, 0}, {0.5f, -0.3f, 1.0f}};
const float kWork[2][6] = {{0, 0, 0, 0, 0, 0}, {0.2f, -0.1f, 0.05f, 0.3f, 0.2f, -1.0f}};

bool same(const Pose& a, const Pose& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FkConcurrency, ReadersAlwaysSeeOneWholeModel) {
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(7, 0), 0);
    const float q[8] = {0.3f, -0.4f, 0.5f, -0.6f, 0.7f, 0.2f, -0.1f, 0};

    Pose expected[2][2];
    for (int i = 0; i < 2; ++i)
        for (int w = 0; w < 2; ++w) {
            libalgo_set_robot_install_angle(kInstall[i]);
            libalgo_set_work_cs_params(kWork[w]);
            expected[i][w] = forward_kinematics(q);
        }
    ASSERT_FALSE(same(expected[0][0], expected[1][0]));
    ASSERT_FALSE(same(expected[0][0], expected[0][1]));

    std::atomic<bool> done{false};
    std::atomic<long> mismatches{0}, reads{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int n = 0; !done.load(); ++n) libalgo_set_robot_install_angle(kInstall[n & 1]);
    });
    threads.emplace_back([&] {
        for (int n = 0; !done.load(); ++n) libalgo_set_work_cs_params(kWork[n & 1]);
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            for (int n = 0; n < 3000; ++n) {
                const Pose p = forward_kinematics(q);
                bool known = false;
                for (const auto& row : expected)
                    for (const auto& e : row) known = known || same(p, e);
                if (!known) mismatches.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    for (auto& t : readers) t.join();
    done = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0) << "of " << reads.load() << " reads";
}

}  // namespace
