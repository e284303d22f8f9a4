// Every setting of the library that has a query, made on the simulated
// controller with its default arm through the library's own functions and
// read back: what the controller acknowledged, its query reports. One row per
// setter and query pair (a row's setting may first make what it needs, a frame
// to switch to, a zone to delete); a second table sends every per-joint
// setting to joints outside the arm, which the controller refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "NQ_Service.h"
#include "nq_status.h"
#include "sim_arm_profile.h"

namespace nq::sim {
namespace {

// The values a query read, joined with ",": small integers as numbers, floats
// in their shortest form, texts as they are.
template <class T>
void show(std::ostringstream& out, const T& v) {
    if constexpr (std::is_integral_v<T> && sizeof(T) == 1 && !std::is_same_v<T, bool>)
        out << static_cast<int>(v);
    else
        out << v;
}
template <class... T>
std::string values(const T&... v) {
    std::ostringstream out;
    const char* sep = "";
    ((out << sep, show(out, v), sep = ","), ...);
    return out.str();
}
template <class T>
std::string first(const T* v, int n) {
    std::ostringstream out;
    for (int i = 0; i < n; ++i) {
        if (i) out << ',';
        show(out, v[i]);
    }
    return out.str();
}

using Set = std::function<int(int sock)>;
using Get = std::function<int(int sock, std::string* read)>;

struct SettingRow {
    const char* setter;
    Set set;
    const char* getter;
    Get get;
    std::string expected;
};

template <std::size_t N>
void put(char (&to)[N], const char* text) {
    std::snprintf(to, N, "%s", text);
}

void PrintTo(const SettingRow& row, std::ostream* out) { *out << row.setter; }

Pose pose_at(float x, float y, float z) {
    Pose p{};
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    return p;
}

// Frame queries: the name, the position (mm) and, for tools, the payload and its centre.
std::string frame_text(const FRAME& f, bool tool) {
    const std::string place =
        values(f.frame_name, f.pose.position[0] * 1000, f.pose.position[1] * 1000, f.pose.position[2] * 1000);
    return tool ? values(place, f.payload, f.x * 1000, f.y * 1000, f.z * 1000) : place;
}
// The count entries that text gives, joined with ",".
template <class Text>
std::string joined(int count, Text text) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i) out << (i ? "," : "") << text(i);
    return out.str();
}
std::string names_text(const FRAME_NAME* names, int count) {
    return joined(count, [&](int i) { return names[i].name; });
}

ElectronicFenceConfig box(const char* name, float x_max) {
    ElectronicFenceConfig c{};
    c.form = 1;
    put(c.form_name, name);
    c.x_min_limit = -0.5f;
    c.x_max_limit = x_max;
    c.y_min_limit = -0.5f;
    c.y_max_limit = 0.5f;
    c.z_min_limit = 0;
    c.z_max_limit = 0.75f;
    return c;
}
// The current zone has no name; the named ones are told by their list.
std::string box_text(const ElectronicFenceConfig& c) {
    return values(c.form, c.x_min_limit, c.x_max_limit, c.z_max_limit);
}

Waypoint waypoint(const char* name, float joint2) {
    Waypoint w{};
    put(w.point_name, name);
    w.joint[1] = joint2;
    w.pose = pose_at(0.3f, 0, 0.4f);
    put(w.work_frame, "World");
    put(w.tool_frame, "Arm_Tip");
    put(w.time, "2026-01-02 03:04:05");
    return w;
}

// Per-joint values of a six-joint arm.
template <class T, class Query>
Get joints(Query query) {
    return [query](int sock, std::string* read) {
        T v[7] = {};
        const int st = query(sock, v);
        *read = first(v, 6);
        return st;
    };
}

