// Per-socket send lanes and the bookkeeping of the library's own uploads.
#include "link/send_lanes.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "link/clock.h"
#include "link/shared_int.h"

namespace nq {
namespace {

// Descriptors are handed out lowest first: nearly every socket finds its lane
// here without a lock (a real-time sender never waits on another thread).
constexpr int kDirectLanes = 4096;
std::atomic<SendLane*> g_direct[kDirectLanes] = {};

// Higher descriptors; a negative number is no socket, and all of those share one lane.
std::mutex g_other_mutex;
std::map<int, std::unique_ptr<SendLane>> g_other;

// Connections with an upload of the library's own running.
std::mutex g_upload_mutex;
std::vector<Tie> g_uploading;

bool same_connection(const Tie& a, const Tie& b) { return a.idx == b.idx && a.generation == b.generation; }

// A hold of a closed connection holds nothing, whatever number it had.
bool uploading_locked(int sock) {
    return std::any_of(g_uploading.begin(), g_uploading.end(),
                       [sock](const Tie& t) { return t.sock == sock && t.current(); });
}

void lower_when_none_locked() {
    if (g_uploading.empty()) store_shared(IsSendFile, 0);
}

void give_up(int sock, SendLane& lane) {
    if (lane.sent > 0) end_writing(sock);
    lane.has_text = false;
}

}  // namespace

SendLane& lane_of(int sock) {
    if (sock >= 0 && sock < kDirectLanes) {
        std::atomic<SendLane*>& slot = g_direct[sock];
        SendLane* lane = slot.load(std::memory_order_acquire);
        if (lane != nullptr) return *lane;
        auto fresh = std::make_unique<SendLane>();
        if (slot.compare_exchange_strong(lane, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
        return *lane;
    }
    std::lock_guard<std::mutex> lock(g_other_mutex);
    std::unique_ptr<SendLane>& lane = g_other[std::max(sock, -1)];
    if (!lane) lane = std::make_unique<SendLane>();
    return *lane;
}

bool advance_text(int sock, SendLane& lane) {
    const auto len = static_cast<std::size_t>(lane.text.len);
    while (lane.has_text && lane.sent < len) {
        const ssize_t n = send(sock, lane.text.data + lane.sent, len - lane.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            lane.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                   runtime_since(lane.first_try) < kSendWholeLimitMs) {
            return false;
        } else {
            give_up(sock, lane);
        }
    }
    lane.has_text = false;
    return true;
}

void finish_text(int sock, SendLane& lane) {
    if (!lane.has_text) return;
    // send_rest ends the socket for writing itself when the text tears.
    (void)send_rest(sock, lane.text.data, static_cast<std::size_t>(lane.text.len), lane.sent, lane.first_try,
                    kSendWholeLimitMs);
    lane.has_text = false;
}

bool begin_upload(const Tie& t) {
    std::lock_guard<std::mutex> lock(g_upload_mutex);
    if (!t.current() || uploading_locked(t.sock)) return false;
    if (g_uploading.empty() && load_shared(IsSendFile) != 0) return false;
    g_uploading.push_back(t);
    store_shared(IsSendFile, 1);
    return true;
}

void end_upload(const Tie& t) {
    std::lock_guard<std::mutex> lock(g_upload_mutex);
    const bool had = std::erase_if(g_uploading, [&t](const Tie& u) { return same_connection(u, t); }) > 0;
    if (had) lower_when_none_locked();
}

void release_uploads_of_gone() {
    std::lock_guard<std::mutex> lock(g_upload_mutex);
    const bool had = std::erase_if(g_uploading, [](const Tie& u) { return !u.current(); }) > 0;
    if (had) lower_when_none_locked();
}

bool upload_holds(int sock) {
    std::lock_guard<std::mutex> lock(g_upload_mutex);
    return uploading_locked(sock) || (g_uploading.empty() && load_shared(IsSendFile) == 1);
}

}  // namespace nq
