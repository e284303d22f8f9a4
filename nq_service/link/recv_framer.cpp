// Reply framing (see recv_framer.h).
#include "link/recv_framer.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

namespace nq {

// text[len] must be writable: without a zero byte in the data the terminator goes there. Lines are
// cut in place, so the sink gets pointers into text.
void cut_text(char* text, std::size_t len, LineSink sink) {
    // A zero byte in the data ends the text.
    const std::size_t n = strnlen(text, len);
    text[n] = '\0';
    // A text of 6 bytes or fewer gives no line: {} with its CR LF is 4 bytes and is dropped.
    if (n <= 6) return;
    std::size_t start = 0;
    for (std::size_t j = 5; j + 2 <= n; ++j) {
        // The last two bytes end the last line in any case. For {"a":1} and CR LF, n is 9: j runs
        // from 5 to 7, the cut falls at 7, and the sink gets the 7 bytes before it.
        if ((text[j] == '\r' && text[j + 1] == '\n') || j == n - 2) {
            text[j] = text[j + 1] = '\0';
            sink(text + start);
            start = j + 2;
        }
    }
}

void ReplyFramer::cut_prefix(std::size_t end, LineSink sink) {
    // Cut buf_[0..end) as a text of its own; the byte at `end` starts the tail.
    const char first_of_tail = buf_[end];
    // cut_text puts its terminator at buf_[end], over the tail's first byte, so that byte must be
    // put back before the tail moves to the front.
    cut_text(buf_, end, sink);
    buf_[end] = first_of_tail;
    std::memmove(buf_, buf_ + end, len_ - end);
    len_ -= end;
}

void ReplyFramer::make_room(LineSink sink) {
    for (std::size_t j = len_ - 1; j > 0; --j) {
        if (buf_[j - 1] == '\r' && buf_[j] == '\n') {
            cut_prefix(j + 1, sink);
            return;
        }
    }
    // One line fills the whole buffer: no reply is that long. Drop it up to its end.
    len_ = 0;
    discarding_ = true;
}

bool ReplyFramer::feed(const char* data, std::size_t n, LineSink sink) {
    if (n == 0) return false;
    const bool ends_text = data[n - 1] == '\n';
    while (n > 0) {
        if (discarding_) {
            const void* nl = std::memchr(data, '\n', n);
            if (!nl) return false;
            const std::size_t skip = static_cast<std::size_t>(static_cast<const char*>(nl) - data) + 1;
            data += skip;
            n -= skip;
            discarding_ = false;
            continue;
        }
        // Room is made only when more bytes are waiting, so a text that just fills the buffer
        // still goes to flush whole.
        if (len_ == kCapacity) {
            make_room(sink);
            continue;
        }
        const std::size_t take = n < kCapacity - len_ ? n : kCapacity - len_;
        std::memcpy(buf_ + len_, data, take);
        len_ += take;
        data += take;
        n -= take;
    }
    if (!ends_text) return false;
    flush(sink);
    return true;
}

void ReplyFramer::flush(LineSink sink) {
    if (len_ > 0) cut_text(buf_, len_, sink);
    len_ = 0;
}

void ReplyReceiver::visit(int index, Connection& conn, IndexedLineSink sink, PieceReceiver receive) {
    auto to_router = [&](char* line) { sink(index, line); };
    char piece[kPieceBytes];
    // The number of pieces is bounded, so one busy connection cannot hold up the others; unread
    // bytes wait for a later pass.
    for (int i = 0; i < kPiecesPerVisit; ++i) {
        const ssize_t got = receive(index, conn.sock, piece, sizeof piece);
        if (got > 0) {
            if (conn.framer.feed(piece, static_cast<std::size_t>(got), to_router)) return;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // Closed by the peer, or failed: cut what was gathered as it stands.
        conn.framer.flush(to_router);
        // Stays set until the entry gets another socket or generation, so pass does not read the
        // ended one again.
        conn.ended = true;
        return;
    }
}

void ReplyReceiver::pass(std::span<const int> socks, IndexedLineSink sink) {
    auto plain = [](int, int sock, char* buf, std::size_t len) { return recv(sock, buf, len, MSG_DONTWAIT); };
    pass(socks, {}, sink, plain);
}

void ReplyReceiver::pass(std::span<const int> socks, std::span<const unsigned> generations, IndexedLineSink sink,
                         PieceReceiver receive, std::span<const bool> readable) {
    for (int i = 0; i < kConnections; ++i) {
        Connection& conn = conns_[static_cast<std::size_t>(i)];
        const auto at = static_cast<std::size_t>(i);
        const int sock = at < socks.size() ? socks[at] : 0;
        const unsigned generation = at < generations.size() ? generations[at] : 0;
        // The platform can hand out the same socket number again. The generation tells the new
        // connection from the old, and the reset keeps the old one's half line out of the new
        // replies.
        if (sock != conn.sock || generation != conn.generation) {
            conn.sock = sock;
            conn.generation = generation;
            conn.ended = false;
            conn.framer.reset();
        }
        const bool due = readable.empty() || (at < readable.size() && readable[at]);
        if (sock > 0 && due && !conn.ended) visit(i, conn, sink, receive);
    }
}

bool ReplyReceiver::ended(int index, int sock, unsigned generation) const {
    if (index < 0 || index >= kConnections) return false;
    const Connection& conn = conns_[static_cast<std::size_t>(index)];
    // A question about an earlier holder of the entry gets false.
    return conn.ended && conn.sock == sock && conn.generation == generation;
}

}  // namespace nq
