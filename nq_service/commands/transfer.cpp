#include "commands/transfer.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "commands/send.h"
#include "commands/waits.h"
#include "link/send_whole.h"
#include "link/shared_int.h"

namespace nq::cmd {

namespace {

// Large pieces: a TCP stream shows the controller no piece boundaries.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr int kVerdictExtraMs = 10000;

// A stalled peer gets the reply limit to take each piece before the body is given up.
bool send_piece(const Conn& c, const char* data, std::size_t n) {
    return nq::send_whole_held(c.sock, data, n, out_time().ms()) == static_cast<int>(n);
}

}  // namespace

Transfer::Transfer() {
    int idle = 0;
    held_ = std::atomic_ref<int>(IsSendFile).compare_exchange_strong(idle, 1, std::memory_order_acq_rel);
    // A queued text already on its way finishes before the transfer's first byte.
    if (held_) {
        std::lock_guard<nq::SendLock> wait_for_send_thread(nq::send_mutex());
    }
}

Transfer::~Transfer() {
    if (held_) nq::store_shared(IsSendFile, 0);
}

Status run_request(const Conn& c, Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], const RequestText& text, Limit limit) {
    nq::slot::clear(slots, c.idx);
    if (send_now(c.sock, text) != NQ_OK) return NQ_ERR_SEND;
    if (!await(slots, c.idx, limit)) return NQ_ERR_TIMEOUT;
    return nq::slot::take_clear(slots, c.idx);
}

Status send_body(const Conn& c, std::FILE* f, long size) {
    static thread_local char piece[kPieceBytes];
    std::lock_guard<nq::SendLock> body(nq::send_mutex());
    for (long left = size; left > 0;) {
        const std::size_t want = std::min<std::size_t>(kPieceBytes, static_cast<std::size_t>(left));
        if (std::fread(piece, 1, want, f) != want) return NQ_ERR_FILE;
        if (!send_piece(c, piece, want)) return NQ_ERR_SEND;
        left -= static_cast<long>(want);
    }
    return NQ_OK;
}

Status send_body(const Conn& c, const char* data, std::size_t size) {
    std::lock_guard<nq::SendLock> body(nq::send_mutex());
    for (std::size_t at = 0; at < size; at += kPieceBytes)
        if (!send_piece(c, data + at, std::min(kPieceBytes, size - at))) return NQ_ERR_SEND;
    return NQ_OK;
}

void clear_verdict(const Conn& c) { nq::slot::reset(nq::slot::array_of(Send_Project_Cmd), c.idx); }

Status await_verdict(const Conn& c, int* err_line) {
    if (!await(Send_Project_Cmd, c.idx, out_time_plus(kVerdictExtraMs))) return NQ_ERR_TIMEOUT;
    int line = 0;
    bool answered = false;
    const Status st = nq::slot::take_clear(Send_Project_Cmd, c.idx, &line, &answered);
    if (err_line && answered) *err_line = line;
    return st;
}

std::FILE* open_sized(const char* path, long* size) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    long n = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
    if (n < 0 || n > INT_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    *size = n;
    return f;
}

}  // namespace nq::cmd
