// Connection start-up: connect, register, learn the arm model, the
// controller's frames, install angles, joint limits and push settings into the
// connection's own facts, receive its push port when the push is on, and load
// the kinematics library only once all of it succeeded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "commands/dispatch.h"
#include "link/arm_facts.h"
#include "link/connection_table.h"
#include "link/push_sockets.h"
#include "link/realtime.h"
#include "link/reply_slot.h"
#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_kinematics.h"
#include "nq_link.h"
#include "nq_status.h"

namespace {

using nq::Status;

constexpr int kMaxDescriptor = 100000;
// Sockets handed out sit above every status code, so a caller can never take a
// live connection for a failure.
constexpr int kFirstDescriptor = 32;

struct Token {
    const char* text;
    int value;
};

// First match wins; the model tokens override the family names.
constexpr Token kFamilies[] = {{"NQ41", ROBOT_TYPE_NQ41}, {"NQ51", ROBOT_TYPE_NQ51}};
constexpr Token kModels[] = {{"ZEV28", ROBOT_TYPE_ZEV28},
                             {"28", ROBOT_TYPE_28},
                             {"ZEV41", ROBOT_TYPE_ZEV41},
                             {"27", ROBOT_TYPE_27},
                             {"57", ROBOT_TYPE_57}};
constexpr Token kSensors[] = {{"-T", SENSOR_TYPE_T}, {"-PG", SENSOR_TYPE_PG}, {"-4H", SENSOR_TYPE_4H}};

template <std::size_t N>
int pick(const char* text, const Token (&tokens)[N], int otherwise) {
    for (const Token& t : tokens)
        if (std::strstr(text, t.text)) return t.value;
    return otherwise;
}

// Close-on-exec throughout: a child program the caller starts must not keep the
// controller's connection open after Arm_Socket_Close.
int open_tcp() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstDescriptor);
    ::close(fd);
    if (moved > kMaxDescriptor) {
        ::close(moved);
        return -1;
    }
    return moved;
}

// Enters sock in the first free entry of the table; its index, or -1 when all
// are taken. A new connection never meets the answers left for an earlier one.
int enter(int sock) {
    const int idx = nq::register_socket(sock);
    if (idx >= 0) nq::slot::reset_connection(idx);
    return idx;
}

// Only the new connection goes: the push socket and the other connections stay.
Status fail(int sock, Status status) {
    nq::close_connection(sock, false);
    return status;
}

// The controller's current frames, so forward kinematics uses the active tool
// from the start.
Status load_frames(int sock, int idx) {
    FRAME tool{};
    if (int st = Get_Current_Tool_Frame(sock, &tool)) return Status::reported(st);
    FRAME work{};
    if (int st = Get_Current_Work_Frame(sock, &work)) return Status::reported(st);
    nq::arm::set_tool(idx, tool);
    nq::arm::set_work(idx, work);
    return NQ_OK;
}

Status load_limits(int sock) {
    float x = 0, y = 0, z = 0;
    if (int st = Get_Install_Pose(sock, &x, &y, &z)) return Status::reported(st);
    int (*const limits[])(int, float*) = {Get_Joint_Speed, Get_Joint_Acc, Get_Joint_Min_Pos, Get_Joint_Max_Pos};
    for (auto get : limits) {
        float v[7] = {};
        if (int st = get(sock, v)) return Status::reported(st);
    }
    return NQ_OK;
}

}  // namespace

int Arm_Socket_Start(const char* ip, int port, int /*timeout: not applied*/) {
    if (ip == nullptr || !nq::valid_port(port)) return NQ_ERR_ARGUMENT;
    const int sock = open_tcp();
    if (sock < 0) return NQ_ERR_SOCKET_CREATE;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr(ip);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // Not registered yet: only this socket goes, the process's push stays.
        ::close(sock);
        return NQ_ERR_NO_CONNECTION;
    }
    const int idx = enter(sock);
    if (idx < 0) {
        ::close(sock);
        return NQ_ERR_LOCAL_CHECK;
    }
    const unsigned generation = nq::entry_generation(idx);

    ArmSoftwareInfo info{};
    if (int st = Get_Arm_Software_Info(sock, &info)) return fail(sock, Status::reported(st));
    char product[sizeof(info.product_version) + 1] = {};
    std::memcpy(product, info.product_version, strnlen(info.product_version, sizeof(info.product_version)));
    const int type = pick(product, kModels, pick(product, kFamilies, nq::load_shared(Curr_Robot_Type)));
    const int sensor = pick(product, kSensors, nq::load_shared(Curr_Senser_Type));
    // Running on a model the kinematics library does not know would move the arm
    // by an empty model.
    if (!nq::arm::begin(idx, type, sensor)) return fail(sock, NQ_ERR_UNSUPPORTED);
    if (Init_Socket_Joint(type, sock) != 0) return fail(sock, NQ_ERR_LOCAL_CHECK);

    if (Status st = load_frames(sock, idx)) return fail(sock, st);
    if (Status st = load_limits(sock)) return fail(sock, st);

    Realtime_Push_Config push{};
    const int push_st = Get_Realtime_Push(sock, &push);
    // A failed query leaves the freshness window as it was.
    if (push_st == NQ_OK) nq::arm::set_push(idx, push.cycle, push.port);
    // Another arm's push goes on through this start: its callbacks and its
    // current state stay.
    if (!nq::arm::others_connected(idx)) {
        Realtime_Arm_Joint_State(nullptr);
        Realtime_Arm_Joint_State_Origin(nullptr);
        nq::forget_current_state();
    }
    // A port that cannot be bound leaves this connection without its push, but
    // the start succeeds: commands still work, and the state query answers 25
    // as when no state arrives.
    if (push_st == NQ_OK && push.enable)
        if (int st = nq::push::need(push.port, idx, generation)) return fail(sock, Status::reported(st));
    nq::arm::commit(idx);
    if (push_st == NQ_OK) nq::g_push_cycle.store(push.cycle);
    return sock;
}
