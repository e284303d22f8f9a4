// Software update: a run request naming the update and its size, the file's
// bytes, then the controller's verdict. It holds the send queue like the
// trajectory upload, so its run request goes straight to the socket.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "commands/file_names.h"
#include "commands/transfer.h"
#include "commands/waits.h"
#include "link/shared_int.h"
#include "nq_gen2.h"

using namespace nq::cmd;

namespace {

constexpr int kMaxPathLen = 300;

using File = std::unique_ptr<std::FILE, FileCloser>;

Status update_body(const Conn& c, std::FILE* f, long size) {
    if (Status st = send_body(c, f, size)) return st;
    return await_verdict(c, nullptr);
}

}  // namespace

// The name goes in through the JSON library (escaped); one that does not fit
// the request gives 15.
int Run_Update_Software_Block_E(int sock, const char* update_name, int, int file_size) {
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    if (update_name == nullptr) return NQ_ERR_ARGUMENT;
    Request req("update_software");
    req.integer("file_size", file_size).text("update_name", update_name);
    RequestText t;
    if (req.print_compact(t) != NQ_OK) return NQ_ERR_PATH_TOO_LONG;
    std::printf("Run_Update_Software_Block: %s", t.data);
    return run_request(c, Run_Update_Software_Project_Cmd, t, out_time());
}

int Send_Update_Software_Block_E(int sock, const char* path, int) {
    if (path == nullptr) return NQ_ERR_ARGUMENT;
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    long size = 0;
    File f(open_sized(path, &size));
    if (!f) return NQ_ERR_FILE;
    clear_verdict(c);
    return update_body(c, f.get(), size);
}

int UpdataSoftWare_Block_E(int sock, const char* path, int path_len) {
    if (path == nullptr) return NQ_ERR_ARGUMENT;
    if (path_len > kMaxPathLen) return NQ_ERR_PATH_TOO_LONG;
    const std::string whole(path, path_len > 0 ? strnlen(path, static_cast<std::size_t>(path_len)) : 0);
    bool separated = false;
    const std::string name = file_name(whole, &separated);
    if (!separated) return NQ_ERR_PATH_INVALID;
    Conn c;
    if (Status st = resolve(sock, &c)) return st;
    // Opened before the connection is held: a path that is no file is refused at once.
    long size = 0;
    File f(open_sized(whole.c_str(), &size));
    if (!f) return NQ_ERR_FILE;
    Transfer hold(sock);
    if (Status st = hold.status()) return st;
    nq::store_shared(m_update_scale, 0);
    if (size == 0) return NQ_ERR_FILE;
    clear_verdict(c);
    if (int st = Run_Update_Software_Block_E(sock, name.c_str(), static_cast<int>(name.size()), static_cast<int>(size)))
        return st;
    return update_body(c, f.get(), size);
}
