// Reply framing: pieces of a connection's byte stream in, reply lines out.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "link/recv_framer.h"

namespace {

using Lines = std::vector<std::string>;

// Feeds the pieces in order and copies each line out of the sink's pointer at once; the copy ends
// at the first zero byte. The framer belongs to the caller, so text left unfinished here carries
// over into the next call on the same framer.
Lines feed_all(nq::ReplyFramer& framer, const std::vector<std::string>& pieces) {
    Lines lines;
    auto sink = [&](char* line) { lines.emplace_back(line); };
    for (const std::string& p : pieces) framer.feed(p.data(), p.size(), sink);
    return lines;
}

struct FramingCase {
    const char* name;
    std::vector<std::string> pieces;
    Lines lines;
};

TEST(ReplyFraming, CutsTextsIntoLines) {
    // The line end is cut as two bytes, whatever they are: the eight bytes of {"a":1} plus a bare
    // newline come out as the six bytes {"a":1. The zero-byte case passes its length, 9 + 1 + 9 =
    // 19, because a plain literal would stop at the zero.
    const FramingCase cases[] = {
        {"one object", {"{\"a\":1}\r\n"}, {"{\"a\":1}"}},
        {"two objects in one piece", {"{\"a\":1}\r\n{\"b\":2}\r\n"}, {"{\"a\":1}", "{\"b\":2}"}},
        {"three pieces make one line", {"{\"arm_", "state\":", "1}\r\n"}, {"{\"arm_state\":1}"}},
        {"piece ending mid-line waits", {"{\"a\":1}\r\n{\"b\"", ":2}\r\n"}, {"{\"a\":1}", "{\"b\":2}"}},
        {"four bytes are dropped", {"ab\r\n"}, {}},
        {"seven bytes are handed on", {"abcde\r\n"}, {"abcde"}},
        {"bare newline loses the closing brace", {"{\"a\":1}\n"}, {"{\"a\":1"}},
        {"leading {} swallows the next object", {"{}\r\n{\"a\":1}\r\n"}, {std::string("{}\r\n{\"a\":1}")}},
        {"empty line between two line ends", {"{\"a\":1}\r\n\r\n{\"b\":2}\r\n"}, {"{\"a\":1}", "", "{\"b\":2}"}},
        {"zero byte ends the text", {std::string("{\"a\":1}\r\n\0{\"b\":2}\r\n", 19)}, {"{\"a\":1}"}},
        {"nothing complete yet", {"{\"a\":1}\r\n{\"b\":"}, {}},
    };
    for (const FramingCase& c : cases) {
        nq::ReplyFramer framer;
        EXPECT_EQ(feed_all(framer, c.pieces), c.lines) << c.name;
    }
}

// The fixed part takes 8 characters, so 1022 gives 1014 fill characters. Below 8 the unsigned
// subtraction would wrap.
std::string object_of(std::size_t bytes, char fill = 'x') {
    // {"k":"xxx..."} of exactly `bytes` characters.
    return "{\"k\":\"" + std::string(bytes - 8, fill) + "\"}";
}

TEST(ReplyFraming, FullBufferRoutesCompleteLinesAndKeepsTheTail) {
    // Eleven 1 KB replies arrive in 2 KB pieces that never end on a line end:
    // more than the text buffer holds, yet every reply comes out whole.
    std::string stream;
    // Each reply is 1022 + 2 = 1024 bytes. Cutting every 2047 bytes shifts the cut one byte
    // further from the line end each time: the first falls between "\r" and "\n", the second
    // before "\r", the third before the closing brace.
    for (int i = 0; i < 11; ++i) stream += object_of(1022, static_cast<char>('a' + i)) + "\r\n";
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < stream.size(); at += 2047) pieces.push_back(stream.substr(at, 2047));
    nq::ReplyFramer framer;
    const Lines lines = feed_all(framer, pieces);
    ASSERT_EQ(lines.size(), 11u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(lines[i], object_of(1022, static_cast<char>('a' + i)));
}

// The longest line kept fills the text buffer with its "\r\n" and terminator;
// one byte more and it is dropped whole, and the line after it still arrives.
TEST(ReplyFraming, LinesUpToTheLimitArriveWholeLongerOnesAreDropped) {
    constexpr std::size_t longest = nq::ReplyFramer::kTextBytes - 3;
    const std::string next = "{\"set_state\":true}";
    // The three sizes are the last one kept, the first one dropped, and one that overruns the
    // buffer several times before its line end comes.
    for (const std::size_t bytes : {longest, longest + 1, 4 * longest}) {
        const std::string line = object_of(bytes);
        const std::string stream = "{\"a\":1}\r\n" + line + "\r\n" + next + "\r\n";
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < stream.size(); at += 2048) pieces.push_back(stream.substr(at, 2048));
        nq::ReplyFramer framer;
        const Lines expected = bytes <= longest ? Lines{"{\"a\":1}", line, next} : Lines{"{\"a\":1}", next};
        EXPECT_EQ(feed_all(framer, pieces), expected) << bytes;
        // The stream ends on a line end, so anything still pending would be a remnant of the
        // dropped line.
        EXPECT_EQ(framer.pending(), 0u);
    }
}

