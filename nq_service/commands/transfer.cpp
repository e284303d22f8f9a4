#include "commands/transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>

#include "commands/send.h"
#include "commands/waits.h"
#include "link/regular_file.h"
#include "link/send_lanes.h"
#include "link/send_whole.h"
#include "link/shared_int.h"
#include "link/tx_ring.h"

namespace nq::cmd {

namespace {

// Large pieces: a TCP stream shows the controller no piece boundaries.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr int kVerdictExtraMs = 10000;

// A stalled peer gets the reply limit to take each piece before the body is
// given up; a limit lowered meanwhile ends the piece's wait.
bool send_piece(const Conn& c, const char* data, std::size_t n) {
    return nq::send_whole_held(c.sock, data, n, out_time()) == static_cast<int>(n);
}

}  // namespace

// A queued text already on its way finishes before the transfer's first byte:
// the run request's send completes it first.
Transfer::Transfer(int sock) : status_(NQ_ERR_NO_CONNECTION) {
    if (nq::tie_to(sock, &tie_) != NQ_OK) return;
    status_ = nq::begin_upload(tie_) ? Status(NQ_OK) : Status(NQ_ERR_FILE_TRANSFER);
}

Transfer::~Transfer() {
    if (status_ != NQ_OK) return;
    nq::end_upload(tie_);
    nq::ring_wake();  // the connection's queued texts may leave again
}

Status run_request(const Conn& c, Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], const RequestText& text, Limit limit) {
    nq::slot::clear(slots, c.idx);
    if (Status st = send_now(c, text)) return st;
    if (Status st = await(slots, c, limit)) return st;
    return nq::slot::take_clear(slots, c);
}

namespace {

// Sends size bytes, piece(at, n) giving the n bytes from offset at (null when
// they cannot be read). The controller counts the announced size off the
// stream: a body cut short would take the next command's text as its own
// bytes, so any failure ends the connection for writing. A close cuts the
// body short at once (it ends the socket for writing): that is 5, and no byte
// leaves once the connection is gone, its number may be another's by then.
template <class Piece>
Status send_pieces(const Conn& c, std::size_t size, Piece piece) {
    std::lock_guard<nq::SendLock> body(nq::send_mutex(c.sock));
    for (std::size_t at = 0; at < size;) {
        if (!c.current()) return NQ_ERR_NO_CONNECTION;
        const std::size_t n = std::min(kPieceBytes, size - at);
        const char* data = piece(at, n);
        const Status st = data == nullptr ? NQ_ERR_FILE : send_piece(c, data, n) ? NQ_OK : NQ_ERR_SEND;
        if (st != NQ_OK) {
            nq::end_writing(c.sock);
            return c.current() ? st : NQ_ERR_NO_CONNECTION;
        }
        at += n;
    }
    return NQ_OK;
}

}  // namespace

Status send_body(const Conn& c, std::FILE* f, long size) {
    const auto buf = std::make_unique<char[]>(kPieceBytes);
    return send_pieces(c, static_cast<std::size_t>(size), [&](std::size_t, std::size_t n) {
        return std::fread(buf.get(), 1, n, f) == n ? buf.get() : nullptr;
    });
}

Status send_body(const Conn& c, const char* data, std::size_t size) {
    return send_pieces(c, size, [&](std::size_t at, std::size_t) { return data + at; });
}

void clear_verdict(const Conn& c) { nq::slot::reset(nq::slot::array_of(Send_Project_Cmd), c.idx); }

Status await_verdict(const Conn& c, int* err_line) {
    if (Status st = await(Send_Project_Cmd, c, out_time_plus(kVerdictExtraMs))) return st;
    int line = 0;
    bool answered = false;
    const Status st = nq::slot::take_clear(Send_Project_Cmd, c, &line, &answered);
    if (err_line && answered) *err_line = line;
    return st;
}

std::FILE* open_regular(const char* path, long* size) {
    off_t n = 0;
    const int fd = nq::open_regular_fd(path, O_RDONLY, &n);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (f == nullptr) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    if (size) *size = static_cast<long>(std::min<off_t>(n, LONG_MAX));
    return f;
}

std::FILE* open_sized(const char* path, long* size) {
    long n = -1;
    std::FILE* f = open_regular(path, &n);
    if (f == nullptr) return nullptr;
    if (n < 0 || n > INT_MAX) {
        std::fclose(f);
        return nullptr;
    }
    *size = n;
    return f;
}

}  // namespace nq::cmd
