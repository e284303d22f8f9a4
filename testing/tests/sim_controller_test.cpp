// The simulated controller: request records, scripted replies, connections, UDP.
#include "sim_controller.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "sim_test_client.h"

namespace nq::sim {
namespace {

using namespace std::chrono_literals;
using test::Client;
using test::read_for;
using test::send_text;

// A wait that should end long before this has hung (a busy machine stretches one to seconds).
constexpr Millis kWait = 30000ms;

// Only "\r\n" ends a request, however the bytes are spread over writes. The three writes below
// hold five requests: movej, a, b, c and the text that is not JSON.
TEST(SimControllerRecords, CutsAtLineEndAndKeepsMemberOrder) {
    SimController sim;
    Client client(sim.port());
    ASSERT_GE(client.fd(), 0);
    // A formatted object (bare "\n" inside), two texts in one write, one text in two writes, not JSON.
    ASSERT_TRUE(send_text(client.fd(), "{\n\t\"command\":\t\"movej\",\n\t\"v\":\t10,\n\t\"joint\":\t[1, 2]\n}\r\n"));
    ASSERT_TRUE(send_text(client.fd(), "{\"z\":1,\"command\":\"a\"}\r\n{\"command\":\"b\",\"a\":2}\r\n{\"comm"));
    // The pause makes it likely that the controller reads the first half of the split request on
    // its own and has to keep it until the rest comes.
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(send_text(client.fd(), "and\":\"c\"}\r\nnot json\r\n"));
    ASSERT_TRUE(sim.wait_requests(5, kWait));

    const std::vector<Request> got = sim.requests();
    // An ASSERT, because the checks below index up to got[4].
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].command, "movej");
    EXPECT_EQ(got[0].members, (std::vector<std::string>{"command", "v", "joint"}));
    EXPECT_EQ(got[0].raw.find("\r\n"), std::string::npos);
    ASSERT_NE(got[0].member("v"), nullptr);
    EXPECT_EQ(got[0].member("v")->valueint, 10);
    // "z" comes first, as it was sent: members are neither sorted nor led by the command.
    EXPECT_EQ(got[1].members, (std::vector<std::string>{"z", "command"}));
    EXPECT_EQ(got[2].command, "b");
    EXPECT_EQ(got[3].raw, "{\"command\":\"c\"}");
    EXPECT_GE(got[3].arrival, got[2].arrival);  // recorded once its second half came
    // A line that does not parse is still recorded and counted, with a null json and an empty
    // command, so a reader of json must check it first.
    EXPECT_EQ(got[4].json, nullptr);
    EXPECT_EQ(got[4].command, "");
    EXPECT_EQ(got[4].raw, "not json");
    for (const Request& r : got) EXPECT_EQ(r.connection, 0);
    EXPECT_EQ(sim.requests("b").size(), 1u);
}

TEST(SimControllerRecords, ServesSeveralConnections) {
    SimController sim;
    Client a(sim.port()), b(sim.port()), c(sim.port());
    // All three must be accepted before the checks on connection indices below have a settled
    // answer.
    ASSERT_TRUE(sim.wait_connections(3, kWait));
    ASSERT_TRUE(send_text(c.fd(), "{\"command\":\"from_c\"}\r\n"));
    const auto r = sim.wait_request("from_c", kWait);
    ASSERT_TRUE(r.has_value());
    // received() gives the connection's bytes as they came, line end included, whereas a request's
    // raw leaves the line end out. The index is taken from the request, not assumed from the order
    // of the clients.
    EXPECT_EQ(sim.received(r->connection), "{\"command\":\"from_c\"}\r\n");
    EXPECT_EQ(sim.connections(), 3);
    EXPECT_TRUE(sim.is_open(0));
    // Three connections have the indices 0 to 2; an index past them counts as not open.
    EXPECT_FALSE(sim.is_open(3));
}

struct ScriptCase {
    const char* name;
    Reply reply;
    std::string expect;  // bytes the client must receive
    bool closes;         // the connection ends after them
    // Measured from just before the request is sent, so the measured time cannot come out shorter
    // than the scripted delay.
    Millis at_least;     // earliest arrival of the whole reply
};

TEST(SimControllerScript, PlaysEachReplyKind) {
    const std::string text = "{\"receive_state\":true}";
    // In the split row the reply goes out in five pieces with 10 ms between them: four pauses, so
    // at least 40 ms.
    const std::vector<ScriptCase> cases = {
        {"now", answer(text), text + "\r\n", false, 0ms},
        {"later", answer_after(60ms, text), text + "\r\n", false, 60ms},
        {"never", no_answer(), "", false, 0ms},
        {"malformed", raw("{\"receive_state\":tr\r\n"), "{\"receive_state\":tr\r\n", false, 0ms},
        {"split", split(text, 5, 10ms), text + "\r\n", false, 40ms},
        {"merged", merged({"{\"a\":1}", "{\"b\":2}"}), "{\"a\":1}\r\n{\"b\":2}\r\n", false, 0ms},
        {"close", close_connection(), "", true, 0ms},
        {"answer_then_close", answer(text) + close_connection(30ms), text + "\r\n", true, 30ms},
        {"reset", reset_connection(), "", true, 0ms},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own controller, so a scripted close or reset cannot affect the next
        // row.
        SimController sim;
        sim.on("probe", c.reply);
        Client client(sim.port());
        const auto sent = Clock::now();
        ASSERT_TRUE(send_text(client.fd(), "{\"command\":\"probe\"}\r\n"));
        // True for the "never" row alone: no bytes and no close are expected, so the test can only
        // watch for a short while.
        const bool silent = c.expect.empty() && !c.closes;
        // When a close is expected, the size limit is out of reach and the read goes on until the
        // connection ends; otherwise it stops once the expected bytes are in, without using up the
        // 30 s.
        const test::Received got = read_for(client.fd(), silent ? 150ms : kWait, c.closes ? SIZE_MAX : c.expect.size());
        EXPECT_EQ(got.bytes, c.expect);
        EXPECT_EQ(got.closed, c.closes);
        if (!c.expect.empty()) {
            EXPECT_GE(Clock::now() - sent, c.at_least);
        }
    }
}

