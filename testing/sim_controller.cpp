// Simulated controller: one event-loop thread owns every socket; other
// threads only queue actions and read the records.
#include "sim_controller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace nq::sim {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Limits one wait for room, not the whole write: each partial send that makes progress allows a
// fresh wait.
constexpr int kWriteWaitMs = 2000;

std::shared_ptr<const cJSON> parse(const std::string& text) {
    cJSON* json = cJSON_ParseWithLength(text.data(), text.size());
    if (json == nullptr) return nullptr;
    // The deleter frees the whole tree when the last copy of a Request goes, so recorded and
    // returned copies can share one tree.
    return std::shared_ptr<const cJSON>(json, [](const cJSON* j) { cJSON_Delete(const_cast<cJSON*>(j)); });
}

// Writes all bytes, waiting for room; false when the peer is gone or stalls.
bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an EPIPE error; without it SIGPIPE
        // would by default end the whole test process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The sockets are non-blocking, so a full send buffer shows up here as EAGAIN. The
            // event loop stands still during this wait, and with it all other connections.
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, kWriteWaitMs) > 0) continue;
        }
        return false;
    }
    return true;
}

Action write_action(std::string bytes, Millis delay) {
    Action a;
    a.kind = Action::Kind::Write;
    a.delay = delay;
    a.bytes = std::move(bytes);
    return a;
}

Action close_action(Action::Kind kind, Millis delay) {
    Action a;
    a.kind = kind;
    a.delay = delay;
    return a;
}

std::string with_line_end(std::string_view text) { return std::string(text) + std::string(kLineEnd); }

}  // namespace

const cJSON* Request::member(const char* name) const {
    return json ? cJSON_GetObjectItemCaseSensitive(json.get(), name) : nullptr;
}

Reply answer(std::string_view text) { return {write_action(with_line_end(text), Millis{0})}; }
Reply answer_after(Millis delay, std::string_view text) { return {write_action(with_line_end(text), delay)}; }
Reply no_answer() { return {}; }
Reply raw(std::string_view bytes, Millis delay) { return {write_action(std::string(bytes), delay)}; }

// Cuts the text together with its line end, so the line end itself can be torn apart. With "abcd"
// and piece_bytes 5, "abcd\r" goes out at once and "\n" one gap later.
Reply split(std::string_view text, std::size_t piece_bytes, Millis gap) {
    const std::string all = with_line_end(text);
    // A piece size of 0 is raised to 1, since the loop below would otherwise not advance.
    const std::size_t step = std::max<std::size_t>(piece_bytes, 1);
    Reply reply;
    for (std::size_t at = 0; at < all.size(); at += step) {
        reply.push_back(write_action(all.substr(at, step), at == 0 ? Millis{0} : gap));
    }
    return reply;
}

Reply merged(std::initializer_list<std::string_view> texts) {
    std::string all;
    for (std::string_view t : texts) all += with_line_end(t);
    return {write_action(std::move(all), Millis{0})};
}

Reply close_connection(Millis delay) { return {close_action(Action::Kind::Close, delay)}; }
Reply reset_connection(Millis delay) { return {close_action(Action::Kind::Reset, delay)}; }

// Delays count from the previous action, so those of then start after the last action of first: a
// 50 ms answer joined with a 20 ms close closes 70 ms after scheduling.
Reply operator+(Reply first, const Reply& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Stays in connections_ after it closes, so an index keeps its meaning and the received bytes
// remain readable. The fd number is stale from then on; check open before using it.
struct SimController::Connection {
    int fd = -1;
    bool open = true;
    std::string inbox;          // bytes not yet cut into requests
    std::string received;       // every byte received
    std::size_t body_left = 0;  // bytes of a file body still to come
    std::string body;
    BodyHandler body_done;
};

SimController::SimController(uint16_t port, std::string address) : address_(std::move(address)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 || pipe2(wake_fds_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("sim: socket");
    const int one = 1;
    // Lets a fixed port be bound again while connections of an earlier server on it are still in
    // TIME_WAIT.
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    const bool parsed = inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) == 1;
    if (!parsed || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd_, 32) != 0) {
        // Saved before the close calls, which may overwrite errno. An address that does not parse
        // sets no useful errno, hence EINVAL.
        const int error = parsed ? errno : EINVAL;
        ::close(listen_fd_);
        ::close(wake_fds_[0]);
        ::close(wake_fds_[1]);
        throw std::system_error(error, std::generic_category(), "sim: bind/listen");
    }
    socklen_t len = sizeof addr;
    // With port 0 the kernel picks the port at bind, so the real number has to be read back.
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because run() uses the sockets, the pipe and the members at once.
    thread_ = std::thread([this] { run(); });
}

