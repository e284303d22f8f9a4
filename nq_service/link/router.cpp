// Reply router: every line the receive thread cuts from a connection comes here.
#include <cstddef>

#include "link/arm_facts.h"
#include "link/connection_table.h"
#include "link/reply_event.h"
#include "link/router.h"
#include "link/router_drag_teach.h"
#include "link/router_pending.h"
#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_parsers.h"
#include "nq_parsers_struct.h"
#include "nq_routing.h"
#include "nq_status.h"

namespace nq::route {
namespace {

// Result and payload are stored, and the side effect done, before the mark
// changes: a command that sees the mark sees the reply's effects too.
void deliver(const Target& target, Effect effect, int index, int sock, char* line) {
    alignas(std::max_align_t) unsigned char payload[slot::max_payload_bytes];
    slot::load(target.slots, index, payload);
    const int status = target.parse(sock, line, payload);
    if (status == NQ_OK) {
        // The frame matrices are process-wide: only the connection the kinematics serve sets them.
        if (effect == Effect::tool_matrix || effect == Effect::frame_matrix)
            arm::set_matrix(index, effect == Effect::tool_matrix ? arm::Frame::tool : arm::Frame::work,
                            reinterpret_cast<FRAME*>(payload)->pose);
        if (effect == Effect::install_angles) {
            const auto* angles = reinterpret_cast<Slot_Install_Pose*>(payload);
            arm::set_install(index, angles->x, angles->y, angles->z);
        }
        // Before the mark: the points that follow the answer are the save's own.
        if (effect == Effect::drag_teach_answer) drag_teach::answered(index, *reinterpret_cast<int*>(payload));
    }
    slot::publish(target.slots, index, status, payload, target.mark);
}

void notice(Effect effect, int sock, char* line) {
    CallbackData data{};
    data.sockhand = sock;
    data.arm_err = 8;
    int16_t* arm_err = reinterpret_cast<int16_t*>(&data.arm_err);
    if (effect == Effect::force_notice) {
        data.codeKey = 3;
        data.errCode = Parser_Force_Position_Move(sock, line, data.joint, data.force, &data.nforce, arm_err);
    } else {
        data.codeKey = effect == Effect::joint_notice ? 1 : 2;
        data.errCode = Parser_Movej_CANFD(sock, line, &data.pose, data.joint, arm_err);
    }
    if (NQ_Callback callback = load_shared(callback1)) callback(data);
}

}  // namespace
}  // namespace nq::route

int handle_Recv_Json(int index, char* line) {
    using namespace nq::route;
    if (line == nullptr || !nq::slot::valid_index(index)) return 0;
    const int code = Get_Json_KeyCode(line);
    const int sock = nq::entry_socket(index);
    if (const Row* row = find(code)) {
        switch (row->effect) {
            case Effect::joint_notice:
            case Effect::pose_notice:
            case Effect::force_notice: notice(row->effect, sock, line); break;
            case Effect::drag_teach_point:
                // The save command waits on the points of a save it started.
                if (nq::drag_teach::point_line(index, line)) nq::reply_event::signal(index);
                break;
            default:
                deliver(row->first, row->effect, index, sock, line);
                if (row->second.parse != nullptr) deliver(row->second, Effect::none, index, sock, line);
        }
    }
    if (code != 0) nq::pending::hand_over(sock, code, line);
    return 0;
}
