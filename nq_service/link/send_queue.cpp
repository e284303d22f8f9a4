// The send queue: Add_Queue feeds the process-wide ring, WriteThread sends
// at most one text every 20 ms, in the order the texts were accepted.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "link/send_whole.h"
#include "link/shared_int.h"
#include "link/tx_ring.h"
#include "nq_link.h"

Tx_Queue Socket_Tx_Buffer = {nullptr, 0, 0, 0};

namespace {

constexpr int kTurnMs = 20;

void report_dropped(int sock) {
    std::printf("enqueue socket:%d\r\n", sock);
    std::fflush(stdout);
}

}  // namespace

// A text that no record can carry (negative length, longer than a record, or
// missing) is dropped like one that meets a full ring (or a ring without storage).
void Add_Queue(int sock, const char* text, int len) {
    NQ_Mutex_Lock();
    Tx_Record rec{};
    const bool fits = nq::record_len_fits(len) && (text != nullptr || len == 0);
    if (fits) {
        if (len > 0) std::memcpy(rec.data, text, static_cast<size_t>(len));
        rec.len = len;
        rec.sock = sock;
    }
    if (!fits || !NQ_Enqueu(&Socket_Tx_Buffer, &rec)) report_dropped(sock);
    NQ_Mutex_UnLock();
}

// Taking the record and sending it happen under the send lock, so closing a
// socket (which purges its records under the same lock) cannot race with a
// text already taken for it. The upload flag is read under that lock too: an
// upload raises it and then takes the lock, so no queued text follows its start.
// The thread sleeps while the ring is empty; a text leaves at once when the one
// before left a turn or more ago, else when that turn is over. The upload flag
// has no signal of its own: while it holds the ring, it is looked at every turn.
void WriteThread() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kTurn = std::chrono::milliseconds(kTurnMs);
    Tx_Record rec;
    auto last_sent = Clock::now() - kTurn;
    for (;;) {
        nq::ring_wait_filled(&Socket_Tx_Buffer);
        std::this_thread::sleep_until(last_sent + kTurn);
        bool held = false;
        {
            std::lock_guard<nq::SendLock> lock(nq::send_mutex());
            held = nq::load_shared(IsSendFile) == 1;
            if (!held && NQ_Dequeue(&Socket_Tx_Buffer, &rec)) {
                last_sent = Clock::now();
                nq::send_whole_held(rec.sock, rec.data, static_cast<size_t>(rec.len));
            }
        }
        if (held) sleep_cp(kTurnMs);
    }
}