// After the join no other thread of the server is left, so the sockets are closed without the
// lock. Actions still pending at that time are dropped.
SimController::~SimController() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    for (auto& c : connections_) {
        if (c->open) ::close(c->fd);
    }
    ::close(listen_fd_);
    ::close(wake_fds_[0]);
    ::close(wake_fds_[1]);
}

void SimController::on(const std::string& command, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[command] = std::move(handler);
}

void SimController::on(const std::string& command, Reply reply) {
    // The lambda owns the reply and hands out a fresh copy for each request.
    on(command, Handler([reply = std::move(reply)](const Request&) { return reply; }));
}

void SimController::on_default(const std::string& word, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    defaults_[word] = std::move(handler);
}

void SimController::on_request(std::function<void(const Request&)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

void SimController::on_other(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    other_ = std::move(handler);
}

void SimController::send(int connection, const Reply& reply) { schedule(connection, reply); }

// Adds the write in progress to the queued ones, because play_due() has already taken that action
// out of pending_. It counts in full until the write ends.
std::size_t SimController::unsent(int connection) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t bytes = 0;
    for (const auto& [at, action] : pending_)
        if (action.first == connection && action.second.kind == Action::Kind::Write)
            bytes += action.second.bytes.size();
    return bytes + (writing_to_ == connection ? writing_bytes_ : 0);
}

void SimController::pause_reading(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = paused;
    }
    // The loop may be asleep in poll() with the old set of descriptors; waking it makes it build a
    // new one.
    wake();
}

void SimController::hold(bool held) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = held;
    }
    // On release this wake brings the loop to answer_held_back(); otherwise the held requests
    // would wait for the next unrelated event.
    wake();
}

bool SimController::held() const { return held_.load(); }

void SimController::limit_receive_buffer(int bytes) {
    setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

std::vector<Request> SimController::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<Request> SimController::requests(const std::string& command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Request> out;
    for (const Request& r : requests_) {
        if (r.command == command) out.push_back(r);
    }
    return out;
}

std::string SimController::received(int connection) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection < 0 || connection >= static_cast<int>(connections_.size())) return {};
    return connections_[static_cast<std::size_t>(connection)]->received;
}

int SimController::connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(connections_.size());
}

// A close by the peer shows only once the loop has read the end of the stream, so while reading is
// paused such a connection still counts as open.
bool SimController::is_open(int connection) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connection >= 0 && connection < static_cast<int>(connections_.size()) &&
           connections_[static_cast<std::size_t>(connection)]->open;
}

