// Process-wide values of the command interface.
#include "nq_commands.h"

int Curr_Robot_Type = 0;
int Curr_Senser_Type = 0;
uint8_t g_is_robot_type_i = 0;
int SuspendQueue = 0;
Matrix Tool_Matrix = {};
Matrix Frame_Matrix = {};
