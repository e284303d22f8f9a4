#include "commands/pending.h"

#include <cstdint>
#include <cstring>

#include "commands/conn.h"
#include "commands/send.h"
#include "commands/waits.h"
#include "link/reply_turn.h"
#include "nq_link.h"
#include "nq_routing.h"
#include "nq_status.h"

namespace nq::cmd {

namespace {

constexpr int kListCapacity = 200;

// Identity of each list entry, kept in step with SockeRIinfos under the API
// mutex: entries shift when one before them leaves, so an index remembered
// outside the mutex may name another caller's entry.
uint64_t entry_id[kListCapacity];
uint64_t next_id = 0;

struct ApiLock {
    ApiLock() { NQ_Mutex_Lock(); }
    ~ApiLock() { NQ_Mutex_UnLock(); }
};

// Caller holds the API mutex. An entry a close took out of service (valid 0)
// is still found, so that its command removes it.
int find(uint64_t id) {
    const int n = m_nSockeRIinfosLen;
    for (int i = 0; i < n && i < kListCapacity; ++i)
        if (entry_id[i] == id) return i;
    return -1;
}

// Caller holds the API mutex; keeps the list packed at the front.
void remove_at(int i) {
    const int n = m_nSockeRIinfosLen;
    if (i < 0 || i >= n) return;
    std::memmove(&SockeRIinfos[i], &SockeRIinfos[i + 1], sizeof(SockeRIinfos[0]) * (n - 1 - i));
    std::memmove(&entry_id[i], &entry_id[i + 1], sizeof(entry_id[0]) * (n - 1 - i));
    std::memset(&SockeRIinfos[n - 1], 0, sizeof(SockeRIinfos[0]));
    entry_id[n - 1] = 0;
    m_nSockeRIinfosLen = n - 1;
}

// A connection closed before its entry was in the list never gets one: the
// close has already taken that socket's entries out of service.
Status add(const Conn& c, int key_code, uint64_t* id) {
    const int sock = c.sock;
    ApiLock lock;
    if (!c.current()) return NQ_ERR_NO_CONNECTION;
    const int n = m_nSockeRIinfosLen;
    if (int st = Add_List(SockeRIinfos, n, sock, key_code, 0, 1)) return Status::reported(st);
    *id = ++next_id;
    entry_id[n] = *id;
    m_nSockeRIinfosLen = n + 1;
    return NQ_OK;
}

void drop(uint64_t id) {
    ApiLock lock;
    remove_at(find(id));
}

// True once the entry's reply is in; copies it out and removes the entry.
bool collect(uint64_t id, char* line) {
    ApiLock lock;
    const int i = find(id);
    if (i < 0 || SockeRIinfos[i].valid != 1 || SockeRIinfos[i].received != 1) return false;
    std::memcpy(line, SockeRIinfos[i].text, sizeof(SockeRIinfos[i].text));
    line[sizeof(SockeRIinfos[i].text) - 1] = '\0';
    remove_at(i);
    return true;
}

}  // namespace

// The list matches a reply to the first waiting entry of its kind: one caller
// of a kind at a time on a connection, so an entry always gets the answer to
// its own request, never to another thread's sent before it.
Status pending(int sock, const Request& req, int key_code, LineParser parse, Limit limit, char* line_out) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    const nq::ReplyTurn turn(nq::turn_of_key(key_code), c, limit);
    if (Status st = turn.status()) return st;
    RequestText t;
    if (Status st = req.print(t)) return st;
    uint64_t id = 0;
    if (Status st = add(c, key_code, &id)) return st;
    if (Status st = send_now(c, t)) {
        drop(id);
        return st;
    }
    char line[sizeof(SockeRIinfos[0].text)];
    if (Status st = waited(nq::await(c, limit, [&] { return collect(id, line); }))) {
        drop(id);
        return st;
    }
    if (line_out) std::memcpy(line_out, line, sizeof(line));
    return parse ? Status::reported(parse(line)) : NQ_OK;
}

}  // namespace nq::cmd