TEST(ReplyFraming, NeverEndingLineStaysBounded) {
    nq::ReplyFramer framer;
    const std::string piece(2048, 'x');
    for (int i = 0; i < 100; ++i) feed_all(framer, {piece});
    EXPECT_LE(framer.pending(), nq::ReplyFramer::kTextBytes);
    // The "yy" still belongs to the endless line and goes with it; only the object after that line
    // end is handed on.
    EXPECT_EQ(feed_all(framer, {"yy\r\n{\"a\":1}\r\n"}), Lines{"{\"a\":1}"});
}

TEST(ReplyFraming, FlushCutsWhatWasGathered) {
    nq::ReplyFramer framer;
    EXPECT_TRUE(feed_all(framer, {"{\"a\":1}\r\n{\"b\":2}"}).size() == 0);
    Lines lines;
    // Feeding gave nothing because the piece stops mid-line. The flush hands on both texts, and
    // the unfinished one still loses its last two bytes, here "2}".
    framer.flush([&](char* line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (Lines{"{\"a\":1}", "{\"b\":"}));
}

TEST(ReplyFraming, ArbitraryBytesStayInsideTheBuffer) {
    // Random pieces rich in line ends, zero bytes and long runs; under the
    // address sanitizer any write past the text buffer fails this test.
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps, and the fixed seed avoids a different random start on each run.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const char alphabet[] = {'x', '\r', '\n', '\0', '{', '}', '"'};  // mostly 'x'
    nq::ReplyFramer framer;
    std::size_t lines = 0;
    auto sink = [&](char* line) {
        ++lines;
        EXPECT_LT(std::strlen(line), nq::ReplyFramer::kTextBytes);
    };
    for (int round = 0; round < 3000; ++round) {
        // The length runs from 1 to 4096, never 0, so piece.back() below is valid.
        std::string piece(next() % 4096 + 1, 'x');
        // A modulus of 1 always picks index 0, which is 'x'; only a modulus of 7 reaches the line
        // ends, zero bytes and braces.
        for (char& c : piece) c = alphabet[next() % (next() % 8 == 0 ? 7 : 1)];
        if (next() % 3 == 0) piece.back() = '\n';
        framer.feed(piece.data(), piece.size(), sink);
        ASSERT_LT(framer.pending(), nq::ReplyFramer::kTextBytes);
    }
    // Without any line the length check in the sink would never have run, and the test would prove
    // nothing.
    EXPECT_GT(lines, 0u);
}

// Socket pairs stand in for controller connections.
struct Pair {
    // -1 marks an end this object no longer has to close. A test that closes one itself must set
    // it to -1, or the destructor could close a number that has since been given to another
    // descriptor.
    int ours = -1, theirs = -1;
    Pair() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ours = fds[0];
        theirs = fds[1];
    }
    ~Pair() {
        if (ours >= 0) close(ours);
        if (theirs >= 0) close(theirs);
    }
    // The write blocks and nobody reads until a pass runs, so all text sent before one must fit
    // the socket's buffer.
    void send_text(const std::string& s) const { ASSERT_EQ(write(theirs, s.data(), s.size()), (ssize_t)s.size()); }
};

// The index is the position in the socket list, not the socket number.
struct Routed {
    int index;
    std::string line;
    bool operator==(const Routed&) const = default;
};

// Runs exactly one pass, so the result shows what a single visit to each connection yields, in the
// order it was routed.
std::vector<Routed> one_pass(nq::ReplyReceiver& receiver, const std::vector<int>& socks) {
    std::vector<Routed> out;
    receiver.pass(socks, [&](int index, char* line) { out.push_back({index, line}); });
    return out;
}