// Counts recorded requests. After keep_received(false) the record no longer grows, so a count not
// yet reached then ends in a time-out.
bool SimController::wait_requests(std::size_t count, Millis timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::optional<Request> SimController::wait_request(const std::string& command, Millis timeout, std::size_t nth) const {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<Request> found;
    changed_.wait_for(lock, timeout, [&] {
        std::size_t seen = 0;
        for (const Request& r : requests_) {
            // The counter moves only on a matching command, as && stops before it otherwise: nth 1
            // gives the second match. The copy is taken under the lock, since requests_ may
            // reallocate later.
            if (r.command == command && seen++ == nth) {
                found = r;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool SimController::wait_connections(int count, Millis timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(connections_.size()) >= count; });
}

// An index not accepted yet counts as not closed, so the wait goes on until that connection has
// come and gone or time runs out.
bool SimController::wait_closed(int connection, Millis timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return connection >= 0 && connection < static_cast<int>(connections_.size()) &&
               !connections_[static_cast<std::size_t>(connection)]->open;
    });
}

void SimController::wake() {
    const char byte = 1;
    // A failed write on a full pipe does no harm: the bytes already in it make poll() return
    // anyway.
    [[maybe_unused]] ssize_t n = ::write(wake_fds_[1], &byte, 1);
}

// The caller holds mutex_. Without pending actions the result is -1, which lets poll() sleep until
// a descriptor or the pipe stirs.
int SimController::poll_timeout_ms() const {
    if (pending_.empty()) return -1;
    // Rounded up, because 0.4 ms cut to 0 would make the loop spin until the action is due. An
    // overdue action gives a negative value, clamped to 0; the upper cap only causes an early
    // extra turn.
    const auto left = std::chrono::ceil<Millis>(pending_.begin()->first - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

// Each turn copies the shared state under the lock, polls without it, then accepts, reads,
// releases held requests and plays what is due. Replies scheduled by handlers during the turn can
// therefore go out in the same turn.
void SimController::run() {
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<int> polled;  // connection index of fds[2 + i]
        int timeout;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            fds.push_back({listen_fd_, POLLIN, 0});
            fds.push_back({wake_fds_[0], POLLIN, 0});
            // Pausing leaves out the connections but not the listener, so new connections are
            // still accepted.
            for (std::size_t i = 0; i < connections_.size() && !paused_; ++i) {
                if (!connections_[i]->open) continue;
                fds.push_back({connections_[i]->fd, POLLIN, 0});
                polled.push_back(static_cast<int>(i));
            }
            timeout = poll_timeout_ms();
        }
        // After EINTR every revents is still the 0 set above, so the turn reads no socket and goes
        // on to the held and due work.
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) {
            char drain[64];
            // Emptied before the work below: a wake that arrives during that work leaves a new
            // byte, and the next poll() returns at once.
            while (::read(wake_fds_[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents != 0) accept_new();
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (fds[2 + i].revents != 0) read_from(polled[i]);
        }
        answer_held_back();
        play_due();
    }
}

void SimController::accept_new() {
    // Takes the whole backlog; the non-blocking listener ends the loop with an error once it is
    // empty.
    for (;;) {
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(std::move(c));
        changed_.notify_all();
    }
}

void SimController::keep_received(bool keep) {
    std::lock_guard<std::mutex> lock(mutex_);
    keep_received_ = keep;
}

// Only bytes received after this call count towards the body, not those already in the inbox, so
// the peer must wait for the answer before sending it. A second call replaces a body still in
// progress.
void SimController::expect_body(int connection, std::size_t bytes, BodyHandler done) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection < 0 || static_cast<std::size_t>(connection) >= connections_.size() || bytes == 0) return;
    Connection& c = *connections_[static_cast<std::size_t>(connection)];
    c.body_left = bytes;
    c.body.clear();
    c.body.reserve(bytes);
    c.body_done = std::move(done);
}

// Collects complete requests and a finished body under the lock but handles them after releasing
// it, because handlers call back into methods that lock the same mutex.
void SimController::read_from(int connection) {
    std::vector<std::string> texts;
    BodyHandler body_done;
    std::string body;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Connection& c = *connections_[static_cast<std::size_t>(connection)];
        if (paused_ || !c.open) return;  // paused while this thread was polling
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                if (keep_received_) c.received.append(buf, static_cast<std::size_t>(n));
                // Body bytes go straight to the body; what follows it is requests.
                const std::size_t to_body = std::min(c.body_left, static_cast<std::size_t>(n));
                c.body.append(buf, to_body);
                c.body_left -= to_body;
                c.inbox.append(buf + to_body, static_cast<std::size_t>(n) - to_body);
                if (to_body > 0 && c.body_left == 0) {
                    body_done = std::move(c.body_done);
                    body.swap(c.body);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Zero means the peer has closed, and errno is then not looked at. Requests that came
            // before the close are still cut and recorded below.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) close_locked(connection, false);
            break;
        }
        std::size_t end;
        // Waits while a body is outstanding. An incomplete text stays in the inbox, so a line end
        // split over two reads is still found.
        while (c.body_left == 0 && (end = c.inbox.find(kLineEnd)) != std::string::npos) {
            texts.push_back(c.inbox.substr(0, end));
            c.inbox.erase(0, end + kLineEnd.size());
        }
        changed_.notify_all();
    }
    // Comes first because these texts were cut after the body was complete, so its reply is
    // scheduled ahead of theirs.
    if (body_done) schedule(connection, body_done(std::move(body)));
    for (std::string& t : texts) take_request(connection, std::move(t));
}

void SimController::take_request(int connection, std::string text) {
    Request r;
    r.connection = connection;
    r.arrival = Clock::now();
    r.json = parse(text);
    // Moved only after parsing, which needs the text.
    r.raw = std::move(text);
    if (cJSON_IsObject(r.json.get())) {
        for (const cJSON* m = r.json->child; m != nullptr; m = m->next) r.members.emplace_back(m->string);
        const cJSON* cmd = r.member("command");
        if (cJSON_IsString(cmd)) r.command = cmd->valuestring;
    }
    std::function<void(const Request&)> observer;
    bool held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keep_received_) requests_.push_back(r);
        changed_.notify_all();
        // Copied so that it runs without the lock and may itself call the server.
        observer = observer_;
        held = held_;
        if (held) held_back_.push_back(r);
    }
    // Held requests are answered on release by this thread, so after this too.
    if (observer) observer(r);
    if (!held) handle(r);
}

