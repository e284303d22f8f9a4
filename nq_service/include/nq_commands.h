// Command interface of the library: connection start-up and the controller
// commands, each a dispatcher with its send-and-wait and send-only forms.
#ifndef NQ_COMMANDS_H
#define NQ_COMMANDS_H

#include <stdint.h>

#include "nq_command_types.h"
#include "nq_types.h"

// Arm model and end-sensor variant of the last connection started.
NQ_API int Curr_Robot_Type;
NQ_API int Curr_Senser_Type;
// 1 once any connection has been started: arm moves then wait for acceptance.
NQ_API uint8_t g_is_robot_type_i;
// Raised around the send-and-wait call of the pending-request dispatchers.
NQ_API int SuspendQueue;
// The controller's current tool and work frames as transforms.
NQ_API Matrix Tool_Matrix;
NQ_API Matrix Frame_Matrix;

#endif
