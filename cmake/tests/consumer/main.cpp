// Uses the facade class and a kinematics function of libNQ_Service and a libctrl_io device.
#include <cstdio>

#include "NQ_Service.h"
#include "virtual_gripper.h"

int main() {
    NQ_Service service;
    Euler e{0.1f, 0.2f, 0.3f};
    const Quat q = service.Service_Algo_Euler2Quaternion(e);
    VirtualGripper gripper;
    gripper.command(1);
    std::printf("quaternion w %.3f, gripper commands %zu\n", q.w, gripper.commands().size());
    return q.w > 0.9f && q.w < 1.0f && gripper.commands().size() == 1 ? 0 : 1;
}