// Picks one handler: a scripted one for the command, else a default for the command or state word,
// else other_. If that one is null, the request gets no answer.
void SimController::handle(const Request& r) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = handlers_.find(r.command);
        // The state word counts only when there is no command, and is looked up among the defaults
        // alone.
        const cJSON* state = r.command.empty() ? r.member("state") : nullptr;
        const auto fallback = defaults_.find(cJSON_IsString(state) ? std::string(state->valuestring) : r.command);
        // The checks for an empty word keep a handler registered under "" from catching requests
        // without a word; those go to other_.
        if (it != handlers_.end() && !r.command.empty())
            handler = it->second;
        else if (fallback != defaults_.end() && !fallback->first.empty())
            handler = fallback->second;
        else
            handler = other_;
    }
    // Runs on a copy and without the lock, so the handler may replace itself through on() or call
    // send().
    if (handler) schedule(r.connection, handler(r));
}

void SimController::answer_held_back() {
    std::vector<Request> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_) return;
        // Swapped out so that the handlers run without the lock; requests held later collect in a
        // fresh list.
        due.swap(held_back_);
    }
    for (const Request& r : due) handle(r);
}

// Turns relative delays into due times: delays of 0, 10 and 10 ms fall due at 0, 10 and 20 ms from
// now. Replies are not serialised against each other, so an immediate answer can overtake an
// earlier delayed one. The connection index is checked only when the action is played.
void SimController::schedule(int connection, const Reply& reply) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Clock::time_point at = Clock::now();
        for (const Action& a : reply) {
            at += a.delay;
            pending_.emplace(at, std::make_pair(connection, a));
        }
    }
    // The loop may be sleeping with a time-out worked out before these actions existed.
    wake();
}

// Plays one action per pass and drops the lock for each write, so other threads can schedule and
// observe meanwhile.
void SimController::play_due() {
    for (;;) {
        std::pair<int, Action> next;
        int fd;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.empty() || pending_.begin()->first > Clock::now()) return;
            next = std::move(pending_.begin()->second);
            pending_.erase(pending_.begin());
            const int idx = next.first;
            // Actions for an unknown or already closed connection are dropped here, including the
            // rest of a reply after its own close.
            if (idx < 0 || idx >= static_cast<int>(connections_.size()) ||
                !connections_[static_cast<std::size_t>(idx)]->open)
                continue;
            if (next.second.kind != Action::Kind::Write) {
                close_locked(idx, next.second.kind == Action::Kind::Reset);
                continue;
            }
            fd = connections_[static_cast<std::size_t>(idx)]->fd;
            // Set under the same lock that removed the action from pending_, so unsent() cannot
            // miss these bytes in between.
            writing_to_ = idx;
            writing_bytes_ = next.second.bytes.size();
        }
        // Only this thread closes sockets, so fd stays valid outside the lock.
        const bool written = write_all(fd, next.second.bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        writing_to_ = -1;
        // A peer that is gone or has stalled too long loses its connection, since part of the text
        // may already be out.
        if (!written) close_locked(next.first, false);
    }
}

// The caller holds mutex_ and runs on the loop thread. A repeated call returns early, which
// matters because the fd number may by then belong to another socket.
void SimController::close_locked(int connection, bool reset) {
    Connection& c = *connections_[static_cast<std::size_t>(connection)];
    if (!c.open) return;
    if (reset) {
        // A zero linger time makes close() discard unsent data and send RST instead of FIN.
        const linger abort_close{1, 0};
        setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &abort_close, sizeof abort_close);
    }
    ::close(c.fd);
    c.open = false;
    changed_.notify_all();
}

// The caller owns the returned descriptor and must close it.
int connect_to(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

UdpSender::UdpSender(uint16_t port, const char* address) : port_(port), address_(address) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("sim: udp socket");
}

UdpSender::~UdpSender() { ::close(fd_); }

// True means that the system took the whole datagram, not that anyone received it. A malformed
// address is noticed only here and gives false.
bool UdpSender::send(std::string_view datagram) const {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    if (inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1) return false;
    const ssize_t n =
        ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return n == static_cast<ssize_t>(datagram.size());
}

}  // namespace nq::sim
