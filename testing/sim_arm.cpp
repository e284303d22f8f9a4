/*
 * Simulates an arm's motion and state behind the simulated controller. Request handlers check a
 * request and append a Move to a queue; one thread plays the front move against a monotonic clock,
 * derives the pose from the joints, sends the move's end notice and then pushes the state as a UDP
 * datagram. Set-points and guiding bypass the queue and set the joints directly. Handlers, thread
 * and motion() share one Core, whose mutex guards the joints, the queue, the faults and the push
 * settings. A fault empties the queue and has new moves refused until it is cleared.
 */
#include "sim_arm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "sim_force.h"
#include "sim_hand.h"
#include "sim_json_reply.h"
#include "sim_lift.h"
#include "sim_path.h"

namespace nq::sim {

namespace {

// The pause between two ticks of the arm's thread, so a move's end and a push's due time are
// noticed up to about this much late.
constexpr int kTickMs = 5;
// Below the real-time priority the component's receive thread and the control loop take.
constexpr int kPushPriority = 48;

double seconds() {
    using namespace std::chrono;
    // The steady clock does not jump when the wall clock is set, so move durations and push times
    // stay right; just differences between two readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Up to n numbers of a JSON array; false when it is not an array of wire
// integers the arm holds.
bool numbers(const cJSON* a, std::vector<double>* out, std::size_t n) {
    // Elements past the n-th are ignored and a shorter array still passes, so callers that need a
    // fixed count check the size themselves. The vector may be filled even when the result is
    // false.
    if (!cJSON_IsArray(a)) return false;
    out->clear();
    Numbers read;
    for (const cJSON* e = a->child; e && out->size() < n; e = e->next) out->push_back(read.whole(e));
    return read.ok();
}

// A wire pose [x, y, z in micrometres, rx, ry, rz in thousandths] in m and rad.
bool wire_pose(const cJSON* a, std::array<double, 6>* pose) {
    std::vector<double> v;
    if (!numbers(a, &v, 6) || v.size() != 6) return false;
    // 250000 becomes 0.25 m and 1571 becomes 1.571 rad. An array of more than six is cut to six by
    // numbers(), a shorter one was refused above.
    for (int i = 0; i < 6; ++i) (*pose)[i] = v[i] / (i < 3 ? 1e6 : 1e3);
    return true;
}

// Takes anything indexable, a plain pointer too (state_json() passes the pose from its fourth
// value on); the caller guarantees at least count elements.
template <class Array>
std::string ints(const Array& v, int count, double scale) {
    std::ostringstream out;
    out << '[';
    // Rounds instead of truncating: 1.2346 rad at scale 1000 is written as 1235.
    for (int i = 0; i < count; ++i) out << (i ? "," : "") << static_cast<long long>(std::lround(v[i] * scale));
    out << ']';
    return out.str();
}

std::string codes(const std::vector<int>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
    return out + "]";
}

// The inverse of wire_pose(): 0.25 m is written as 250000, 1.571 rad as 1571.
std::string pose_ints(const std::array<double, 6>& p) {
    std::ostringstream out;
    out << '[';
    for (int i = 0; i < 6; ++i) out << (i ? "," : "") << std::lround(p[i] * (i < 3 ? 1e6 : 1e3));
    out << ']';
    return out.str();
}

// The acknowledgement key of each trajectory control.
const char* control_key(const std::string& word) {
    if (word == "set_arm_stop") return "arm_stop";
    if (word == "set_arm_slow_stop") return "arm_slow_stop";
    if (word == "set_arm_pause") return "arm_pause";
    if (word == "set_arm_continue") return "arm_continue";
    if (word == "set_delete_current_trajectory") return "delete_current_trajectory";
    return "arm_delete_trajectory";
}

}  // namespace

// A move in joint space: straight to joint_to, or along a Cartesian path
// solved from the joints it starts from.
struct Move {
    // on_trajectory_query() picks its data by this string: pose for "movel", "movec" and "moves",
    // joints for the rest. "movej_p" is therefore stored as "movej".
    std::string type;  // as the trajectory query names it
    Joints joint_from{}, joint_to{};
    // A Cartesian move's tool path (empty for a joint move) and its joints.
    ToolPath tool;
    // pose_via is read for "movec" alone.
    Pose6 pose_to{}, pose_via{};
    JointPath path;
    double length = 0;  // the tool's, m
    bool jog = false;   // as far along the path as the arm can go
    int trajectory_connect = 0;
    // Where the finish notice is sent.
    int connection = -1;
    bool notify = true;
    // Percent of full speed, clamped to 1..100 by those who set it. step() divides by it, so it
    // must not be zero.
    int v = 100;
    // Set by the first step() that plays the move; until then joint_from, start and duration hold
    // nothing useful.
    bool started = false;
    double start = 0;
    double duration = 0;

