// Asking Algo_Robot_Description for the length alone (a buffer too small)
// builds no text: a long prefix stands before every name, so the text is some
// forty times the prefix. This program counts what operator new is asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "nq_description.h"
#include "nq_kinematics.h"
#include "nq_status.h"

namespace {

std::atomic<size_t> g_largest{0};

void* counted(size_t n) {
    size_t seen = g_largest.load();
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
    return std::malloc(n ? n : 1);
}

}  // namespace

// Every form that frees with operator delete goes through malloc and free, so
// the sanitizers see the two match. GCC, where it inlines a delete below into a
// `new`, takes the free for a mismatch: it does not see that new is replaced too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(DescriptionLength, TheLengthAloneBuildsNoText) {
    const std::string prefix(1u << 20, 'a');
    const std::string params = "arm_ip=10.0.0.2\n";
    struct Row {
        const char* what;
        const char* params;
        int size;
    };
    const Row rows[] = {
        {"one byte", nullptr, 1},
        {"no room at all", nullptr, 0},
        {"negative size", nullptr, -1},
        {"with the ros2_control block", params.c_str(), 1},
    };
    for (const Row& r : rows) {
        char probe[1] = {'x'};
        int length = -7;
        g_largest = 0;
        EXPECT_EQ(
            Algo_Robot_Description(ROBOT_TYPE_NQ51, SENSOR_TYPE_T, prefix.c_str(), r.params, probe, r.size, &length),
            NQ_ERR_REPLY_LENGTH)
            << r.what;
        EXPECT_LT(g_largest.load(), prefix.size()) << r.what << ": the text was built";
        // The length told is the text's, to the byte.
        std::vector<char> text(static_cast<size_t>(length) + 1);
        int full = -7;
        ASSERT_EQ(Algo_Robot_Description(ROBOT_TYPE_NQ51, SENSOR_TYPE_T, prefix.c_str(), r.params, text.data(),
                                         length + 1, &full),
                  NQ_OK)
            << r.what;
        EXPECT_EQ(full, length) << r.what;
        EXPECT_EQ(std::char_traits<char>::length(text.data()), static_cast<size_t>(length)) << r.what;
    }
}

}  // namespace
