// Simulated arm controller for tests: a loopback TCP server speaking the
// controller's text protocol, plus a UDP datagram sender.
//
// TCP side (SimController):
//   - Listens on 127.0.0.1 (or the loopback address given), on an ephemeral
//     port unless one is given; port() tells which. Accepts any number of connections; each gets an index in
//     accept order (0, 1, ...).
//   - Cuts what arrives on each connection into requests at "\r\n" and records
//     every request: connection, raw text (without the "\r\n"), parsed JSON
//     object (null when it does not parse), top-level member names in wire
//     order, the "command" word, arrival time. Every received byte is also kept
//     per connection (received()). on_request(observer) is told of each
//     request as it is recorded (a log of them, say).
//   - Answers from a script keyed by command word: on(word, handler) registers a
//     handler that gets the Request and returns a Reply, a list of Actions
//     played in order on that connection: write bytes (after a delay), close,
//     reset. Builders below cover the usual scripts: answer now, answer later,
//     no answer, raw (malformed or truncated) bytes, one text split over several
//     writes, several texts in one write, close, reset; join them with +.
//     on(word, reply) answers every such request with the same Reply;
//     on_other(handler) takes requests no handler claims (also non-JSON ones).
//     A request nobody claims gets no answer. A later on() for the same word
//     replaces the earlier one, so a profile can install defaults that a test
//     then overrides. on_default(word, handler) answers a word only when no
//     on() handler claims it, whenever either was installed: the simulated
//     controller's default answers never hide a test's script. Its word is the
//     request's "command", or its "state" for the few requests without one.
//   - Unsolicited traffic: send(connection, reply) plays a Reply at any time
//     (notices, a close, a reset); on a connection that is not open it does
//     nothing.
//   - expect_body(connection, n, done) takes the next n bytes as a raw file
//     body (an upload) and hands them to done.
//   - pause_reading(true) stops reading every connection (the peer's send
//     buffers fill up); pause_reading(false) resumes. limit_receive_buffer()
//     makes later connections' buffers small so that happens soon.
//   - hold(true): a controller that hangs. Connections are still taken and
//     requests still recorded as they come, but none is answered and its
//     devices push nothing; hold(false) answers what came meanwhile, in order,
//     and goes on as before.
//   - Wait helpers block with a time-out and return whether the condition came.
//   - Handlers run on the server's own thread, never under its lock: they may
//     call any method of the server (send, requests, ...) except the wait
//     helpers. Every method is thread-safe. The destructor stops the thread
//     and closes every socket.
//
// UDP side (UdpSender): sends each datagram to a given address and port.
#ifndef NQ_TESTING_SIM_CONTROLLER_H
#define NQ_TESTING_SIM_CONTROLLER_H

#include <cjson/cJSON.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "free_port.h"

namespace nq::sim {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// One request as the controller received it.
struct Request {
    int connection = -1;
    std::string raw;                    // the text, without its "\r\n"
    std::shared_ptr<const cJSON> json;  // parsed text; null when it is not JSON
    std::vector<std::string> members;   // top-level member names, in wire order
    std::string command;                // value of "command"; "" when absent
    Clock::time_point arrival;

    // Top-level member by exact name; null when absent or not JSON.
    const cJSON* member(const char* name) const;
};

// One step of a reply.
struct Action {
    enum class Kind { Write, Close, Reset };
    Kind kind = Kind::Write;
    Millis delay{0};    // wait after the previous action of the same reply
    std::string bytes;  // Write: sent exactly as given, in one write
};
using Reply = std::vector<Action>;

Reply answer(std::string_view text);                      // text + "\r\n", at once
Reply answer_after(Millis delay, std::string_view text);  // text + "\r\n", later
Reply no_answer();
Reply raw(std::string_view bytes, Millis delay = Millis{0});  // bytes as they are
// text + "\r\n" in pieces of piece_bytes, gap apart.
Reply split(std::string_view text, std::size_t piece_bytes, Millis gap);
// Several texts, each with its "\r\n", in one write.
Reply merged(std::initializer_list<std::string_view> texts);
Reply close_connection(Millis delay = Millis{0});  // orderly close (FIN)
Reply reset_connection(Millis delay = Millis{0});  // abortive close (RST)
Reply operator+(Reply first, const Reply& then);

using Handler = std::function<Reply(const Request&)>;

class SimController {
public:
    // Throws std::system_error (with the socket call's errno) when the port
    // cannot be bound, e.g. because it is in use.
    // The address must be a dotted IPv4 address (another loopback address: a
    // controller seen from elsewhere; the arm's push then comes from it too).
    explicit SimController(uint16_t port = 0, std::string address = "127.0.0.1");
    ~SimController();
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    uint16_t port() const { return port_; }
    const std::string& address() const { return address_; }

