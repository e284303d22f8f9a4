// libFuzzer target: arbitrary controller bytes through line framing,
// classification, routing (every slot, notice, side effect and the pending
// list), every routed parser on every line, and the datagram parser.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/recv_framer.h"
#include "link/router.h"
#include "link/router_drag_teach.h"
#include "nq_link.h"
#include "nq_parsers_struct.h"
#include "nq_realtime.h"
#include "nq_routing.h"

namespace {

void ignore_notice(CallbackData) {}

// Parsers no reply is routed to.
int unrouted(char* line) {
    FRAME frame{};
    Pose pose{};
    FRAME_NAME names[NQ_NAME_LIST_CAPACITY] = {};
    uint8_t digital[4] = {};
    float values[7] = {};
    int a = 0, b = 0, c = 0, d = 0;
    char text[NQ_HARDWARE_VERSION_BYTES];
    return Parser_Get_Current_Tool_Frame_E(line, &frame) + Parser_Get_Given_Tool_Frame_E(line, &frame) +
           Parser_Get_Current_Work_Frame_E(line, &frame) + Parser_Get_Given_Work_Frame_E(line, &pose) +
           Parser_Get_All_Tool_Frame_E(line, names, &a) + Parser_IO_Input_E(line, digital, values) +
           Parser_Get_Arm_Software_Version_E(&a, &b, &c, &d, line) + Parser_Get_Force_Data_E(line, values) +
           Parser_Get_Fz_E(line, values) + Parser_Get_Lift_Speed_E(&a, &b, &c, line) +
           Parser_Get_read_coils_E(line, &a) + Parser_Get_Arm_Hardware_Version(text, line) +
           Parser_Get_Update_scale_E(line, &a) + Parser_Save_Drag_Teach_File_Block_NC_E(line, &a);
}

void every_line(int index, char* line) {
    handle_Recv_Json(index, line);
    alignas(std::max_align_t) static unsigned char payload[nq::slot::max_payload_bytes];
    for (int code = 1; code < 300; ++code) {
        const nq::route::Row* row = nq::route::find(code);
        if (row == nullptr || row->first.parse == nullptr) continue;
        std::memset(payload, 0, sizeof payload);
        row->first.parse(SockInfo[index].sock, line, payload);
    }
    unrouted(line);
}

// The drag-teach save takes regular files only: a temporary one, opened
// afresh (cut to nothing) for every input so that it never grows past one.
std::string g_save_path;

void remove_save_file() { ::unlink(g_save_path.c_str()); }

bool set_up() {
    SockInfo[0] = {101, 6, 41};
    SockInfo[1] = {102, 7, 51};
    callback1 = ignore_notice;
    char name[] = "/tmp/nq_route_fuzz_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    g_save_path = name;
    std::atexit(remove_save_file);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    (void)ready;
    if (size == 0) return 0;
    // First byte: connection and piece size; the rest is the byte stream.
    const int index = data[0] & 1;
    nq::drag_teach::open(index, g_save_path.c_str());
    const std::size_t piece = 1 + (data[0] >> 1);
    static nq::ReplyFramer framers[2];
    nq::ReplyFramer& framer = framers[index];
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        framer.feed(reinterpret_cast<const char*>(data + at), n, [&](char* line) { every_line(index, line); });
    }
    framer.flush([&](char* line) { every_line(index, line); });

    std::string datagram(reinterpret_cast<const char*>(data + 1), size - 1 < 1024 ? size - 1 : 1024);
    RobotStatus status{};
    Parser_Realtime_Arm_Joint_State(datagram.c_str(), &status);
    return 0;
}
