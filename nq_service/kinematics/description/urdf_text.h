// The URDF text of an arm geometry, with an optional ros2_control block.
#ifndef NQ_KINEMATICS_DESCRIPTION_URDF_TEXT_H
#define NQ_KINEMATICS_DESCRIPTION_URDF_TEXT_H

#include <string_view>
#include <vector>

#include "kinematics/description/geometry.h"

namespace nq::description {

struct HardwareParam {
    std::string_view name, value;
};

// The text's length in bytes, counted without writing it.
size_t urdf_length(const ArmGeometry& arm, std::string_view name, std::string_view prefix,
                   const std::vector<HardwareParam>* hardware);
// Writes the text, urdf_length bytes and no NUL, into out. name: the
// description's name ("nq41_t"); prefix (letters, digits, '_' and '/', written
// as is) goes before every link and joint name; no ros2_control block when
// hardware is null. Names and values are written escaped.
void urdf_write(const ArmGeometry& arm, std::string_view name, std::string_view prefix,
                const std::vector<HardwareParam>* hardware, char* out);

}  // namespace nq::description

#endif  // NQ_KINEMATICS_DESCRIPTION_URDF_TEXT_H