    // The tool path doubles as the kind marker: solve() fills it, so a move that was never solved
    // counts as a joint move and needs joint_to.
    bool cartesian() const { return static_cast<bool>(tool.at); }
    // The tool's path from the pose `from` and its joints from `start`; false when out of reach.
    bool solve(const SimKinematics& kin, const Joints& start) {
        Pose6 from{};
        if (!kin.forward(start, &from)) return false;
        if (type == "movec") {
            if (!arc_path(from, pose_via, pose_to, &tool)) return false;
        } else {
            // "moves" is also played as a straight line to its target; just "movec" gets an arc.
            tool = line_path(from, pose_to);
        }
        return solve_path(kin, start, tool, &path, jog);
    }
    // For a Cartesian move this is the last solved joint set, which for a jog may lie short of
    // pose_to. It needs a successful solve() first.
    Joints end() const { return cartesian() ? path.q.back() : joint_to; }
};

// The notice a move sends when it ends: done, or dropped unplayed.
Reply finish_notice(const Move& m, bool done) {
    return answer(std::string("{\"command\":\"current_trajectory_state\",\"trajectory_state\":") +
                  (done ? "true" : "false") +
                  ",\"device\":0,\"trajectory_connect\":" + std::to_string(m.trajectory_connect) + "}");
}

// Held by shared_ptr from SimArm, its thread, the registered handlers and the users of motion(),
// so it can outlive the SimArm. The public calls take mutex_ themselves; the helpers after
// state_json() expect it held, because a std::mutex cannot be locked twice by one thread.
struct SimArm::Core : ArmMotion {
    Core(SimController& s, SimArmConfig c)
        : sim_(s), config_(std::move(c)), kin_(config_.model, config_.joints, config_.joint_limit) {
        Joints start{};
        if (config_.joint) {
            start = *config_.joint;
        } else {
            // A start pose that cannot be reached leaves the arm at all-zero joints.
            Joints solved{};
            if (kin_.inverse(config_.start_pose, Joints{}, &solved)) start = solved;
        }
        // No lock needed: nothing else can see the object yet.
        set_joints(start);
    }
    ~Core() override {
        if (udp_fd_ >= 0) close(udp_fd_);
    }

    Reply on_move(const Request& r);
    Reply on_setpoint(const Request& r);
    Reply on_trajectory_query();
    Reply on_state_query();
    Reply on_control(const Request& r);
    Joints joints() const override;
    Pose6 pose() const override;
    void set_frames(const Pose6& tool, const Pose6& work) override;
    bool move_line(const Pose6& pose, int v, int connection, bool jog) override;
    void guide(const Joints& joints) override;
    void watch_guiding(std::function<void(const Joints&)> watcher) override;
    bool play(const std::vector<Joints>& path, const std::string& type, int connection) override;
    void control(const std::string& word) override;
    Faults faults() const override;
    bool clear_system_errors() override;
    void clear_joint_error(int joint) override;
    void enable_joint(int joint, bool enabled) override;
    Reply on_push(const Request& r);
    Reply on_push_query();
    void step(double now);
    void push_state();
    // Caller holds mutex_.
    std::string state_json() const;
    std::vector<int> system_errors() const;  // {0} when none
    bool refuses_motion() const;
    void halt();                       // drops every move where the arm is
    void set_joints(const Joints& q);  // and the pose with them
    // Where the next move starts: the end of the last one queued, or here.
    Joints next_start() const { return moves_.empty() ? joint_ : moves_.back()->end(); }

    // Joints are numbered from 1 outside and from 0 in the arrays, hence the joint - 1 after this
    // check.
    bool joint_in_range(int joint) const { return joint >= 1 && joint <= config_.joints; }