Get wired_net = [](int sock, std::string* read) {
    char ip[32] = {}, mask[32] = {}, mac[32] = {};
    const int st = Get_Wired_Net(sock, ip, mask, mac);
    *read = values(ip, mask);
    return st;
};
Get wifi_net = [](int sock, std::string* read) {
    WiFi_Info w{};
    const int st = Get_Wifi_Net(sock, &w);
    *read = values(w.mode, w.ssid, w.password);
    return st;
};
Get tool_frames = [](int sock, std::string* read) {
    FRAME_NAME names[10] = {};
    int count = 0;
    const int st = Get_All_Tool_Frame(sock, names, &count);
    *read = names_text(names, count);
    return st;
};
Get work_frames = [](int sock, std::string* read) {
    FRAME_NAME names[10] = {};
    int count = 0;
    const int st = Get_All_Work_Frame(sock, names, &count);
    *read = names_text(names, count);
    return st;
};
Get current_tool = [](int sock, std::string* read) {
    FRAME f{};
    const int st = Get_Current_Tool_Frame(sock, &f);
    *read = frame_text(f, true);
    return st;
};
Get current_work = [](int sock, std::string* read) {
    FRAME f{};
    const int st = Get_Current_Work_Frame(sock, &f);
    *read = frame_text(f, false);
    return st;
};
Get io_state = [](int sock, std::string* read) {
    int mode = -1, state = -1;
    const int st = Get_IO_State_NC_E(sock, 2, &mode, &state);
    *read = values(mode, state);
    return st;
};
Get tool_io = [](int sock, std::string* read) {
    float mode[2] = {}, state[2] = {};
    const int st = Get_Tool_IO_State(sock, mode, state);
    *read = values(mode[0], mode[1], state[0], state[1]);
    return st;
};
Get fence_names = [](int sock, std::string* read) {
    ElectronicFenceNames names[10] = {};
    int count = 0;
    const int st = Get_Electronic_Fence_List_Names(sock, names, &count);
    *read = joined(count, [&](int i) { return names[i].name; });
    return st;
};
Get point_list = [](int sock, std::string* read) {
    auto list = std::make_unique<WaypointsList>();
    list->page_num = 1;
    list->page_size = 10;
    const int st = Get_Global_Point_List(sock, list.get());
    *read = joined(std::min(list->total_size, 10),
                   [&](int i) { return values(list->list[i].point_name, list->list[i].joint[1]); });
    return st;
};
Get car_state = [](int sock, std::string* read) {
    int battery = 0, voltage = 0, current = 0, err = 0, state = -1, station = -1;
    const int st = Get_Car_State(sock, &battery, &voltage, &current, &err, &state, &station);
    *read = values(state, station);
    return st;
};
Get coils = [](int sock, std::string* read) {
    int data = -1;
    const int st = Get_Read_Multiple_Coils(sock, 0, 0, 8, 1, &data);
    *read = values(data);
    return st;
};
Get holding = [](int sock, std::string* read) {
    int data[2] = {-1, -1};
    const int st = Read_Multiple_Holding_Registers(sock, 0, 4, 2, 1, data);
    *read = values(data[0], data[1]);
    return st;
};

int open_modbus(int sock) { return Set_Modbus_Mode(sock, 0, 115200, 2, true); }
int grip_tool(int sock) { return Manual_Set_Tool_Frame(sock, "grip", pose_at(0, 0, 0.1f), 1.5f, 0, 0, 0.05f, true); }
int table_frame(int sock) { return Manual_Set_Work_Frame(sock, "table", pose_at(0.2f, 0, 0), true); }

