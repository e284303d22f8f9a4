// Writers change install angles (as the link's receive thread does) and the
// work frame while readers compute: every result must be exactly the result of
// one whole model.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "nq_kinematics.h"

namespace {

const float kInstall[2][3] = {{0, 0, 0}, {30.0f, -20.0f, 60.0f}};  // degrees
const float kWork[2][6] = {{0, 0, 0, 0, 0, 0}, {0.2f, -0.1f, 0.05f, 0.3f, 0.2f, -1.0f}};

// Bit for bit: a reader must get exactly what one whole model computes.
bool same(const Pose& a, const Pose& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

TEST(FkConcurrency, ReadersAlwaysSeeOneWholeModel) {
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(7, 0), 0);
    const float q[7] = {15.0f, -25.0f, 30.0f, -35.0f, 40.0f, 10.0f, -5.0f};

    Pose expected[2][2];
    for (int i = 0; i < 2; ++i)
        for (int w = 0; w < 2; ++w) {
            Algo_Set_Angle(kInstall[i][0], kInstall[i][1], kInstall[i][2]);
            libalgo_set_work_cs_params(kWork[w]);
            expected[i][w] = Algo_Forward_Kinematics(q);
        }
    ASSERT_FALSE(same(expected[0][0], expected[1][0]));
    ASSERT_FALSE(same(expected[0][0], expected[0][1]));

    std::atomic<bool> done{false};
    std::atomic<long> mismatches{0}, reads{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int n = 0; !done.load(); ++n) {
            const float* a = kInstall[n & 1];
            Algo_Set_Angle(a[0], a[1], a[2]);
        }
    });
    threads.emplace_back([&] {
        for (int n = 0; !done.load(); ++n) libalgo_set_work_cs_params(kWork[n & 1]);
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            for (int n = 0; n < 3000; ++n) {
                const Pose p = Algo_Forward_Kinematics(q);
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

// Reloading a model resets through the default model; readers never see that
// intermediate state, only the reloaded model.
TEST(FkConcurrency, ReloadIsOneStepForReaders) {
    ASSERT_EQ(Algo_Init_Sys_Data(5, 0), 0);
    const float q[6] = {10, 20, 30, 40, 50, 60};
    const Pose expected = Algo_Forward_Kinematics(q);
    std::atomic<bool> done{false};
    std::atomic<long> mismatches{0};
    std::thread writer([&] {
        while (!done.load()) Algo_Init_Sys_Data(5, 0);
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            for (int n = 0; n < 3000; ++n)
                if (!same(Algo_Forward_Kinematics(q), expected)) mismatches.fetch_add(1);
        });
    for (auto& t : readers) t.join();
    done = true;
    writer.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
