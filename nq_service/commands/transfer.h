// Bulk transfers to the controller (trajectory upload, software update): a run
// request written straight to the socket, the file's bytes, then the
// controller's verdict. A transfer holds its connection's queued texts from its
// run request to its verdict, and the body goes out under the connection's send
// lock, so nothing another thread sends can land inside it. Other connections
// go on as before.
#ifndef NQ_COMMANDS_TRANSFER_H
#define NQ_COMMANDS_TRANSFER_H

#include <cstddef>
#include <cstdio>

#include "commands/conn.h"
#include "commands/request.h"
#include "link/regular_file.h"
#include "link/reply_event.h"
#include "nq_reply_slots.h"

namespace nq::cmd {

// Holds the queued texts and dispatchers of sock's connection (and raises
// IsSendFile) while alive; the hold is the connection's and ends with its
// close. status() is 0 when held, 5 when sock is not a connection, 18 when
// the connection has a transfer already or a program set IsSendFile.
class Transfer {
public:
    explicit Transfer(int sock);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    Status status() const { return status_; }

private:
    nq::Tie tie_;
    Status status_;
};

// Sends a printed run request straight to the socket and waits up to limit
// for its answer in slots: the answer's status, 6 when the send failed, 7.
Status run_request(const Conn& c, Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], const RequestText& text, Limit limit);

// Sends size bytes of body read from f, or taken from data: 0, 17 when the
// file ends early or cannot be read, 6 when a send fails. A body that does not
// leave whole ends the connection for writing.
Status send_body(const Conn& c, std::FILE* f, long size);
Status send_body(const Conn& c, const char* data, std::size_t size);

// Clears the verdict record before a body goes out.
void clear_verdict(const Conn& c);
// The controller's verdict on a body ("download_project"), awaited up to
// m_nOutTime + 10000 ms: 0, 16 with *err_line (when given) the line refused, 7.
Status await_verdict(const Conn& c, int* err_line);

// Opens path for reading without ever blocking, and only when it names a
// regular file (not a FIFO, device or directory); *size (when given) := its
// size. Null when it cannot be opened or is not a regular file.
std::FILE* open_regular(const char* path, long* size = nullptr);
// True when path exists and is not a regular file; looking never blocks.
using nq::names_other_than_file;

// open_regular, and null (*size untouched) when the size exceeds what a
// request can announce.
std::FILE* open_sized(const char* path, long* size);

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace nq::cmd

#endif  // NQ_COMMANDS_TRANSFER_H
