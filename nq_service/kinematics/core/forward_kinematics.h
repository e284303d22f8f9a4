// Forward kinematics on a model snapshot (see param_store.h). Joints are 8
// floats in radians, joint 1 first; a form reads 6 or 7 of them. Every function
// here refuses a snapshot without a loaded model: all entries NaN.
#ifndef NQ_KINEMATICS_CORE_FORWARD_KINEMATICS_H
#define NQ_KINEMATICS_CORE_FORWARD_KINEMATICS_H

#include <cstdint>

#include "kinematics/core/param_store.h"

namespace nq {

// The per-model closed forms; the robot type selects one.
enum class FkForm { nq41, nq51, nqk28_2, nqk28_3, zev4, mor5 };

FkForm fk_form_of(int robot_type);

// What a form computes with: per joint its built-in twist and which of the
// model's d and a it reads (the others count as zero).
struct FormShape {
    int joints;
    bool classic;     // Rz(q) Tz(d) Tx(a) Rx(alpha), no offsets; else Rx(alpha) Tx(a) Rz(q + offset) Tz(d)
    int8_t twist[7];  // +1: +90 degrees, -1: -90 degrees, 0: none
    uint8_t d_read;   // bit i: joint i + 1
    uint8_t a_read;
};
const FormShape& fk_form_shape(FkForm form);

// F, the flange in base coordinates, by a given form or by the model's own.
Matrix fk_flange(FkForm form, const KinModel& m, const float q[8]);
// The rotation of F in the upper-left 3x3 (header 4x4; 3x3 for the 57 form).
Matrix fk_flange_rotation(FkForm form, const KinModel& m, const float q[8]);
Position3 fk_flange_position(FkForm form, const KinModel& m, const float q[8]);

inline Matrix fk_flange(const KinModel& m, const float q[8]) { return fk_flange(fk_form_of(m.robot_type), m, q); }

// Compositions with the install (I), tool (T) and work (W) matrices.
Matrix fk_world_flange(const KinModel& m, const float q[8]);  // I * F
Matrix fk_world_tool(const KinModel& m, const float q[8]);    // I * (F * T)
Matrix fk_work_tool(const KinModel& m, const float q[8]);     // W * (I * (F * T))

// A Matrix / Pose / Position3 with every entry NaN (header kept), the answer
// for a model that is not loaded.
Matrix refused_matrix(int16_t rows, int16_t cols);
Pose refused_pose();
Position3 refused_position();

}  // namespace nq

#endif  // NQ_KINEMATICS_CORE_FORWARD_KINEMATICS_H
