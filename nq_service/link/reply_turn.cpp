// Turns on one kind of reply of one connection (see the header).
#include "link/reply_turn.h"

#include <array>
#include <map>
#include <mutex>
#include <thread>

#include "link/reply_event.h"
#include "nq_link.h"
#include "nq_status.h"

namespace nq {
namespace {

struct Holder {
    std::thread::id who{};
    int depth = 0;
};

std::mutex g_turns_mutex;
// Made on a kind's first turn, kept for the process's life (a few dozen kinds).
std::map<TurnKind, std::array<Holder, NQ_MAX_CONNECTIONS>> g_turns;

bool try_take(TurnKind kind, int idx) {
    std::lock_guard<std::mutex> lock(g_turns_mutex);
    Holder& h = g_turns[kind][static_cast<std::size_t>(idx)];
    if (h.depth > 0 && h.who != std::this_thread::get_id()) return false;
    h.who = std::this_thread::get_id();
    ++h.depth;
    return true;
}

void give_back(TurnKind kind, int idx) {
    {
        std::lock_guard<std::mutex> lock(g_turns_mutex);
        --g_turns[kind][static_cast<std::size_t>(idx)].depth;
    }
    // The next caller of the kind waits on the connection's events.
    reply_event::signal(idx);
}

}  // namespace

ReplyTurn::ReplyTurn(TurnKind kind, const Tie& t, Limit limit) : kind_(kind), idx_(-1), status_(NQ_ERR_NO_CONNECTION) {
    if (t.idx < 0 || t.idx >= NQ_MAX_CONNECTIONS) return;
    bool taken = false;
    const Waited w = await(t, limit, [&] { return taken = taken || try_take(kind, t.idx); });
    if (w == Waited::ready) {
        idx_ = t.idx;
        status_ = NQ_OK;
        return;
    }
    if (taken) give_back(kind, t.idx);  // taken as the connection closed
    status_ = w == Waited::limit ? NQ_ERR_TIMEOUT : NQ_ERR_NO_CONNECTION;
}

ReplyTurn::~ReplyTurn() {
    if (idx_ >= 0) give_back(kind_, idx_);
}

}  // namespace nq
