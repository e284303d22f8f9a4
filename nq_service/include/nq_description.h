// The arm's description (URDF) for ROS 2 tools, written from the same model
// tables the kinematics use, so it can never disagree with them.
#ifndef NQ_DESCRIPTION_H
#define NQ_DESCRIPTION_H

#include "nq_export.h"
#include "nq_kinematics.h"

// Writes the URDF of a model with an end sensor into urdf (size bytes, NUL
// included): links base_link, base, link1..linkN, flange and tool0, revolute
// joints joint1..jointN, every name after prefix (NULL or "": none; letters,
// digits, '_' and '/', not first). Its forward kinematics from base_link to
// tool0 is that of Algo_Forward_Kinematics with no tool, work frame or install
// angles (z out of the flange); flange is tool0 turned so that its x points out
// of the flange; base is base_link. hardware_params: NULL or "" writes no
// <ros2_control> block; else lines "name=value" separated by '\n', written as
// <param> of the block's <hardware>; values are UTF-8 text of XML characters.
// The block (plugin nq_hardware/NqSystem) holds, every name after prefix: each
// joint (command position within its limits; state position, velocity within
// its speed limit, current, temperature, voltage, enabled, error_code); sensor
// ft_sensor (force.x..z, torque.x..z; frame_id tool0); gpio controller_io
// (command digital_output_1..4 in 0..1, analog_output_1..3 in 0..10; state
// digital_input_1..4, analog_input_1..4, digital_output_1..4,
// analog_output_1..3, age, status); gpio tool_io (command digital_output_1..2
// in 0..1; state io_1..2, mode_1..2, age, status); gpio arm_status (command
// clear_errors in 0..1; state status, error_count, error_1..4, stopped).
// *length receives the text's length (NUL not counted) on success and when
// size is too small. Status 0; 19 for a null urdf or length; -4 for a pair with
// no description; -1 for a bad prefix or parameter line, or a text whose length
// does not fit an int; 10 when the text does not fit. On failure urdf holds ""
// (when urdf is not NULL and size > 0).
NQ_API int Algo_Robot_Description(RobotType type, SensorType sensor, const char* prefix, const char* hardware_params,
                                  char* urdf, int size, int* length);

// "<model>_<sensor>" in lower case ("nq41_t", "28_second_pg", "57_t"), the name
// of the installed file; NULL for a pair that has no description.
NQ_API const char* Algo_Robot_Description_Name(RobotType type, SensorType sensor);

#endif  // NQ_DESCRIPTION_H
