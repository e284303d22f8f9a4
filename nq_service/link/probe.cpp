// Connection probe: one harmless query sent straight on the socket, answered
// within a short, fixed time in the connection's joint-speed reply slot.
#include <cjson/cJSON.h>

#include <cstring>

#include "link/clock.h"
#include "link/entry_tie.h"
#include "link/reply_slot.h"
#include "link/send_lanes.h"
#include "link/send_whole.h"
#include "link/shared_int.h"
#include "link/short_windows.h"
#include "nq_link.h"
#include "nq_routing.h"
#include "nq_status.h"

namespace {

constexpr int reply_limit_ms = 500;
constexpr std::size_t text_bytes = 300;

// {"command":"get_joint_max_speed"} printed formatted, then "\r\n", on t's connection.
int send_probe(const nq::Tie& t) {
    cJSON* request = cJSON_CreateObject();
    if (request == nullptr) return -1;
    cJSON_AddItemToObject(request, "command", cJSON_CreateString("get_joint_max_speed"));
    char* printed = cJSON_Print(request);
    cJSON_Delete(request);
    if (printed == nullptr) return -1;
    char text[text_bytes];
    const std::size_t len = std::strlen(printed);
    const bool fits = len + 3 <= sizeof text;
    if (fits) {
        std::memcpy(text, printed, len);
        std::memcpy(text + len, "\r\n", 3);
    }
    cJSON_free(printed);
    return fits ? nq::send_whole(t, text, len + 2) : -1;
}

}  // namespace

int Arm_Socket_State(int sock) {
    if (nq::upload_holds(sock)) return NQ_ERR_FILE_TRANSFER;
    sleep_cp(20);
    if (sock <= 0) return NQ_ERR_NO_CONNECTION;
    if (nq::load_shared(m_nThreadIsRun) <= 0) return NQ_ERR_NOT_STARTED;
    return Arm_Socket_State_Block(sock);
}

// A reply that came earlier and was never taken answers at once. A close of
// the connection ends the wait at once with 5, as a missing answer does.
int Arm_Socket_State_Block(int sock) {
    // A socket outside the table has no slot: its probe can only time out.
    const nq::Tie tie = nq::tie_of(sock);
    if (send_probe(tie) <= 0) return tie.current() ? NQ_ERR_SEND : NQ_ERR_NO_CONNECTION;
    const int start = Get_Program_Runtime();
    for (;;) {
        if (nq::await(tie, start, nq::short_window_ms(reply_limit_ms),
                      [&] { return nq::slot::ready(Joint_Max_Speed_Cmd, tie.idx); }) != nq::Waited::ready)
            return NQ_ERR_NO_CONNECTION;
        // A query of the same connection may take the reply first: look again until the limit.
        bool answered = false;
        const nq::Status st =
            nq::slot::take_consume(Joint_Max_Speed_Cmd, tie, static_cast<Joint_Floats*>(nullptr), &answered);
        if (answered) return st;
        if (!tie.current()) return NQ_ERR_NO_CONNECTION;
    }
}

int Arm_Socket_State_nBlock(int sock) {
    const nq::Tie tie = nq::tie_of(sock);
    if (send_probe(tie) <= 0) return tie.current() ? NQ_ERR_SEND : NQ_ERR_NO_CONNECTION;
    return NQ_OK;
}