    // Script.
    void on(const std::string& command, Handler handler);
    void on(const std::string& command, Reply reply);
    void on_other(Handler handler);
    void on_default(const std::string& word, Handler handler);
    // Called with every request as it is recorded, before it is answered (also
    // while held), on the server's thread; it should not block. Null: none.
    void on_request(std::function<void(const Request&)> observer);

    // Unsolicited actions on a connection.
    void send(int connection, const Reply& reply);
    // Bytes scheduled for connection and not yet written: a test that floods a
    // connection sends more only once this is 0, so replies never queue behind it.
    std::size_t unsent(int connection) const;

    // A file body: the next `bytes` bytes received on connection (bytes > 0) are
    // not cut into requests; once all arrived, done(body) runs on the server's
    // thread and its Reply is played. Call it from the handler of the request
    // that announces the body, so it is in force before the peer is answered.
    using BodyHandler = std::function<Reply(std::string body)>;
    void expect_body(int connection, std::size_t bytes, BodyHandler done);

    // Whether received() keeps every byte and requests() every request (the
    // default); a benchmark moving large bodies, and the program, which runs
    // for as long as its user likes, turn it off.
    void keep_received(bool keep);

    // A slow controller: stop reading, and small receive buffers (for
    // connections accepted later) so that the peer's sends stall soon.
    void pause_reading(bool paused);
    void limit_receive_buffer(int bytes);
    // A hung controller (see above); held() tells the simulated devices to push nothing.
    void hold(bool held);
    bool held() const;

    // Observations.
    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& command) const;
    std::string received(int connection) const;
    int connections() const;  // accepted so far
    bool is_open(int connection) const;

    bool wait_requests(std::size_t count, Millis timeout) const;
    // The nth (from 0) request with this command word.
    std::optional<Request> wait_request(const std::string& command, Millis timeout, std::size_t nth = 0) const;
    bool wait_connections(int count, Millis timeout) const;
    bool wait_closed(int connection, Millis timeout) const;  // closed by either side

private:
    struct Connection;

    void run();
    void accept_new();
    void read_from(int connection);
    void take_request(int connection, std::string text);
    void handle(const Request& r);
    void answer_held_back();
    void schedule(int connection, const Reply& reply);
    void play_due();
    void play(int connection, const Action& action);
    void close_locked(int connection, bool reset);
    void wake();
    int poll_timeout_ms() const;

    std::string address_;
    uint16_t port_ = 0;
    int listen_fd_ = -1;
    int wake_fds_[2] = {-1, -1};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    bool paused_ = false;
    // Read without the mutex by the arm's push, which a caller copying the requests must not hold up.
    std::atomic<bool> held_{false};
    std::vector<Request> held_back_;  // came while held, answered on release
    bool keep_received_ = true;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Request> requests_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, Handler> defaults_;
    Handler other_;
    std::function<void(const Request&)> observer_;
    std::multimap<Clock::time_point, std::pair<int, Action>> pending_;  // equal times keep insertion order
    int writing_to_ = -1;  // the connection of the write in progress, outside the lock
    std::size_t writing_bytes_ = 0;

    std::thread thread_;
};

// A blocking TCP client socket connected to 127.0.0.1:port; -1 on failure.
int connect_to(uint16_t port);

class UdpSender {
public:
    explicit UdpSender(uint16_t port, const char* address = "127.0.0.1");
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    bool send(std::string_view datagram) const;

private:
    int fd_ = -1;
    uint16_t port_;
    std::string address_;
};

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_CONTROLLER_H
