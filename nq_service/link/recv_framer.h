// Cutting the controller's TCP byte stream into reply lines.
//
// A text is complete when a received piece ends in '\n'. A complete text is cut
// into lines at every "\r\n" from position 5 on, and its last two bytes are
// dropped whatever they are (so a text ending in a bare '\n' loses its last
// character, and a "\r\n" within the first five bytes stays inside the first
// line); texts of at most 6 bytes are dropped. Controllers rely on nothing
// else, so these rules are kept exactly.
//
// Unlike a single blocking gather, each connection keeps its partial text
// between passes, so a line that never completes holds up nobody. The text
// buffer is bounded: when it fills, the complete lines in it are cut and the
// partial tail kept; a single line longer than the buffer is dropped up to its
// end, and the line after it is read as usual.
#ifndef NQ_LINK_RECV_FRAMER_H
#define NQ_LINK_RECV_FRAMER_H

#include <sys/types.h>
#include <array>
#include <bit>

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "link/reply_widths.h"
#include "nq_routing.h"  // handle_Recv_Json: where every cut line goes

namespace nq {

// Non-owning reference to a callable, cheap to pass by value.
template <class Sig>
class FnRef;
template <class R, class... Args>
class FnRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FnRef>) FnRef(F&& f)  // NOLINT: implicit on purpose
        : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), call_([](void* obj, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(obj))(std::forward<Args>(args)...);
          }) {}
    R operator()(Args... args) const { return call_(obj_, std::forward<Args>(args)...); }

private:
    void* obj_;
    R (*call_)(void*, Args...);
};

using LineSink = FnRef<void(char*)>;
using IndexedLineSink = FnRef<void(int, char*)>;
// One non-blocking receive for connection `index` on `sock`: recv's result and errno.
using PieceReceiver = FnRef<ssize_t(int index, int sock, char* buf, std::size_t len)>;

// Cuts one complete text of `len` bytes into lines; text[len] must be writable.
void cut_text(char* text, std::size_t len, LineSink sink);

// The gathering state of one connection.
class ReplyFramer {
public:
    // The longest line kept: the widest reply a request of the library can
    // bring (reply_widths.h) with its "\r\n" and a terminator, rounded up to a
    // power of two. 64 KiB for a page of 100 waypoints whose texts are all
    // escapes: the receive thread's 20 connections hold 1.25 MiB of static
    // storage, of which only the pages a connection's longest text reached
    // are ever touched.
    static constexpr std::size_t kTextBytes = std::bit_ceil(widest::kReply + 3);

    // Appends one received piece; cuts the text when the piece ends in '\n'.
    // Returns true when a text ended with this piece.
    bool feed(const char* data, std::size_t n, LineSink sink);
    // The peer closed or failed: cut what was gathered as it stands.
    void flush(LineSink sink);
    void reset() {
        len_ = 0;
        discarding_ = false;
    }
    std::size_t pending() const { return len_; }

private:
    static constexpr std::size_t kCapacity = kTextBytes - 1;
    void make_room(LineSink sink);
    void cut_prefix(std::size_t end, LineSink sink);

    char buf_[kTextBytes];
    std::size_t len_ = 0;
    bool discarding_ = false;  // inside a line too long for the buffer
};

// Every connection's framer; one pass reads what each registered socket has.
class ReplyReceiver {
public:
    static constexpr int kConnections = 20;
    static constexpr std::size_t kPieceBytes = 2048;
    // Pieces read from one connection per pass before the next one's turn.
    static constexpr int kPiecesPerVisit = 8;

    // socks[i] is the socket of connection i (0 or less: free entry) and
    // generations[i] tells which connection of that entry it is: a change of
    // either starts the entry's gathering afresh, so a new connection never
    // inherits the old one's partial text, even under the same socket number.
    // Pieces come from `receive` (a plain non-blocking recv when not given).
    // Only connections marked in `readable` are read when it is given.
    void pass(std::span<const int> socks, IndexedLineSink sink);
    void pass(std::span<const int> socks, std::span<const unsigned> generations, IndexedLineSink sink,
              PieceReceiver receive, std::span<const bool> readable = {});

    // Whether that connection of entry index was closed by its peer or failed:
    // nothing more can come from it, so it is neither waited on nor read.
    bool ended(int index, int sock, unsigned generation) const;

private:
    struct Connection {
        int sock = 0;
        unsigned generation = 0;
        bool ended = false;
        ReplyFramer framer;
    };
    void visit(int index, Connection& conn, IndexedLineSink sink, PieceReceiver receive);

    // Not value-initialised: the text buffers are touched only as far as
    // their texts reach, not zeroed whole when the receiver is made.
    std::array<Connection, kConnections> conns_;
};

}  // namespace nq

#endif  // NQ_LINK_RECV_FRAMER_H
