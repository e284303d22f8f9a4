// A started library with one connection to the simulated controller. Replies
// reach the reply slots straight from the simulator's handlers, so each test
// decides exactly what the waiting command finds and when.
#ifndef NQ_COMMANDS_TESTS_COMMAND_FIXTURE_H
#define NQ_COMMANDS_TESTS_COMMAND_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "link/connection_table.h"
#include "link/reply_slot.h"
#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_link.h"
#include "nq_reply_slots.h"
#include "nq_status.h"
#include "sim_controller.h"

namespace nq::test {

using namespace std::chrono_literals;
// A wait that should end long before this has hung: a busy machine stretches a wait for the
// simulator or another thread to seconds, never to this.
constexpr sim::Millis kWait = 30s;
// The reply limit these tests run with: ample for the simulator's answer on a
// busy machine (which delayed one past 1 s), so only a row that lowers it on
// purpose, or whose controller stays silent, meets a 7.
constexpr int kReplyLimitMs = 3000;

// Publishes one reply into record idx of slots.
template <class P>
void publish(Reply_Slot_Of<P> (&slots)[NQ_MAX_CONNECTIONS], int idx, int result, const P& payload,
             slot::Mark rule = slot::Mark::add_one) {
    slot::publish(slot::array_of(slots), idx, result, &payload, rule);
}
inline void publish(Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], int idx, int result,
                    slot::Mark rule = slot::Mark::set_one) {
    slot::publish(slot::array_of(slots), idx, result, nullptr, rule);
}

class Connected : public ::testing::Test {
protected:
    // A connection of a robot type with 6 (type 0) or 7 (type 1) joints.
    void connect(int robot_type = 0) {
        NQ_API_Init(0, nullptr);
        store_shared(m_nOutTime, kReplyLimitMs);
        sock_ = sim::connect_to(sim_.port());
        ASSERT_GT(sock_, 0);
        idx_ = register_socket(sock_);
        ASSERT_GE(idx_, 0);
        ASSERT_EQ(Init_Socket_Joint(robot_type, sock_), 0);
        ASSERT_TRUE(sim_.wait_connections(1, kWait));
    }
    void SetUp() override { connect(); }
    void TearDown() override {
        if (sock_ > 0) Arm_Socket_Close(sock_);
    }

    // Answers every request with this command word by publishing into a slot.
    void answer(const std::string& word, std::function<void()> publish_reply) {
        sim_.on(word, [publish_reply](const sim::Request&) {
            publish_reply();
            return sim::no_answer();
        });
    }

    // The text of the nth request with this word, "" when none came.
    std::string request_text(const std::string& word, std::size_t nth = 0) {
        auto r = sim_.wait_request(word, kWait, nth);
        return r ? r->raw : std::string();
    }

    sim::SimController sim_;
    int sock_ = -1;
    int idx_ = -1;
};

// A socket number that is not in the connection table.
constexpr int kStranger = 4242;

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_COMMAND_FIXTURE_H