    SimController& sim_;
    mutable std::mutex mutex_;
    // Must stay declared before kin_, whose initialiser reads it: members are built in declaration
    // order.
    SimArmConfig config_;
    SimKinematics kin_;
    Joints joint_{};
    Pose6 pose_{};
    // The front move is the one being played; the others wait for it to leave the queue.
    std::deque<std::shared_ptr<Move>> moves_;
    // Holds the whole queue: a move accepted while paused is queued but not started before
    // "set_arm_continue".
    bool paused_ = false;
    double paused_at_ = 0;
    int udp_fd_ = -1;
    double next_push_ = 0;
    std::atomic<int> datagrams_{0};
    std::function<void(const Joints&)> guided_;
    bool collision_ = false;
    // The button as it is now; while it is down clear_system_errors() refuses.
    bool emergency_pressed_ = false;
    bool emergency_ = false;  // pressed, or released and not yet cleared
    std::array<int, 7> joint_err_{};
    std::array<int, 7> joint_en_{1, 1, 1, 1, 1, 1, 1};
    int force_coordinate_ = 0;
    // What the push's "custom" asks for beside the arm's state.
    bool push_hand_ = false;
    bool push_lift_ = false;
};

// The socket is opened and the handlers are registered before the thread starts, so the thread
// sees udp_fd_ settled. If the socket cannot be opened the arm still moves, and push_state() sends
// nothing.
SimArm::SimArm(SimController& sim, SimArmConfig config) : core_(std::make_shared<Core>(sim, std::move(config))) {
    core_->udp_fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A controller at another address pushes from it, as a real one does.
    sockaddr_in from{};
    // The port stays 0, so the system picks a free source port. A failed bind is ignored, and the
    // datagrams then leave from the default address.
    from.sin_family = AF_INET;
    if (core_->udp_fd_ >= 0 && sim.address() != "127.0.0.1" &&
        inet_pton(AF_INET, sim.address().c_str(), &from.sin_addr) == 1)
        (void)bind(core_->udp_fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
    // The handlers capture the Core and not this, so a request that arrives after the SimArm is
    // gone still finds live state.
    const std::shared_ptr<Core> c = core_;
    for (const char* w : {"movej", "movej_p", "movel", "movec", "moves"})
        sim.on(w, [c](const Request& r) { return c->on_move(r); });
    for (const char* w : {"movej_canfd", "movej_follow", "movep_canfd", "movep_follow"})
        sim.on(w, [c](const Request& r) { return c->on_setpoint(r); });
    sim.on("get_arm_current_trajectory", [c](const Request&) { return c->on_trajectory_query(); });
    sim.on("get_current_arm_state", [c](const Request&) { return c->on_state_query(); });
    for (const char* w : {"set_arm_stop", "set_arm_slow_stop", "set_arm_pause", "set_arm_continue",
                          "set_delete_current_trajectory", "set_arm_delete_trajectory"})
        sim.on(w, [c](const Request& r) { return c->on_control(r); });
    sim.on("set_realtime_push", [c](const Request& r) { return c->on_push(r); });
    sim.on("get_realtime_push", [c](const Request&) { return c->on_push_query(); });
    thread_ = std::thread([this, c] {
        // A controller pushes on its own clock whatever the computer does: real-time where the
        // process may, so a busy machine does not delay the pushes of the arm a row follows.
        sched_param priority{};
        // Without the right to real-time scheduling the call fails, the result is dropped and the
        // thread runs at normal priority.
        priority.sched_priority = kPushPriority;
        (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        while (!stopping_) {
            // Step before push, so a datagram shows the arm as this tick left it.
            c->step(seconds());
            c->push_state();
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        }
    });
}

SimArm::~SimArm() {
    // The flag must be set before the join or the join would not return. The thread reads
    // stopping_ through this, so it has to end before the members go.
    stopping_ = true;
    thread_.join();
}

int SimArm::datagrams_sent() const { return core_->datagrams_.load(); }

std::array<double, 7> SimArm::joints() const { return core_->joints(); }

std::array<double, 6> SimArm::pose() const {
    std::lock_guard<std::mutex> lock(core_->mutex_);
    return core_->pose_;
}

std::string SimArm::trajectory() const {
    std::lock_guard<std::mutex> lock(core_->mutex_);
    const auto& moves = core_->moves_;
    // A queued move counts as "none" until its first step, the same rule on_trajectory_query()
    // follows.
    return moves.empty() || !moves.front()->started ? "none" : moves.front()->type;
}

// The Core itself is handed out. After the SimArm is destroyed it still answers, but no thread
// plays its queue.
std::shared_ptr<ArmMotion> SimArm::motion() const { return core_; }

Joints SimArm::Core::joints() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return joint_;
}

Pose6 SimArm::Core::pose() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pose_;
}

void SimArm::Core::set_joints(const Joints& q) {
    joint_ = q;
    Pose6 p{};
    // When the forward solution fails, the joints change and the last pose is kept.
    if (kin_.forward(q, &p)) pose_ = p;
}

void SimArm::Core::set_frames(const Pose6& tool, const Pose6& work) {
    std::lock_guard<std::mutex> lock(mutex_);
    kin_.set_frames(tool, work);
    // The arm does not move; its unchanged joints give a new pose in the new frames, so the frames
    // must be set first.
    set_joints(joint_);
}

bool SimArm::Core::move_line(const Pose6& to, int v, int connection, bool jog) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refuses_motion()) return false;
    // A jog takes over from the one running, from where the arm is.
    if (jog) std::erase_if(moves_, [](const std::shared_ptr<Move>& m) { return m->jog; });
    auto m = std::make_shared<Move>();
    m->type = "movel";
    m->connection = connection;
    // 0 becomes 1 and 250 becomes 100.
    m->v = std::clamp(v, 1, 100);
    m->pose_to = to;
    m->jog = jog;
    m->notify = !jog;
    // The start is read after the old jog is dropped, so a new jog sets off from the arm's present
    // joints or from the end of the last move still queued. If solving fails the old jog is gone
    // all the same.
    if (!m->solve(kin_, next_start())) return false;
    moves_.push_back(std::move(m));
    return true;
}