TEST(ReplyReceiver, ServesConnectionsInIndexOrderAndNobodyWaitsForAPartialLine) {
    Pair a, b, c;
    std::vector<int> socks(20, 0);
    socks[2] = a.ours;
    socks[5] = b.ours;
    socks[9] = c.ours;
    nq::ReplyReceiver receiver;
    a.send_text("{\"joint_state\":1,\"pad\":0");  // never completes in this pass
    b.send_text("{\"b\":1}\r\n{\"b\":2}\r\n");
    c.send_text("{\"c\":1}\r\n");
    EXPECT_EQ(one_pass(receiver, socks), (std::vector<Routed>{{5, "{\"b\":1}"}, {5, "{\"b\":2}"}, {9, "{\"c\":1}"}}));
    a.send_text("}\r\n");
    EXPECT_EQ(one_pass(receiver, socks), (std::vector<Routed>{{2, "{\"joint_state\":1,\"pad\":0}"}}));
    EXPECT_TRUE(one_pass(receiver, socks).empty());
}

TEST(ReplyReceiver, FloodingConnectionDoesNotStarveTheOthers) {
    Pair flood, quiet;
    std::vector<int> socks(20, 0);
    socks[0] = flood.ours;
    socks[1] = quiet.ours;
    nq::ReplyReceiver receiver;
    const std::string junk(4096, 'x');
    // These 65536 bytes hold no complete line, yet the same pass must still get to the second
    // connection.
    for (int i = 0; i < 16; ++i) flood.send_text(junk);  // no line end at all
    quiet.send_text("{\"q\":1}\r\n");
    const auto routed = one_pass(receiver, socks);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0], (Routed{1, "{\"q\":1}"}));
}

TEST(ReplyReceiver, ClosedPeerCutsItsPartialTextAndAReusedEntryStartsClean) {
    nq::ReplyReceiver receiver;
    std::vector<int> socks(20, 0);
    {
        Pair gone;
        socks[0] = gone.ours;
        gone.send_text("{\"a\":1}\r\n{\"b\":2}");
        close(gone.theirs);
        gone.theirs = -1;
        EXPECT_EQ(one_pass(receiver, socks), (std::vector<Routed>{{0, "{\"a\":1}"}, {0, "{\"b\":"}}));
        EXPECT_TRUE(one_pass(receiver, socks).empty());  // closed peer: polled, nothing comes
    }
    // Both pairs are open together, so their socket numbers differ, and that change in entry 0 is
    // what must discard the stale text.
    Pair left_over, fresh;
    socks[0] = left_over.ours;
    left_over.send_text("{\"stale\":");
    EXPECT_TRUE(one_pass(receiver, socks).empty());
    socks[0] = fresh.ours;  // the entry now holds another connection
    fresh.send_text("{\"new\":1}\r\n");
    EXPECT_EQ(one_pass(receiver, socks), (std::vector<Routed>{{0, "{\"new\":1}"}}));
}

TEST(ReplyReceiver, NewConnectionUnderTheSameSocketNumberStartsClean) {
    // The platform hands a closed number out again at once: only the entry's
    // generation tells the new connection from the old one.
    const struct {
        const char* name;
        std::string left_over;
    } cases[] = {{"torn line", "{\"stale\":"},
                 {"line longer than the buffer", std::string(nq::ReplyFramer::kTextBytes + 2000, 'x')}};
    for (const auto& c : cases) {
        // One pair serves both connections, so the socket number stays the same and only the
        // generation changes.
        Pair p;
        nq::ReplyReceiver receiver;
        std::vector<int> socks(20, 0);
        std::vector<unsigned> generations(20, 0);
        socks[3] = p.ours;
        generations[3] = 1;
        std::vector<Routed> out;
        auto pass = [&] {
            out.clear();
            receiver.pass(
                socks, generations,
                [&](int index, char* line) {
                    out.push_back({index, line});
                },
                [](int, int sock, char* buf, std::size_t len) { return recv(sock, buf, len, MSG_DONTWAIT); });
            return out;
        };
        p.send_text(c.left_over);
        // Passes go on until the left-over text has been read, counting the most one visit takes.
        // Bytes still in the socket after the generation changes would be read as the new
        // connection's.
        for (std::size_t read = 0; read <= c.left_over.size();
             read += nq::ReplyReceiver::kPiecesPerVisit * nq::ReplyReceiver::kPieceBytes)
            EXPECT_TRUE(pass().empty()) << c.name;
        generations[3] = 2;
        p.send_text("{\"new\":1}\r\n");
        EXPECT_EQ(pass(), (std::vector<Routed>{{3, "{\"new\":1}"}})) << c.name;
    }
}

}  // namespace