std::vector<SettingRow> setting_rows() {
    static const float init[7] = {10, 20, 30, 40, 50, 60, 0};
    return {
        // Joints: the planner's and the drives' limits, the enable state.
        {"Set_Joint_Speed", [](int s) { return Set_Joint_Speed(s, 2, 90, true); }, "Get_Joint_Speed",
         joints<float>(Get_Joint_Speed), "180,90,180,180,180,180"},
        {"Set_Joint_Acc", [](int s) { return Set_Joint_Acc(s, 2, 120, true); }, "Get_Joint_Acc",
         joints<float>(Get_Joint_Acc), "300,120,300,300,300,300"},
        {"Set_Joint_Min_Pos", [](int s) { return Set_Joint_Min_Pos(s, 2, -90.5f, true); }, "Get_Joint_Min_Pos",
         joints<float>(Get_Joint_Min_Pos), "-178,-90.5,-178,-178,-178,-178"},
        {"Set_Joint_Max_Pos", [](int s) { return Set_Joint_Max_Pos(s, 6, 135.5f, false); }, "Get_Joint_Max_Pos",
         joints<float>(Get_Joint_Max_Pos), "178,178,178,178,178,135.5"},
        {"Set_Joint_EN_State", [](int s) { return Set_Joint_EN_State(s, 2, false, true); }, "Get_Joint_EN_State",
         joints<unsigned char>(Get_Joint_EN_State), "1,0,1,1,1,1"},
        {"Set_Joint_Drive_Speed", [](int s) { return Set_Joint_Drive_Speed(s, 2, 90); }, "Get_Joint_Drive_Speed",
         joints<float>(Get_Joint_Drive_Speed), "180,90,180,180,180,180"},
        {"Set_Joint_Drive_Acc", [](int s) { return Set_Joint_Drive_Acc(s, 2, 120); }, "Get_Joint_Drive_Acc",
         joints<float>(Get_Joint_Drive_Acc), "300,120,300,300,300,300"},
        {"Set_Joint_Drive_Min_Pos", [](int s) { return Set_Joint_Drive_Min_Pos(s, 2, -90.5f); },
         "Get_Joint_Drive_Min_Pos", joints<float>(Get_Joint_Drive_Min_Pos), "-178,-90.5,-178,-178,-178,-178"},
        {"Set_Joint_Drive_Max_Pos", [](int s) { return Set_Joint_Drive_Max_Pos(s, 2, 135.5f); },
         "Get_Joint_Drive_Max_Pos", joints<float>(Get_Joint_Drive_Max_Pos), "178,135.5,178,178,178,178"},

        // Arm state and settings.
        {"Set_Arm_Init_Pose", [](int s) { return Set_Arm_Init_Pose(s, init, true); }, "Get_Arm_Init_Pose",
         joints<float>(Get_Arm_Init_Pose), "10,20,30,40,50,60"},
        {"Set_Install_Pose", [](int s) { return Set_Install_Pose(s, 0, 90, 0, true); }, "Get_Install_Pose",
         [](int s, std::string* read) {
             float x = -1, y = -1, z = -1;
             const int st = Get_Install_Pose(s, &x, &y, &z);
             *read = values(x, y, z);
             return st;
         },
         "0,90,0"},
        {"Set_Arm_Power", [](int s) { return Set_Arm_Power(s, false, true); }, "Get_Arm_Power_State",
         [](int s, std::string* read) {
             int power = -1;
             const int st = Get_Arm_Power_State(s, &power);
             *read = values(power);
             return st;
         },
         "0"},
        {"Set_Realtime_Push",
         [](int s) {
             Realtime_Push_Config c{};
             c.cycle = 4;
             c.port = 8100;
             c.force_coordinate = -1;
             put(c.ip, "127.0.0.2");
             c.joint_speed = c.lift_state = c.expand_state = c.hand = c.arm_current_status = c.aloha_state = -1;
             return Set_Realtime_Push(s, c);
         },
         "Get_Realtime_Push",
         [](int s, std::string* read) {
             Realtime_Push_Config c{};
             const int st = Get_Realtime_Push(s, &c);
             *read = values(c.cycle, c.enable, c.port, c.ip);
             return st;
         },
         "4,0,8100,127.0.0.2"},
        {"Set_Teach_Frame", [](int s) { return Set_Teach_Frame(s, 1, true); }, "Get_Teach_Frame",
         [](int s, std::string* read) {
             int type = -1;
             const int st = Get_Teach_Frame(s, &type);
             *read = values(type);
             return st;
         },
         "1"},
        {"Set_Arm_Line_Speed", [](int s) { return Set_Arm_Line_Speed(s, 0.125f, true); }, "Get_Arm_Line_Speed",
         [](int s, std::string* read) {
             float v = -1;
             const int st = Get_Arm_Line_Speed(s, &v);
             *read = values(v);
             return st;
         },
         "0.125"},
        {"Set_Arm_Line_Acc", [](int s) { return Set_Arm_Line_Acc(s, 0.5f, true); }, "Get_Arm_Line_Acc",
         [](int s, std::string* read) {
             float v = -1;
             const int st = Get_Arm_Line_Acc(s, &v);
             *read = values(v);
             return st;
         },
         "0.5"},
        {"Set_Arm_Angular_Speed", [](int s) { return Set_Arm_Angular_Speed(s, 0.25f, true); }, "Get_Arm_Angular_Speed",
         [](int s, std::string* read) {
             float v = -1;
             const int st = Get_Arm_Angular_Speed(s, &v);
             *read = values(v);
             return st;
         },
         "0.25"},
        {"Set_Arm_Angular_Acc", [](int s) { return Set_Arm_Angular_Acc(s, 2, true); }, "Get_Arm_Angular_Acc",
         [](int s, std::string* read) {
             float v = -1;
             const int st = Get_Arm_Angular_Acc(s, &v);
             *read = values(v);
             return st;
         },
         "2"},
        {"Set_Collision_Stage", [](int s) { return Set_Collision_Stage(s, 3, true); }, "Get_Collision_Stage",
         [](int s, std::string* read) {
             int stage = -1;
             const int st = Get_Collision_Stage(s, &stage);
             *read = values(stage);
             return st;
         },
         "3"},
        {"Set_DH_Data", [](int s) { return Set_DH_Data(s, 240, 256, 210, 115, 144, true); }, "Get_DH_Data",
         [](int s, std::string* read) {
             float d[5] = {};
             const int st = Get_DH_Data(s, &d[0], &d[1], &d[2], &d[3], &d[4]);
             *read = first(d, 5);
             return st;
         },
         "240,256,210,115,144"},
        {"Set_Arm_Run_Mode", [](int s) { return Set_Arm_Run_Mode(s, 2); }, "Get_Arm_Run_Mode",
         [](int s, std::string* read) {
             int mode = -1;
             const int st = Get_Arm_Run_Mode(s, &mode);
             *read = values(mode);
             return st;
         },
         "2"},
        {"Set_Drag_Teach_Sensitivity", [](int s) { return Set_Drag_Teach_Sensitivity(s, 7); },
         "Get_Drag_Teach_Sensitivity",
         [](int s, std::string* read) {
             int grade = -1;
             const int st = Get_Drag_Teach_Sensitivity(s, &grade);
             *read = values(grade);
             return st;
         },
         "7"},

        // Tool and work frames.
        {"Manual_Set_Tool_Frame", grip_tool, "Get_All_Tool_Frame", tool_frames, "Arm_Tip,grip"},
        {"Update_Tool_Frame",
         [](int s) {
             if (int st = grip_tool(s)) return st;
             return Update_Tool_Frame(s, "grip", pose_at(0, 0, 0.2f), 2, 0, 0, 0.1f);
         },
         "Get_Given_Tool_Frame",
         [](int s, std::string* read) {
             FRAME f{};
             const int st = Get_Given_Tool_Frame(s, "grip", &f);
             *read = frame_text(f, true);
             return st;
         },
         "grip,0,0,200,2,0,0,100"},
        {"Change_Tool_Frame",
         [](int s) {
             if (int st = grip_tool(s)) return st;
             return Change_Tool_Frame(s, "grip", true);
         },
         "Get_Current_Tool_Frame", current_tool, "grip,0,0,100,1.5,0,0,50"},
        {"Delete_Tool_Frame",
         [](int s) {
             if (int st = grip_tool(s)) return st;
             return Delete_Tool_Frame(s, "grip", true);
         },
         "Get_All_Tool_Frame", tool_frames, "Arm_Tip"},
        {"Set_Payload_Block", [](int s) { return Set_Payload_Block(s, 1500, 10, 20, 30); }, "Get_Current_Tool_Frame",
         current_tool, "Arm_Tip,0,0,0,1.5,10,20,30"},
        {"Set_None_Payload_Block",
         [](int s) {
             if (int st = Set_Payload_Block(s, 1500, 10, 20, 30)) return st;
             return Set_None_Payload_Block(s);
         },
         "Get_Current_Tool_Frame", current_tool, "Arm_Tip,0,0,0,0,0,0,0"},
        {"Manual_Set_Work_Frame", table_frame, "Get_All_Work_Frame", work_frames, "World,table"},
        {"Update_Work_Frame",
         [](int s) {
             if (int st = table_frame(s)) return st;
             return Update_Work_Frame(s, "table", pose_at(0.25f, 0, 0));
         },
         "Get_Given_Work_Frame",
         [](int s, std::string* read) {
             char name[12] = "table";
             Pose p{};
             const int st = Get_Given_Work_Frame(s, name, &p);
             *read = values(p.position[0] * 1000);
             return st;
         },
         "250"},
        {"Change_Work_Frame",
         [](int s) {
             if (int st = table_frame(s)) return st;
             return Change_Work_Frame(s, "table", true);
         },
         "Get_Current_Work_Frame", current_work, "table,200,0,0"},
        {"Delete_Work_Frame",
         [](int s) {
             if (int st = table_frame(s)) return st;
             return Delete_Work_Frame(s, "table", true);
         },
         "Get_All_Work_Frame", work_frames, "World"},

        // Controller and tool I/O, supply voltages.
        {"Set_DO_State", [](int s) { return Set_DO_State(s, 2, true, true); }, "Get_DO_State",
         [](int s, std::string* read) {
             uint8_t state = 9;
             const int st = Get_DO_State(s, 2, &state);
             *read = values(state);
             return st;
         },
         "1"},
        {"Set_AO_State", [](int s) { return Set_AO_State(s, 2, 2.5f, true); }, "Get_IO_Output",
         [](int s, std::string* read) {
             int digital[4] = {};
             float analog[4] = {};
             const int st = Get_IO_Output(s, digital, analog);
             *read = first(analog, 4);
             return st;
         },
         "0,2.5,0,0"},
        {"Set_IO_Mode_With_RealtimeSpeed", [](int s) { return Set_IO_Mode_With_RealtimeSpeed(s, 2, 14, 50, 1); },
         "Get_IO_State_With_RealtimeSpeed",
         [](int s, std::string* read) {
             uint8_t state = 9, mode = 9, speed = 9, speed_mode = 9;
             const int st = Get_IO_State_With_RealtimeSpeed(s, 2, &state, &mode, &speed, &speed_mode);
             *read = values(mode, speed, speed_mode);
             return st;
         },
         "14,50,1"},
        {"Set_IO_Mode_NC_E", [](int s) { return Set_IO_Mode_NC_E(s, 2, 1); }, "Get_IO_State_NC_E", io_state, "1,0"},
        {"Set_IO_State_NC_E", [](int s) { return Set_IO_State_NC_E(s, 2, 1); }, "Get_IO_State_NC_E", io_state, "0,1"},
        {"Set_Voltage", [](int s) { return Set_Voltage(s, 3, true); }, "Get_Voltage",
         [](int s, std::string* read) {
             uint8_t type = 9;
             const int st = Get_Voltage(s, &type);
             *read = values(type);
             return st;
         },
         "3"},
        {"Set_Controller_Voltage_NC_E", [](int s) { return Set_Controller_Voltage_NC_E(s, 1, true); },
         "Get_Controller_Voltage_NC_E",
         [](int s, std::string* read) {
             uint8_t type = 9;
             const int st = Get_Controller_Voltage_NC_E(s, &type);
             *read = values(type);
             return st;
         },
         "1"},
        {"Set_Tool_DO_State", [](int s) { return Set_Tool_DO_State(s, 2, true, true); }, "Get_Tool_IO_State", tool_io,
         "0,0,0,1"},
        {"Set_Tool_IO_Mode", [](int s) { return Set_Tool_IO_Mode(s, 1, true, true); }, "Get_Tool_IO_State", tool_io,
         "1,0,0,0"},
        {"Set_Tool_Voltage", [](int s) { return Set_Tool_Voltage(s, 3, true); }, "Get_Tool_Voltage",
         [](int s, std::string* read) {
             uint8_t type = 9;
             const int st = Get_Tool_Voltage(s, &type);
             *read = values(type);
             return st;
         },
         "3"},

        // Network.
        {"Set_NetIP", [](int s) { return Set_NetIP(s, "192.168.1.40"); }, "Get_Wired_Net", wired_net,
         "192.168.1.40,255.255.255.0"},
        {"Set_Controller_IP_NC_E", [](int s) { return Set_Controller_IP_NC_E(s, "192.168.1.41"); }, "Get_Wired_Net",
         wired_net, "192.168.1.41,255.255.255.0"},
        {"Set_Net_Default",
         [](int s) {
             if (int st = Set_NetIP(s, "192.168.1.40")) return st;
             return Set_Net_Default(s);
         },
         "Get_Wired_Net", wired_net, "192.168.1.18,255.255.255.0"},
        {"Set_Controller_ResetIP_NC_E",
         [](int s) {
             if (int st = Set_NetIP(s, "192.168.1.40")) return st;
             return Set_Controller_ResetIP_NC_E(s);
         },
         "Get_Wired_Net", wired_net, "192.168.1.18,255.255.255.0"},
        {"Set_High_Ethernet", [](int s) { return Set_High_Ethernet(s, "10.0.0.5", "255.0.0.0", "10.0.0.1"); },
         "Get_High_Ethernet",
         [](int s, std::string* read) {
             char ip[32] = {}, mask[32] = {}, gateway[32] = {}, mac[32] = {};
             const int st = Get_High_Ethernet(s, ip, mask, gateway, mac);
             *read = values(ip, mask, gateway);
             return st;
         },
         "10.0.0.5,255.0.0.0,10.0.0.1"},
        {"Set_WiFi_AP_Data", [](int s) { return Set_WiFi_AP_Data(s, "cell", "secret12"); }, "Get_Wifi_Net", wifi_net,
         "ap,cell,secret12"},
        {"Set_WiFI_STA_Data", [](int s) { return Set_WiFI_STA_Data(s, "office", "secret34"); }, "Get_Wifi_Net",
         wifi_net, "sta,office,secret34"},
        {"Set_RS485", [](int s) { return Set_RS485(s, 115200); }, "Get_Controller_RS485_Mode",
         [](int s, std::string* read) {
             int mode = -1, baudrate = -1, timeout = -1;
             const int st = Get_Controller_RS485_Mode(s, &mode, &baudrate, &timeout);
             *read = values(baudrate);
             return st;
         },
         "115200"},

        // Modbus: what a write put into the device, a read gets.
        {"Write_Coils",
         [](int s) {
             if (int st = open_modbus(s)) return st;
             unsigned char bits[1] = {0xA5};
             return Write_Coils(s, 0, 0, 8, bits, 1, true);
         },
         "Get_Read_Multiple_Coils", coils, "165"},
        {"Write_Single_Coil",
         [](int s) {
             if (int st = open_modbus(s)) return st;
             return Write_Single_Coil(s, 0, 2, 1, 1, true);
         },
         "Get_Read_Multiple_Coils", coils, "4"},
        {"Write_Registers",
         [](int s) {
             if (int st = open_modbus(s)) return st;
             unsigned char bytes[4] = {0x01, 0x02, 0x03, 0x04};
             return Write_Registers(s, 0, 4, 2, bytes, 1, true);
         },
         "Read_Multiple_Holding_Registers", holding, "258,772"},
        {"Write_Single_Register",
         [](int s) {
             if (int st = open_modbus(s)) return st;
             return Write_Single_Register(s, 0, 5, 1234, 1, true);
         },
         "Read_Multiple_Holding_Registers", holding, "0,1234"},

        // Safety zones.
        {"Set_Electronic_Fence_Enable", [](int s) { return Set_Electronic_Fence_Enable(s, true, 1, 1); },
         "Get_Electronic_Fence_Enable",
         [](int s, std::string* read) {
             bool enable = false;
             int side = -1, region = -1;
             const int st = Get_Electronic_Fence_Enable(s, &enable, &side, &region);
             *read = values(enable, side, region);
             return st;
         },
         "1,1,1"},
        {"Set_Virtual_Wall_Enable", [](int s) { return Set_Virtual_Wall_Enable(s, true, 1, 0); },
         "Get_Virtual_Wall_Enable",
         [](int s, std::string* read) {
             bool enable = false;
             int side = -1, region = -1;
             const int st = Get_Virtual_Wall_Enable(s, &enable, &side, &region);
             *read = values(enable, side, region);
             return st;
         },
         "1,1,0"},
        {"Set_Electronic_Fence_Config", [](int s) { return Set_Electronic_Fence_Config(s, box("cell", 0.5f)); },
         "Get_Electronic_Fence_Config",
         [](int s, std::string* read) {
             ElectronicFenceConfig c{};
             const int st = Get_Electronic_Fence_Config(s, &c);
             *read = box_text(c);
             return st;
         },
         "1,-0.5,0.5,0.75"},
        {"Set_Virtual_Wall_Config", [](int s) { return Set_Virtual_Wall_Config(s, box("wall", 0.25f)); },
         "Get_Virtual_Wall_Config",
         [](int s, std::string* read) {
             ElectronicFenceConfig c{};
             const int st = Get_Virtual_Wall_Config(s, &c);
             *read = box_text(c);
             return st;
         },
         "1,-0.5,0.25,0.75"},
        {"Add_Electronic_Fence_Config", [](int s) { return Add_Electronic_Fence_Config(s, box("cell", 0.5f)); },
         "Get_Electronic_Fence_List_Names", fence_names, "cell"},
        {"Update_Electronic_Fence_Config",
         [](int s) {
             if (int st = Add_Electronic_Fence_Config(s, box("cell", 0.5f))) return st;
             return Update_Electronic_Fence_Config(s, box("cell", 0.25f));
         },
         "Get_Electronic_Fence_List_Info",
         [](int s, std::string* read) {
             ElectronicFenceConfig c[10] = {};
             int count = 0;
             const int st = Get_Electronic_Fence_List_Info(s, c, &count);
             *read = joined(count, [&](int i) { return values(c[i].form_name, box_text(c[i])); });
             return st;
         },
         "cell,1,-0.5,0.25,0.75"},
        {"Delete_Electronic_Fence_Config",
         [](int s) {
             if (int st = Add_Electronic_Fence_Config(s, box("cell", 0.5f))) return st;
             if (int st = Add_Electronic_Fence_Config(s, box("door", 0.5f))) return st;
             return Delete_Electronic_Fence_Config(s, "cell");
         },
         "Get_Electronic_Fence_List_Names", fence_names, "door"},
        {"Set_Self_Collision_Enable", [](int s) { return Set_Self_Collision_Enable(s, true); },
         "Get_Self_Collision_Enable",
         [](int s, std::string* read) {
             bool enable = false;
             const int st = Get_Self_Collision_Enable(s, &enable);
             *read = values(enable);
             return st;
         },
         "1"},
        {"Set_Tool_Envelope",
         [](int s) {
             ToolEnvelopeList l{};
             put(l.tool_name, "grip");
             put(l.list[0].name, "ball");
             l.list[0].radius = 0.05f;
             l.list[0].z = 0.1f;
             l.count = 1;
             return Set_Tool_Envelope(s, l);
         },
         "Get_Tool_Envelope",
         [](int s, std::string* read) {
             ToolEnvelopeList l{};
             const int st = Get_Tool_Envelope(s, "grip", &l);
             *read = values(l.count, l.list[0].name, l.list[0].radius, l.list[0].z);
             return st;
         },
         "1,ball,0.05,0.1"},

        // Global waypoints.
        {"Add_Global_Waypoint", [](int s) { return Add_Global_Waypoint(s, waypoint("p1", 15)); },
         "Get_Global_Point_List", point_list, "p1,15"},
        {"Update_Global_Waypoint",
         [](int s) {
             if (int st = Add_Global_Waypoint(s, waypoint("p1", 15))) return st;
             return Update_Global_Waypoint(s, waypoint("p1", 25));
         },
         "Get_Global_Point_List", point_list, "p1,25"},
        {"Delete_Global_Waypoint",
         [](int s) {
             if (int st = Add_Global_Waypoint(s, waypoint("p1", 15))) return st;
             if (int st = Add_Global_Waypoint(s, waypoint("p2", 15))) return st;
             return Delete_Global_Waypoint(s, "p1");
         },
         "Get_Global_Point_List", point_list, "p2,15"},

        // Extension joint and mobile base.
        {"Expand_Set_Version", [](int s) { return Expand_Set_Version(s, 2); }, "Expand_Get_Version",
         [](int s, std::string* read) {
             int version = -1;
             const int st = Expand_Get_Version(s, &version);
             *read = values(version);
             return st;
         },
         "2"},
        {"Expand_Config", [](int s) { return Expand_Config(s, 2000, 50, 20); }, "Expand_Get_Config",
         [](int s, std::string* read) {
             ExpandConfig c{};
             const int st = Expand_Get_Config(s, &c);
             *read = values(c.rpm_max, c.rpm_acc, c.conversin_coe);
             return st;
         },
         "2000,50,20"},
        {"Set_Car_Charge", [](int s) { return Set_Car_Charge(s, 1, true); }, "Get_Car_State", car_state, "1,1"},
        {"Set_Car_Station_Num", [](int s) { return Set_Car_Station_Num(s, 4, true); }, "Get_Car_State", car_state,
         "0,4"},
    };
}

