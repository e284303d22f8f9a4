// Shared pieces of the link tests: a started library talking to the
// simulated controller, and a look at the send ring.
#ifndef NQ_LINK_TESTS_FOUNDATION_LINK_FIXTURE_H
#define NQ_LINK_TESTS_FOUNDATION_LINK_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/connection_queues.h"
#include "link/connection_table.h"
#include "link/shared_int.h"
#include "nq_link.h"
#include "sim_controller.h"

namespace nq::test {

using namespace std::chrono_literals;

// A wait that should end long before this has hung: a busy machine stretches a wait for the
// simulator or another thread to seconds, never to this.
constexpr sim::Millis kWait = 30s;

inline std::string command_text(const std::string& word) { return "{\n\t\"command\":\t\"" + word + "\"\n}\r\n"; }

inline void queue_command(int sock, const std::string& word) {
    const std::string text = command_text(word);
    Add_Queue(sock, text.data(), static_cast<int>(text.size()));
}

// Number of texts waiting in the connections' queues.
inline int ring_count() { return nq::queued_texts(); }

inline void hold_sending(bool hold) { nq::store_shared(IsSendFile, hold ? 1 : 0); }

inline std::vector<std::string> words_of(const std::vector<sim::Request>& requests) {
    std::vector<std::string> out;
    for (const sim::Request& r : requests) out.push_back(r.command);
    return out;
}

// The library started, the send thread held, and n connections to a simulated
// controller, entered in the connection table.
class StartedLink : public ::testing::Test {
protected:
    // small_buffers: a few KB of socket buffer on both ends, so a stalled
    // controller stalls the library's sends soon.
    void open_connections(int n, bool small_buffers = false) {
        hold_sending(true);
        NQ_API_Init(0, nullptr);
        const int small = 4096;
        if (small_buffers) sim_.limit_receive_buffer(small);
        for (int i = 0; i < n; ++i) {
            const int fd = sim::connect_to(sim_.port());
            ASSERT_GE(fd, 0);
            ASSERT_GE(nq::register_socket(fd), 0);
            if (small_buffers) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            socks_.push_back(fd);
            ASSERT_TRUE(sim_.wait_connections(i + 1, kWait));
        }
    }

    sim::SimController sim_;
    std::vector<int> socks_;  // socks_[i] is the simulator's connection i
};

}  // namespace nq::test

#endif  // NQ_LINK_TESTS_FOUNDATION_LINK_FIXTURE_H
