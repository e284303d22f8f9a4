// Closed form of the NQ51 (spherical shoulder and wrist) at a given arm angle psi:
// the rotation about the shoulder-wrist line that fixes the elbow.
#ifndef NQ_KINEMATICS_IK7_NQ51_CLOSED_FORM_H
#define NQ_KINEMATICS_IK7_NQ51_CLOSED_FORM_H

namespace nq::ik7 {

using Mat3 = float[3][3];

struct Nq51Frame {
    float x_sw[3];     // wrist centre seen from the shoulder centre
    float u[3];        // its direction
    float L;           // its length
    float c4;          // elbow cosine, before clamping
    float shoulder_c;  // shoulder-angle cosine of the triangle, before clamping
    float theta1;      // reference plane: joint 1 and the base of joint 2
    float tilt;        // atan2(horizontal distance, height) of the wrist centre
    float beta;        // shoulder angle of the triangle
    Mat3 R;            // target rotation
};

// One elbow branch: joint 4 and the matrices whose mix at psi gives frames 3 and 7.
struct Nq51Branch {
    float q4;
    float theta2;  // joint 2 of the reference plane
    Mat3 As, Bs, Cs, Aw, Bw, Cw;
};

float clamp_cos(float x);
Nq51Frame nq51_frame(float d1, float d3, float d5, float d7, const float* target);
// elbow_sign picks the branch: +1 / -1 for joint 4 of sign GC4 / -GC4.
Nq51Branch nq51_branch(const Nq51Frame& f, float gc4, float elbow_sign);

// The four shoulder/wrist sign combinations at psi, in the order
// (g2, g6), (g2, -g6), (-g2, g6), (-g2, -g6); each row holds 7 modelling angles.
void nq51_joints_at(const Nq51Branch& b, float psi, float g2, float g6, float q[4][7]);

}  // namespace nq::ik7

#endif  // NQ_KINEMATICS_IK7_NQ51_CLOSED_FORM_H