TEST(SimControllerScript, HandlersSeeTheRequestAndCanOverrideEachOther) {
    SimController sim;
    sim.on("get", answer("{\"old\":1}"));
    // The second registration for "get" replaces the first, so {"old":1} must not appear in the
    // replies.
    sim.on("get",
           [](const Request& r) { return answer("{\"echo\":" + std::to_string(r.member("n")->valueint) + "}"); });
    // The fallback receives both commands without a handler and text that is not JSON; a null json
    // tells them apart.
    sim.on_other([](const Request& r) { return answer(r.json ? "{\"unknown\":true}" : "{\"bad\":true}"); });
    Client client(sim.port());
    // Three requests in one write must be answered one by one, in the order sent.
    ASSERT_TRUE(send_text(client.fd(), "{\"command\":\"get\",\"n\":7}\r\n{\"command\":\"what\"}\r\n???\r\n"));
    const std::string want = "{\"echo\":7}\r\n{\"unknown\":true}\r\n{\"bad\":true}\r\n";
    EXPECT_EQ(read_for(client.fd(), kWait, want.size()).bytes, want);
}

TEST(SimControllerScript, SendsUnsolicitedNoticesToOneConnection) {
    SimController sim;
    Client a(sim.port()), b(sim.port());
    ASSERT_TRUE(sim.wait_connections(2, kWait));
    // Connection indices follow accept order; find b's by a request.
    ASSERT_TRUE(send_text(b.fd(), "{\"command\":\"hello\"}\r\n"));
    const auto r = sim.wait_request("hello", kWait);
    ASSERT_TRUE(r.has_value());
    // The notice answers no request. Joining it with + to a close plays both in order, so the read
    // on b gets the notice and then the end of the connection.
    sim.send(r->connection, merged({"{\"state\":\"current_trajectory_state\"}"}) + close_connection(10ms));
    EXPECT_EQ(read_for(b.fd(), kWait).bytes, "{\"state\":\"current_trajectory_state\"}\r\n");
    EXPECT_TRUE(sim.wait_closed(r->connection, kWait));
    // Silence on a shows that the notice went to the chosen connection only.
    EXPECT_EQ(read_for(a.fd(), 50ms).bytes, "");
}

TEST(SimControllerScript, PausedReadingHoldsRequestsUntilResumed) {
    SimController sim;
    Client client(sim.port());
    // The connection is accepted first, so the pause is tested on reading alone.
    ASSERT_TRUE(sim.wait_connections(1, kWait));
    sim.pause_reading(true);
    ASSERT_TRUE(send_text(client.fd(), "{\"command\":\"held\"}\r\n"));
    EXPECT_FALSE(sim.wait_requests(1, 100ms));
    sim.pause_reading(false);
    // The text was sent only once, so its arrival now shows that the pause delayed it without
    // losing it.
    EXPECT_TRUE(sim.wait_requests(1, kWait));
}

// Unlike paused reading, a hold still records the request; only the answer is kept back until the
// release.
TEST(SimControllerScript, HeldTakesConnectionsAndRequestsAndAnswersThemOnRelease) {
    SimController sim;
    sim.on("ping", answer("{\"pong\":1}"));
    // Set before the client connects, so that taking a new connection is tested under the hold
    // too.
    sim.hold(true);
    Client client(sim.port());
    ASSERT_TRUE(send_text(client.fd(), "{\"command\":\"ping\"}\r\n"));
    ASSERT_TRUE(sim.wait_requests(1, kWait));
    EXPECT_EQ(read_for(client.fd(), 100ms).bytes, "");
    sim.hold(false);
    const std::string pong = "{\"pong\":1}\r\n";
    EXPECT_EQ(read_for(client.fd(), kWait, pong.size()).bytes, pong);
}

TEST(SimControllerLifetime, DestructorEndsOpenConnections) {
    // A plain pointer, because the client needs the port of sim and so is made inside the block,
    // yet must outlive sim to see its connection end.
    Client* client = nullptr;
    {
        SimController sim;
        sim.on("slow", answer_after(10s, "{}"));
        client = new Client(sim.port());
        ASSERT_TRUE(send_text(client->fd(), "{\"command\":\"slow\"}\r\n"));
        // Makes sure that the request has arrived and its 10 s answer is still pending when sim is
        // destroyed.
        ASSERT_TRUE(sim.wait_requests(1, kWait));
    }
    EXPECT_TRUE(read_for(client->fd(), kWait).closed);
    delete client;
}

TEST(SimUdpSender, DeliversDatagrams) {
    const int rx = socket(AF_INET, SOCK_DGRAM, 0);
    // The zeroed address has port 0, which lets the system choose a free one; getsockname then
    // writes the chosen port back into addr, in network byte order.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(rx, reinterpret_cast<sockaddr*>(&addr), &len);

    UdpSender sender(ntohs(addr.sin_port));
    ASSERT_TRUE(sender.send("{\"joint_status\":{}}"));
    // One byte is enough as the limit, since a datagram is received as a whole and not in parts.
    const test::Received got = read_for(rx, kWait, 1);
    EXPECT_EQ(got.bytes, "{\"joint_status\":{}}");
    close(rx);
}

}  // namespace
}  // namespace nq::sim