void SimArm::Core::guide(const Joints& joints) {
    std::function<void(const Joints&)> watcher;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_joints(joints);
        // Copied under the lock and called after it is released, so a watcher may call joints() or
        // pose() without a deadlock.
        watcher = guided_;
    }
    if (watcher) watcher(joints);
}

void SimArm::Core::watch_guiding(std::function<void(const Joints&)> watcher) {
    std::lock_guard<std::mutex> lock(mutex_);
    guided_ = std::move(watcher);
}

bool SimArm::Core::play(const std::vector<Joints>& path, const std::string& type, int connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refuses_motion()) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto m = std::make_shared<Move>();
        m->type = type;
        m->joint_to = path[i];
        m->connection = connection;
        // Waypoints become separate moves but the list ends with one notice: of three points, just
        // the third reports. An empty list returns true and sends no notice.
        m->notify = i + 1 == path.size();
        moves_.push_back(std::move(m));
    }
    return true;
}

Reply SimArm::Core::on_move(const Request& r) {
    auto m = std::make_shared<Move>();
    m->connection = r.connection;
    Numbers n(r);
    m->trajectory_connect = n.whole_or("trajectory_connect", 0);
    m->v = std::clamp(n.whole_or("v", 100), 1, 100);
    bool ok = n.all().ok();
    bool cartesian = false;
    if (r.command == "movej") {
        std::vector<double> v;
        // An arm of six joints needs at least six values; a seventh is read too, and anything past
        // seven is ignored.
        ok = ok && numbers(r.member("joint"), &v, 7) && static_cast<int>(v.size()) >= config_.joints;
        for (std::size_t i = 0; ok && i < v.size(); ++i) {
            m->joint_to[i] = v[i] / 1000.0;
            // Wire values are thousandths: 3100 is 3.1 rad. The first joint past the limit ends
            // the loop and the move is refused.
            ok = std::fabs(m->joint_to[i]) <= config_.joint_limit;
        }
        m->type = "movej";
    } else if (r.command == "movec") {
        // An arc's "pose" is an object with two poses, where the other pose moves carry one array.
        const cJSON* poses = r.member("pose");
        ok = ok && wire_pose(cJSON_GetObjectItemCaseSensitive(poses, "pose_to"), &m->pose_to) &&
             wire_pose(cJSON_GetObjectItemCaseSensitive(poses, "pose_via"), &m->pose_via);
        m->type = "movec";
        cartesian = true;
    } else {
        ok = ok && wire_pose(r.member("pose"), &m->pose_to);
        m->type = r.command == "movej_p" ? "movej" : r.command;
        cartesian = r.command != "movej_p";
    }
    // Solved where the move will start, off the lock (a seven-joint path takes a while);
    // a move that then starts elsewhere is solved again from there.
    Joints start{};
    std::optional<SimKinematics> kin;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        start = next_start();
        // A copy of the kinematics, so set_frames() on another thread cannot change the frames in
        // the middle of solving.
        kin.emplace(kin_);
    }
    if (config_.stands_still) {
        // Aims at the start and skips solving, so even a pose out of reach is accepted; with no
        // distance to cover, the move lasts the minimum time.
        m->joint_to = start;
    } else {
        if (ok && r.command == "movej_p") ok = kin->inverse(m->pose_to, start, &m->joint_to);
        if (ok && cartesian) ok = m->solve(*kin, start);
    }
    if (ok) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the same lock as the append: a fault raised while the path was being
        // solved must still refuse the move.
        ok = !refuses_motion();
        if (ok) moves_.push_back(std::move(m));
    }
    const std::string verdict = ok ? "true" : "false";
    return answer("{\"command\":\"" + r.command + "\",\"receive_state\":" + verdict + "}");
}

