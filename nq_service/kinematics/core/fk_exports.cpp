// Exported forward kinematics: each call takes its own snapshot of the store,
// so per-model forms always see the current DH values and concurrent calls
// share nothing.
#include "kinematics/core/forward_kinematics.h"
#include "kinematics/core/small_matrix.h"

using nq::FkForm;

namespace {

// The form comes from the caller and not from the loaded model's robot type. Calling the nq41 form
// while another model is loaded therefore runs the nq41 chain on that model's d, a and offset
// values.
Matrix form_e(FkForm form, const float q[8]) { return nq::fk_flange(form, nq::kin_snapshot(), q); }
Matrix form_rotate(FkForm form, const float q[8]) { return nq::fk_flange_rotation(form, nq::kin_snapshot(), q); }
Position3 form_pos(FkForm form, const float q[8]) { return nq::fk_flange_position(form, nq::kin_snapshot(), q); }

Position3 translation_of(const Matrix& t) { return Position3{t.data[0][3], t.data[1][3], t.data[2][3]}; }

}  // namespace

Matrix forward_kinematics_e_nq41(const float q[8]) { return form_e(FkForm::nq41, q); }
Matrix forward_kinematics_rotate_nq41(const float q[8]) { return form_rotate(FkForm::nq41, q); }
Position3 forward_kinematics_pos_nq41(const float q[8]) { return form_pos(FkForm::nq41, q); }
Matrix forward_kinematics_e_nq51(const float q[8]) { return form_e(FkForm::nq51, q); }
Matrix forward_kinematics_rotate_nq51(const float q[8]) { return form_rotate(FkForm::nq51, q); }
Position3 forward_kinematics_pos_nq51(const float q[8]) { return form_pos(FkForm::nq51, q); }
Matrix forward_kinematics_e_nqk28_2(const float q[8]) { return form_e(FkForm::nqk28_2, q); }
Matrix forward_kinematics_rotate_nqk28_2(const float q[8]) { return form_rotate(FkForm::nqk28_2, q); }
Position3 forward_kinematics_pos_nqk28_2(const float q[8]) { return form_pos(FkForm::nqk28_2, q); }
Matrix forward_kinematics_e_nqk28_3(const float q[8]) { return form_e(FkForm::nqk28_3, q); }
Matrix forward_kinematics_rotate_nqk28_3(const float q[8]) { return form_rotate(FkForm::nqk28_3, q); }
Position3 forward_kinematics_pos_nqk28_3(const float q[8]) { return form_pos(FkForm::nqk28_3, q); }
Matrix forward_kinematics_e_zev4(const float q[8]) { return form_e(FkForm::zev4, q); }
Matrix forward_kinematics_rotate_zev4(const float q[8]) { return form_rotate(FkForm::zev4, q); }
Position3 forward_kinematics_pos_zev4(const float q[8]) { return form_pos(FkForm::zev4, q); }
Matrix forward_kinematics_e_mor5(const float q[8]) { return form_e(FkForm::mor5, q); }
Matrix forward_kinematics_rotate_mor5(const float q[8]) { return form_rotate(FkForm::mor5, q); }
Position3 forward_kinematics_pos_mor5(const float q[8]) { return form_pos(FkForm::mor5, q); }

// Here the snapshot's own robot type picks the form, so type 1 runs nq51 and an unknown type runs
// nq41.
Matrix forward_kinematics_e(const float q[8]) { return nq::fk_flange(nq::kin_snapshot(), q); }

Matrix forward_kinematics_world_to_flange(const float q[8]) { return nq::fk_world_flange(nq::kin_snapshot(), q); }

Pose_Matrix forward_kinematics_for_unity(const float q[8]) {
    // One product feeds both members of the result, so the pose and the matrix always describe the
    // same model. The work matrix is left out.
    const Matrix m = nq::fk_world_tool(nq::kin_snapshot(), q);
    return Pose_Matrix{transformation_matrix_to_pose(m), m};
}

Pose forward_kinematics(const float q[8]) {
    return transformation_matrix_to_pose(nq::fk_work_tool(nq::kin_snapshot(), q));
}

// Position and rotation fetched by separate calls can come from different models if the store
// changes in between; forward_kinematics gives both from one snapshot.
Position3 forward_kinematics_pos(const float q[8]) { return translation_of(nq::fk_work_tool(nq::kin_snapshot(), q)); }

Position3 forward_kinematics_pos_calibration(const float q[8]) {
    // The work matrix is left out, unlike in forward_kinematics_pos, so changing the work frame
    // does not move this point.
    return translation_of(nq::fk_world_tool(nq::kin_snapshot(), q));
}

Matrix forward_kinematics_rotate(const float q[8]) { return matrix_T2R(nq::fk_work_tool(nq::kin_snapshot(), q)); }

Matrix forward_kinematics_rotate_flange(const float q[8]) {
    const nq::KinModel m = nq::kin_snapshot();
    // The work matrix has an empty header before the first load, so the refusal must come before
    // the product. A null q passes this test and is refused inside fk_world_flange.
    if (!m.usable()) return nq::refused_matrix(3, 3);
    // The product is W * (I * F): the work frame counts, the tool does not.
    return matrix_T2R(nq::product_of(m.work_matrix, nq::fk_world_flange(m, q)));
}