// A connection to the simulated controller with its default arm.
class OnTheDefaultArm : public ::testing::Test {
protected:
    void start(const StartupProfile& profile = {}) {
        arm_ = install_default_arm(sim_, profile);
        NQ_API_Init(0, nullptr);
        sock_ = Arm_Socket_Start("127.0.0.1", sim_.port(), 3000);
        ASSERT_GT(sock_, 0);
    }
    void TearDown() override {
        if (sock_ > 0) Arm_Socket_Close(sock_);
    }
    SimController sim_;
    std::unique_ptr<SimArm> arm_;
    int sock_ = -1;
};

class SettingsReadBack : public OnTheDefaultArm, public ::testing::WithParamInterface<SettingRow> {};

TEST_P(SettingsReadBack, TheQueryReportsWhatTheSettingSet) {
    const SettingRow& row = GetParam();
    start();
    ASSERT_EQ(row.set(sock_), NQ_OK) << row.setter;
    std::string read;
    ASSERT_EQ(row.get(sock_, &read), NQ_OK) << row.getter;
    EXPECT_EQ(read, row.expected) << row.getter << " after " << row.setter;
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsReadBack, ::testing::ValuesIn(setting_rows()),
                         [](const auto& info) { return std::string(info.param.setter); });

// The per-joint settings, each given a joint number.
struct JointSetting {
    const char* name;
    int (*set)(int sock, unsigned char joint);
};
const JointSetting kJointSettings[] = {
    {"Set_Joint_Speed", [](int s, unsigned char j) { return Set_Joint_Speed(s, j, 90, true); }},
    {"Set_Joint_Acc", [](int s, unsigned char j) { return Set_Joint_Acc(s, j, 120, true); }},
    {"Set_Joint_Min_Pos", [](int s, unsigned char j) { return Set_Joint_Min_Pos(s, j, -90, true); }},
    {"Set_Joint_Max_Pos", [](int s, unsigned char j) { return Set_Joint_Max_Pos(s, j, 90, true); }},
    {"Set_Joint_EN_State", [](int s, unsigned char j) { return Set_Joint_EN_State(s, j, true, true); }},
    {"Set_Joint_Drive_Speed", [](int s, unsigned char j) { return Set_Joint_Drive_Speed(s, j, 90); }},
    {"Set_Joint_Drive_Acc", [](int s, unsigned char j) { return Set_Joint_Drive_Acc(s, j, 120); }},
    {"Set_Joint_Drive_Min_Pos", [](int s, unsigned char j) { return Set_Joint_Drive_Min_Pos(s, j, -90); }},
    {"Set_Joint_Drive_Max_Pos", [](int s, unsigned char j) { return Set_Joint_Drive_Max_Pos(s, j, 90); }},
    {"Set_Joint_Zero_Pos", [](int s, unsigned char j) { return Set_Joint_Zero_Pos(s, j, true); }},
    {"Set_Joint_Err_Clear", [](int s, unsigned char j) { return Set_Joint_Err_Clear(s, j, true); }},
};

class JointNumbers : public OnTheDefaultArm, public ::testing::WithParamInterface<int> {};

// Joints 1..n are the arm's; 0 and n + 1 are refused.
TEST_P(JointNumbers, OutsideTheArmAreRefused) {
    StartupProfile p;
    p.joints = GetParam();
    if (p.joints == 7) p.product_version = "NQ51-T";
    start(p);
    const unsigned char n = static_cast<unsigned char>(p.joints);
    for (const JointSetting& s : kJointSettings) {
        EXPECT_EQ(s.set(sock_, n), NQ_OK) << s.name << " joint " << int(n);
        EXPECT_NE(s.set(sock_, 0), NQ_OK) << s.name << " joint 0";
        EXPECT_NE(s.set(sock_, n + 1), NQ_OK) << s.name << " joint " << n + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Arms, JointNumbers, ::testing::Values(6, 7),
                         [](const auto& info) { return std::to_string(info.param) + "_joints"; });

}  // namespace
}  // namespace nq::sim