// A set-point the arm cannot hold, or any while a fault holds the arm, is not
// taken; the state line still answers, with the fault's error as "arm_err".
Reply SimArm::Core::on_setpoint(const Request& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The queue is not touched here, so a joint move being played overwrites a set-point at its
    // next step.
    const bool held = Numbers(r).all().ok() && !refuses_motion();
    // The first code is 0 when there is no fault, so it fits both cases.
    const std::string arm_err = ",\"arm_err\":" + std::to_string(system_errors().front()) + "}";
    if (r.command == "movej_canfd" || r.command == "movej_follow") {
        std::vector<double> v;
        if (held && numbers(r.member("joint"), &v, 7)) {
            // Starts from the present joints, so a list shorter than the arm leaves the remaining
            // joints where they are.
            Joints q = joint_;
            for (std::size_t i = 0; i < v.size(); ++i) q[i] = v[i] / 1000.0;
            set_joints(q);
        }
        return answer("{\"state\":\"joint_state\",\"joint\":" + ints(joint_, config_.joints, 1000.0) + arm_err);
    }
    Pose6 target{};
    Joints q{};
    // A pose out of reach leaves the arm still, and the answer then shows the old pose.
    if (held && wire_pose(r.member("pose"), &target) && kin_.inverse(target, joint_, &q)) set_joints(q);
    return answer("{\"state\":\"pose_state\",\"pose\":" + pose_ints(pose_) + arm_err);
}

Reply SimArm::Core::on_trajectory_query() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string type = moves_.empty() || !moves_.front()->started ? "none" : moves_.front()->type;
    const bool cartesian = type == "movel" || type == "movec" || type == "moves";
    const std::string data = cartesian ? pose_ints(pose_) : ints(joint_, config_.joints, 1000.0);
    return answer("{\"state\":\"arm_current_trajectory\",\"type\":\"" + type + "\",\"data\":" + data + "}");
}

Reply SimArm::Core::on_state_query() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answer("{\"state\":\"current_arm_state\",\"arm_state\":{\"joint\":" + ints(joint_, config_.joints, 1000.0) +
                  ",\"pose\":" + pose_ints(pose_) + ",\"err\":" + codes(system_errors()) + "}}");
}

void SimArm::Core::control(const std::string& word) {
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = seconds();
    // A repeated pause must not reset paused_at_, or the time already spent paused would count as
    // motion.
    if (word == "set_arm_pause" && !paused_) {
        paused_ = true;
        paused_at_ = now;
    } else if (word == "set_arm_continue" && paused_) {
        paused_ = false;
        // Shifts the start by the length of the pause. Started at 10 s, paused at 12 and continued
        // at 15, the move gets start 13 and resumes with its 2 s already played.
        for (auto& m : moves_)
            if (m->started) m->start += now - paused_at_;
    } else if (word == "set_delete_current_trajectory") {
        // Drops the front move with no notice; the next one starts from where the arm is at the
        // following step.
        if (!moves_.empty()) moves_.pop_front();
    } else if (word != "set_arm_pause" && word != "set_arm_continue") {
        halt();
    }
}

void SimArm::Core::halt() {
    // The dropped moves send no finish notice.
    moves_.clear();
    // Without this, a stop during a pause would leave later moves accepted but waiting for a
    // continue.
    paused_ = false;
}

std::vector<int> SimArm::Core::system_errors() const {
    std::vector<int> out;
    // The order fixes which code comes first, and the first is what set-point answers report: with
    // a collision and an emergency stop together it is the collision.
    if (collision_) out.push_back(kSimErrCollision);
    if (std::any_of(joint_err_.begin(), joint_err_.end(), [](int code) { return code != 0; }))
        out.push_back(kSimErrJointFault);
    if (emergency_) out.push_back(kSimErrEmergencyStop);
    if (out.empty()) out.push_back(0);
    return out;
}

bool SimArm::Core::refuses_motion() const {
    if (system_errors().front() != 0) return true;
    // A joint switched off without an error also blocks new moves, although the reported error is
    // then 0. Entries past the arm's joint count are not looked at.
    return std::any_of(joint_en_.begin(), joint_en_.begin() + config_.joints, [](int on) { return on == 0; });
}

ArmMotion::Faults SimArm::Core::faults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {joint_err_, joint_en_, system_errors()};
}

bool SimArm::Core::clear_system_errors() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Refuses as a whole: a collision stays set too while the button is down. Joint errors are
    // left to clear_joint_error().
    if (emergency_pressed_) return false;
    collision_ = false;
    emergency_ = false;
    return true;
}

void SimArm::Core::clear_joint_error(int joint) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!joint_in_range(joint)) return;
    const auto j = static_cast<std::size_t>(joint - 1);
    // A joint without an error is left alone, so one switched off through enable_joint() is not
    // switched on by a clear.
    if (joint_err_[j] == 0) return;
    joint_err_[j] = 0;
    joint_en_[j] = 1;
}

void SimArm::Core::enable_joint(int joint, bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The error code is kept: enabling a faulted joint does not lift the refusal of motion.
    if (joint_in_range(joint)) joint_en_[static_cast<std::size_t>(joint - 1)] = enabled ? 1 : 0;
}

void SimArm::collision_stop() {
    // Flag and halt share one lock, so no handler can queue a move between them.
    std::lock_guard<std::mutex> lock(core_->mutex_);
    core_->collision_ = true;
    core_->halt();
}

void SimArm::joint_error(int joint) {
    std::lock_guard<std::mutex> lock(core_->mutex_);
    // Thrown before anything changes, so the arm keeps its state and its moves.
    if (!core_->joint_in_range(joint)) throw std::invalid_argument("sim: no such joint");
    const auto j = static_cast<std::size_t>(joint - 1);
    core_->joint_err_[j] = kSimJointErrFault;
    core_->joint_en_[j] = 0;
    core_->halt();
}

void SimArm::emergency_stop(bool pressed) {
    std::lock_guard<std::mutex> lock(core_->mutex_);
    core_->emergency_pressed_ = pressed;
    // Releasing the button keeps emergency_ set; motion is refused until clear_system_errors()
    // succeeds.
    if (!pressed) return;
    core_->emergency_ = true;
    core_->halt();
}

// Null when the arm was configured without one, which state_json() tests for.
std::shared_ptr<SimForceSensor> SimArm::force_sensor() const { return core_->config_.force_sensor; }

std::shared_ptr<SimGripper> SimArm::gripper() const { return core_->config_.gripper; }

std::shared_ptr<SimHand> SimArm::hand() const { return core_->config_.hand; }

std::shared_ptr<SimLift> SimArm::lift() const { return core_->config_.lift; }

Reply SimArm::Core::on_control(const Request& r) {
    // The answer is true even when there was nothing to stop, pause or delete.
    control(r.command);
    return answer("{\"command\":\"" + r.command + "\",\"" + control_key(r.command) + "\":true}");
}

Reply SimArm::Core::on_push_query() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answer(
        "{\"state\":\"get_realtime_push\",\"cycle\":" + std::to_string(config_.push_cycle) +
        ",\"enable\":" + (config_.push_enable ? "true" : "false") + ",\"port\":" + std::to_string(config_.push_port) +
        ",\"force_coordinate\":" + std::to_string(force_coordinate_) + ",\"ip\":\"" + config_.push_ip +
        "\",\"custom\":{\"expand_state\":false,\"joint_speed\":false,\"lift_state\":" +
        (push_lift_ ? "true" : "false") + ",\"arm_current_status\":false,\"hand\":" + (push_hand_ ? "true" : "false") +
        ",\"aloha_state\":false}}");
}

// The cycle counts 5 ms units; the port is a UDP port.
Reply SimArm::Core::on_push(const Request& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    Numbers n(r);
    const int cycle = n.whole_or("cycle", config_.push_cycle);
    const int port = n.whole_or("port", config_.push_port, whole_in(1, 65535));
    const int coordinate = n.whole_or("force_coordinate", force_coordinate_);
    // Checked before any setting is written, so a refused request leaves them all as they were.
    if (!n.all().ok()) return answer("{\"command\":\"set_realtime_push\",\"state\":false}");
    // A cycle of 0 or less becomes 1, which is 5 ms.
    config_.push_cycle = std::max(1, cycle);
    config_.push_port = port;
    force_coordinate_ = coordinate;
    const cJSON* enable = r.member("enable");
    if (cJSON_IsBool(enable)) config_.push_enable = cJSON_IsTrue(enable);
    const cJSON* ip = r.member("ip");
    // Stored unchecked; push_state() sends nothing while it is not a valid IPv4 address.
    if (cJSON_IsString(ip)) config_.push_ip = ip->valuestring;
    // A flag left out keeps its setting.
    const cJSON* custom = r.member("custom");
    // cJSON takes a null object and returns null, so a request without "custom" passes through
    // with both flags kept.
    const cJSON* hand = cJSON_GetObjectItemCaseSensitive(custom, "hand");
    if (cJSON_IsBool(hand)) push_hand_ = cJSON_IsTrue(hand);
    const cJSON* lift = cJSON_GetObjectItemCaseSensitive(custom, "lift_state");
    if (cJSON_IsBool(lift)) push_lift_ = cJSON_IsTrue(lift);
    return answer("{\"command\":\"set_realtime_push\",\"state\":true}");
}

// Moves the arm along the front move; sends its finish notice when it ends.
void SimArm::Core::step(double now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (paused_ || moves_.empty()) return;
    Move& m = *moves_.front();
    if (!m.started) {
        m.started = true;
        m.start = now;
        // Read at the start and not when queued, since set-points or guiding may have moved the
        // arm while the move waited.
        m.joint_from = joint_;
        double far = 0;
        if (m.cartesian()) {
            // Something moved the arm since the path was solved: solve it from here.
            if (m.path.q.front() != joint_ && !m.solve(kin_, joint_)) {
                // The sender was told the move was accepted, so it still gets a notice, with
                // "trajectory_state" false.
                if (m.notify) sim_.send(m.connection, finish_notice(m, false));
                moves_.pop_front();
                return;
            }
            far = m.path.travel;
            // Counts just the part the arm can follow: a 0.4 m path with reach 0.5 gives 0.2 m.
            m.length = m.tool.length * m.path.reach;
        } else {
            // The joint with the farthest to go sets the time, and the others are slowed to arrive
            // with it.
            for (int i = 0; i < 7; ++i) far = std::max(far, std::fabs(m.joint_to[i] - m.joint_from[i]));
        }
        const double scale = m.v / 100.0;
        // The slowest limit wins. With joint_speed 3, line_speed 0.25 and v 50, 1.5 rad takes 1.0
        // s and 0.2 m takes 1.6 s, so the move lasts 1.6 s, or min_move_ms if that is longer.
        m.duration = std::max(config_.min_move_ms / 1000.0,
                              std::max(far / (config_.joint_speed * scale), m.length / (config_.line_speed * scale)));
    }
    // Keep 1.0 as the first argument: a zero duration gives 0/0 on the first step, and std::min
    // then returns 1.0, which ends the move at once.
    const double f = std::min(1.0, (now - m.start) / m.duration);
    if (m.cartesian()) {
        set_joints(m.path.at(f));
    } else {
        Joints q{};
        // From 0.2 to 1.0 rad at f = 0.25 gives 0.4 rad.
        for (std::size_t i = 0; i < q.size(); ++i) q[i] = m.joint_from[i] + f * (m.joint_to[i] - m.joint_from[i]);
        set_joints(q);
    }
    if (f < 1.0) return;
    // The notice is on its way before the move leaves the queue: a query that finds no
    // trajectory is answered after it, however long this thread is held up in between.
    if (m.notify) sim_.send(m.connection, finish_notice(m, true));
    // m refers to the object being removed and must not be used after this. The next move starts
    // at the next tick.
    moves_.pop_front();
}

std::string SimArm::Core::state_json() const {
    const int n = config_.joints;
    const bool moving = !moves_.empty() && moves_.front()->started;
    const bool held = config_.force_position && config_.force_position->load();
    const std::vector<int> errors = system_errors();
    // A fault outranks motion, and motion outranks force control, so an arm moving while
    // force_position is set reports "move_J".
    const char* status = errors.front() != 0 ? "stop" : moving ? "move_J" : held ? "move_through_force_pose" : "idle";
    std::string out = "{\"joint_status\":{\"joint_current\":" + ints(kSimJointCurrent, n, 1.0) +
                      ",\"joint_en_flag\":" + ints(joint_en_, n, 1.0) +
                      ",\"joint_err_code\":" + ints(joint_err_, n, 1.0) +
                      ",\"joint_position\":" + ints(joint_, n, 1000.0) +
                      ",\"joint_temperature\":" + ints(kSimJointTemperature, n, 1.0) +
                      ",\"joint_voltage\":" + ints(kSimJointVoltage, n, 1.0) +
                      "},\"waypoint\":{\"quat\":" + ints(quaternion_of(transform_of(pose_)), 4, 1e6) +
                      ",\"euler\":" + ints(pose_.data() + 3, 3, 1e3) + ",\"position\":" + ints(pose_, 3, 1e6) +
                      "},\"err\":" + codes(errors) + ",\"arm_current_status\":\"" + status + "\"";
    if (config_.force_sensor) {
        // Sampled once, so both force lists belong to the same reading.
        const SimForceSensor::Sample force = config_.force_sensor->sample();
        out += ",\"six_force_sensor\":{\"force\":" + ints(force.reading, 6, 1e3) +
               ",\"zero_force\":" + ints(force.zeroed, 6, 1e3) +
               ",\"coordinate\":" + std::to_string(force_coordinate_) + "}";
    }
    // Needs the flag and a configured hand; otherwise the key is left out. The lift below follows
    // the same rule.
    if (push_hand_ && config_.hand) {
        const SimHand::State h = config_.hand->state();
        out += ",\"hand\":{\"hand_pos\":" + ints(h.pos, 6, 1.0) + ",\"hand_angle\":" + ints(h.angle, 6, 1.0) +
               ",\"hand_force\":" + ints(h.force, 6, 1.0) + ",\"hand_state\":" + ints(h.state, 6, 1.0) +
               ",\"hand_err\":" + std::to_string(h.err) + "}";
    }
    if (push_lift_ && config_.lift) {
        const SimLift::State l = config_.lift->state();
        out += ",\"lift_state\":{\"pos\":" + std::to_string(l.pos) + ",\"height\":" + std::to_string(l.height) +
               ",\"current\":" + std::to_string(l.current) + ",\"err_flag\":" + std::to_string(l.err_flag) +
               ",\"en_flag\":" + std::to_string(l.en_flag) + "}";
    }
    return out + "}";
}

// One datagram per push cycle while the push is enabled and the controller is not held.
void SimArm::Core::push_state() {
    if (sim_.held()) return;
    std::string datagram;
    sockaddr_in to{};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const double now = seconds();
        if (!config_.push_enable || udp_fd_ < 0 || now < next_push_) return;
        // Counted from now and not from the missed due time, so a delay is not followed by a
        // burst. A cycle of 20 gives 0.1 s.
        next_push_ = now + config_.push_cycle * 0.005;
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(config_.push_port));
        if (inet_pton(AF_INET, config_.push_ip.c_str(), &to.sin_addr) != 1) return;
        // Built under the lock so the joints, pose and errors match; sent after it is released so
        // the network call does not hold up the handlers.
        datagram = state_json();
    }
    // A failed send is not counted and not repeated; the next cycle sends fresh state.
    if (sendto(udp_fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
        ++datagrams_;
}

}  // namespace nq::sim
