// Design data of every supported arm model and its end-sensor variants, and the
// loader that writes one (robot type, sensor type) pair into the store.
#include <cstring>

#include "kinematics/core/store_state.h"
#include "kinematics/core/units.h"

namespace nq {
namespace {

// Angles in degrees, speeds in deg/s, accelerations in deg/s^2, lengths in metres.
struct JointRow {
    // The table rows are filled by position, so this order must match them; note that the upper
    // limit stands before the lower one. direction is 1 or -1 in the tables.
    float d, a, alpha, offset, upper, lower, speed, acc, direction;
};

// One supported robot type. The entries are positional aggregates too, so a new field in the
// middle shifts the values after it in each entry.
struct ModelTable {
    // The key find_model compares. It is not the index in kModels: there is no type 2, so type 3
    // sits at index 2.
    int robot_type;
    int dof;
    int sensors;  // accepted sensor types 0..sensors-1; -1 accepts any value
    // A six-joint model gives six rows and leaves the seventh zero; the loader reads only the
    // first dof rows.
    JointRow joints[7];
    // Indexed by sensor type, so only 0 to 2 may be used as an index. Zero cannot be stored as a
    // real length here, because it means that the row's value stands.
    float last_d[3];   // d of the last joint by sensor; 0: the row's value
    float first_d[3];  // d of joint 1 by sensor; 0: the row's value
    // May be null, but then link_count must be 0, since the loader's copy loop is bounded by the
    // count alone and makes no null test.
    const Link_Dynamics* links;
    int link_count;
    // Points to three rows, one for each sensor type 0 to 2. The chosen row becomes link dof - 1,
    // so links needs only the links before it.
    const Link_Dynamics* last_link;  // by sensor, or null
};

// Inertia xx, xy, xz, yy, yz, zz; first moments mx, my, mz; mass.
const Link_Dynamics kLinks0[] = {
    {0.0029285f, -3.26e-05f, -5.8e-06f, 0.0025064f, 4.79e-05f, 0.001756f, 0.0007414f, 0.0117825f, -0.0162234f, 1.51f},
    {0.0017116f, -3.83e-05f, 0.0023149f, 0.0705147f, 6.5e-06f, 0.0700362f, 0.3036925f, 0.0001703f, -0.0027522f, 1.653f},
    {0.0072599f, 3e-06f, -3e-07f, 0.0003719f, 4.45e-05f, 0.0072288f, 2.11e-05f, -0.0654162f, 0.0029323f, 0.726f},
    {0.000794f, -8e-07f, -7e-07f, 0.0005962f, -3.48e-05f, 0.0004862f, 4.7e-06f, -0.0063651f, -0.0053955f, 0.671f},
    {0.0053756f, 2.7e-06f, -3e-07f, 0.0002853f, 1.42e-05f, 0.0053598f, 2.07e-05f, -0.0541985f, 0.0015049f, 0.647f},
};
// Six links for the seven-joint type 1; the seventh comes from kLastLinkA according to the sensor.
const Link_Dynamics kLinks1[] = {
    {0.0029207f, 1.47e-05f, -4.1e-06f, 0.0024769f, -2.85e-05f, 0.0017279f, 0.0003793f, -0.0208917f, -0.0156613f,
     1.574f},
    {0.0174042f, -4.35e-05f, -3.3e-06f, 0.0009274f, 0.0001085f, 0.0173198f, -0.0004345f, -0.1299732f, 0.0064854f,
     1.217f},
    {0.002099f, 2.3e-06f, -4.2e-06f, 0.0016412f, -9.35e-05f, 0.0011826f, 3.3e-06f, -0.0115418f, -0.0125696f, 1.11f},
    {0.0062046f, -8e-07f, -6e-07f, 0.0003884f, 4.31e-05f, 0.0061629f, -3.4e-06f, -0.0579907f, 0.0032517f, 0.685f},
    {0.0007786f, 2.3e-06f, -9e-07f, 0.0005902f, -3.53e-05f, 0.0004739f, 4.83e-05f, -0.008008f, -0.0054354f, 0.619f},
    {0.0044999f, -8e-07f, -4e-07f, 0.0002948f, 1.28e-05f, 0.0044783f, -8.4e-06f, -0.0472714f, 0.001697f, 0.602f},
};
// Five links for type 3. Type 4 shares the joint row macro with it but has no link data, so its
// link dynamics keep the zeros left by the reset.
const Link_Dynamics kLinks3[] = {
    {0.0034621f, -0.0037653f, -4.62e-05f, 0.0126432f, -5e-05f, 0.0135768f, -0.125728f, -0.0439282f, -0.0127451f,
     1.837f},
    {0.0186648f, -6e-07f, 0.0308041f, 0.1035685f, -3e-07f, 0.0867226f, 0.3344002f, -4e-06f, -0.1857355f, 2.006f},
    {0.0064328f, 0.0038699f, 1.76e-05f, 0.0070942f, -1.76e-05f, 0.0092571f, 0.0654954f, -0.0578456f, -0.0347038f,
     1.961f},
    {0.0530076f, 0.0f, 1e-07f, 0.0507543f, -0.0050898f, 0.0028746f, 0.0f, -0.0422476f, -0.2214644f, 1.201f},
    {0.0027325f, -2.1e-06f, 4e-07f, 0.0008298f, -2.3e-06f, 0.0023843f, -3.18e-05f, 0.0309298f, -0.0126619f, 1.026f},
};
// Five links for type 5; link 6 comes from kLastLinkB.
const Link_Dynamics kLinks5[] = {
    {0.00364822f, 2.288e-05f, 2.549e-05f, 0.00497528f, -1.052e-05f, 0.00261177f, -0.01666848f, 4.126e-05f, -0.05047054f,
     1.50782f},
    {0.00782098f, 4.84e-06f, -0.00760459f, 0.02970938f, 4.19e-06f, 0.0240738f, 0.11769592f, -2.354e-05f, -0.10591921f,
     2.022748f},
    {0.0019227f, -1.315e-05f, 0.00201095f, 0.03871853f, -4.83e-06f, 0.03812209f, 0.17494419f, -0.00017702f, 0.00341532f,
     1.8858232f},
    {0.00120262f, 2.7e-07f, -7e-07f, 0.00032497f, 0.0f, 0.00116342f, -2.297e-05f, -0.01993015f, 0.00216718f,
     0.5700811f},
    {0.00098715f, -5e-08f, 7.5e-07f, 0.00042817f, 6.41e-06f, 0.00088638f, -2.547e-05f, 0.01452562f, -0.00472423f,
     0.6413858f},
};
// All six links of type 6 are here, which is why that model has no last-link table: it accepts
// sensor type 0 only, so nothing varies.
const Link_Dynamics kLinks6[] = {
    {0.00134184f, -0.00114153f, 4.12e-06f, 0.00372308f, -7.1e-07f, 0.00398045f, -0.043047f, -0.01610675f, -0.01085741f,
     1.19575f},
    {0.00194355f, -1.24e-06f, -0.00323597f, 0.01559952f, -5.7e-07f, 0.01411699f, 0.0964989f, 0.0f, -0.0318978f,
     0.8055f},
    {0.00018558f, -2.2e-06f, -0.00024912f, 0.00502369f, -2e-07f, 0.00503443f, 0.0389872f, 0.0f, -0.000826f, 0.413f},
    {0.00016669f, -5.2e-07f, -3.5e-07f, 7.367e-05f, -8.1e-07f, 0.00015889f, -2.386e-05f, -0.00400848f, 0.00081124f,
     0.2386f},
    {0.00022497f, -6.6e-07f, -3.3e-07f, 9.383e-05f, -5.7e-07f, 0.00021149f, -2.633e-05f, 0.00442344f, -0.00113219f,
     0.2633f},
    {3.227e-05f, -5e-08f, -2e-08f, 3.193e-05f, -3e-08f, 2.437e-05f, 0.0f, -6.67e-06f, -0.00097382f, 0.0667f},
};
const Link_Dynamics kLinks7[] = {
    {0.0006195f, -6e-07f, -3e-07f, 0.0007587f, -7e-07f, 0.000455f, 1.53e-05f, 0.0004118f, -0.0042976f, 0.849f},
    {0.0158304f, -5e-07f, -3e-07f, 0.0008312f, -2e-06f, 0.0157387f, 0.0f, -0.107864f, 0.0013261f, 0.954f},
    {0.0018848f, -6.72e-05f, -1.35e-05f, 0.0033928f, -1.4e-06f, 0.0022381f, 0.0373528f, 0.0016382f, -0.0126686f,
     1.166f},
    {0.0077807f, 3.1e-06f, 1e-07f, 0.0002088f, 2.48e-05f, 0.0077779f, -5.06e-05f, 0.060887f, -0.0002079f, 0.501f},
    {0.0006878f, 4e-07f, -1e-07f, 0.0006477f, 2.1e-06f, 0.0001199f, -2e-06f, -0.0001369f, -0.0080891f, 0.164f},
    {0.0014685f, 0.0015068f, 1.45e-05f, 0.0024229f, -1.03e-05f, 0.0035498f, 0.0309828f, -0.0225391f, -0.0002153f,
     0.92f},
};
// First moments are mass times centre of mass, so dividing gives the centre back: in the second
// row my is -0.00028169 and the mass 2.8169, which puts the centre at -0.0001 m along y.
const Link_Dynamics kLinks8[] = {
    {0.00392295f, -4.566e-05f, -7.25e-06f, 0.00553266f, -6.02e-06f, 0.00275274f, -0.01955172f, -0.00016026f,
     -0.05544996f, 1.6026f},
    {0.01160922f, -1.77e-05f, -0.02288889f, 0.11125816f, -1.374e-05f, 0.10269743f, 0.34816885f, -0.00028169f,
     -0.1552112f, 2.8169f},
    {0.00304621f, -1.438e-05f, -0.00581338f, 0.13609096f, -8.59e-06f, 0.1351077f, 0.4305177f, -0.00026857f, 0.01450278f,
     2.6857f},
    {0.00135891f, -7e-08f, -1e-07f, 0.00032571f, -7e-07f, 0.00132187f, 0.0f, -0.0224375f, 0.0023125f, 0.625f},
    {0.00112205f, -1e-08f, -1.6e-07f, 0.00041635f, -4.73e-06f, 0.00102587f, 0.0f, 0.01658778f, -0.00445038f, 0.6743f},
};
// The last link with each end sensor (0, 1, 2).
const Link_Dynamics kLastLinkA[] = {
    {5.09e-05f, -3.1e-06f, -7e-07f, 4.74e-05f, 4e-07f, 6.04e-05f, -5.41e-05f, 2.73e-05f, -0.0011557f, 0.107f},
    {8.24e-05f, -2.6e-06f, -8e-07f, 7.95e-05f, 5e-07f, 7.73e-05f, -3.98e-05f, 1.92e-05f, -0.0020675f, 0.15f},
    {0.0003088f, -3.8e-06f, -1.5e-06f, 0.0003046f, 9e-07f, 0.0001226f, -0.0001056f, 5.88e-05f, -0.0067513f, 0.248f},
};
// The rows of kLastLinkA with more digits, used by types 5 and 8. A change to the data of a sensor
// has to be made in both tables.
const Link_Dynamics kLastLinkB[] = {
    {5.092e-05f, -3.14e-06f, -7e-07f, 4.742e-05f, 3.9e-07f, 6.035e-05f, -5.414e-05f, 2.729e-05f, -0.00115571f, 0.107f},
    {8.238e-05f, -2.62e-06f, -8.4e-07f, 7.947e-05f, 4.7e-07f, 7.727e-05f, -3.975e-05f, 1.92e-05f, -0.00206745f, 0.15f},
    {0.00030884f, -3.78e-06f, -1.47e-06f, 0.00030462f, 8.9e-07f, 0.00012262f, -0.00010565f, 5.878e-05f, -0.0067513f,
     0.248f},
};

// Length d of the last joint by sensor type. In all three arrays sensor 1 adds 0.008 m and sensor
// 2 adds 0.0285 m to the first entry, and the first entry equals the d in the joint rows of the
// models that use it, so sensor 0 changes nothing.
constexpr float kLast41[3] = {0.144f, 0.152f, 0.1725f};
constexpr float kLast28[3] = {0.115f, 0.123f, 0.1435f};
constexpr float kLastZev[3] = {0.0795f, 0.0875f, 0.108f};

// Joint rows of model 28; its second form differs in d1, d2 and the wrist offsets
// and keeps the limits and directions.
#define NQ_ROWS_28(d1, d2, off5, off6)                                                                    \
    {                                                                                                     \
        {d1, 0, 0, 0, 178, -178, 180, 1000, 1}, {d2, -0.086f, -90, -90, 178, -178, 180, 1000, -1},        \
            {0, 0.38f, 0, 90, 145, -178, 225, 1000, 1}, {0.405f, 0.069f, 90, 0, 178, -178, 225, 1000, 1}, \
            {0, 0, -90, off5, 178, -178, 225, 1000, 1}, {                                                 \
            0.115f, 0, -90, off6, 360, -360, 225, 1000, 1                                                 \
        }                                                                                                 \
    }

// Robot types must be unique, because the search stops at the first match. Only type 4 has a d1
// that depends on the sensor. Type 9 has zero lengths and angles throughout, limits of 360 degrees
// and a sensor count of -1; its geometry can be supplied afterwards through libalgo_set_dh_params.
const ModelTable kModels[] = {
    {0,
     6,
     3,
     {{0.2405f, 0, 0, 0, 178, -178, 180, 1000, 1},
      {0, 0, 90, 90, 130, -130, 180, 1000, 1},
      {0, 0.256f, 0, 90, 135, -135, 225, 1000, 1},
      {0.21f, 0, 90, 0, 178, -178, 225, 1000, 1},
      {0, 0, -90, 0, 128, -128, 225, 1000, 1},
      {0.144f, 0, 90, 0, 360, -360, 225, 1000, 1}},
     {kLast41[0], kLast41[1], kLast41[2]},
     {0, 0, 0},
     kLinks0,
     5,
     kLastLinkA},
    {1,
     7,
     3,
     {{0.2405f, 0, -90, 0, 178, -178, 180, 1000, 1},
      {0, 0, 90, 0, 130, -130, 180, 1000, 1},
      {0.256f, 0, -90, 0, 178, -178, 225, 1000, 1},
      {0, 0, 90, 0, 135, -135, 225, 1000, 1},
      {0.21f, 0, -90, 0, 178, -178, 225, 1000, 1},
      {0, 0, 90, 0, 128, -128, 225, 1000, 1},
      {0.144f, 0, 0, 0, 360, -360, 225, 1000, 1}},
     {kLast41[0], kLast41[1], kLast41[2]},
     {0, 0, 0},
     kLinks1,
     6,
     kLastLinkA},
    {3, 6, 3, NQ_ROWS_28(0.172f, 0, 180, 180), {kLast28[0], kLast28[1], kLast28[2]}, {0, 0, 0}, kLinks3, 5, kLastLinkA},
    {4,
     6,
     3,
     NQ_ROWS_28(0.162f, -0.0084f, 0, 0),
     {kLast28[0], kLast28[1], kLast28[2]},
     {0.162f, 0.172f, 0.172f},
     nullptr,
     0,
     nullptr},
    {5,
     6,
     3,
     {{0.1625f, 0, 0, 0, 180, -180, 180, 1000, 1},
      {0, -0.086f, -90, -90, 180, -180, 180, 1000, -1},
      {0, 0.26f, 0, 0, 145, -160, 225, 1000, 1},
      {-0.05888f, 0.24f, 0, 90, 140, -140, 225, 1000, -1},
      {0.11f, 0, 90, 0, 180, -180, 225, 1000, 1},
      {0.0795f, 0, -90, 0, 180, -180, 225, 1000, 1}},
     {kLastZev[0], kLastZev[1], kLastZev[2]},
     {0, 0, 0},
     kLinks5,
     5,
     kLastLinkB},
    {6,
     6,
     1,
     {{0.136f, 0, 0, 0, 180, -180, 225, 1000, 1},
      {0, -0.07f, -90, -90, 180, -180, 225, 1000, -1},
      {0, 0.148f, 0, 0, 145, -160, 225, 1000, 1},
      {-0.0585f, 0.136f, 0, 90, 140, -140, 180, 1000, -1},
      {0.071f, 0, 90, 0, 180, -180, 180, 1000, 1},
      {0.0707f, 0, -90, 0, 180, -180, 180, 1000, 1}},
     {0, 0, 0},
     {0, 0, 0},
     kLinks6,
     6,
     nullptr},
    {7,
     7,
     1,
     {{0.218f, 0, 0, 0, 172, -172, 180, 1000, -1},
      {0, 0, -90, 0, 105, -105, 180, 1000, 1},
      {0.28f, 0, 90, 0, 172, -172, 180, 1000, -1},
      {0, 0.04f, 90, 0, 55, -170, 180, 1000, 1},
      {0.2525f, -0.019f, -90, 0, 172, -172, 225, 1000, -1},
      {0, 0, 90, 90, 120, -90, 225, 1000, 1},
      {0.0905f, 0.067f, 90, 0, 172, -172, 225, 1000, -1}},
     {0, 0, 0},
     {0, 0, 0},
     kLinks7,
     6,
     nullptr},
    {8,
     6,
     3,
     {{0.1625f, 0, 0, 0, 180, -180, 180, 1000, 1},
      {0, -0.086f, -90, -90, 180, -180, 180, 1000, -1},
      {0, 0.41f, 0, 0, 145, -160, 225, 1000, 1},
      {-0.0589f, 0.38f, 0, 90, 140, -140, 225, 1000, -1},
      {0.11f, 0, 90, 0, 180, -180, 225, 1000, 1},
      {0.0795f, 0, -90, 0, 180, -180, 225, 1000, 1}},
     {kLastZev[0], kLastZev[1], kLastZev[2]},
     {0, 0, 0},
     kLinks8,
     5,
     kLastLinkB},
    {9,
     7,
     -1,
     {{0, 0, 0, 0, 360, -360, 300, 1000, 1},
      {0, 0, 0, 0, 360, -360, 300, 1000, 1},
      {0, 0, 0, 0, 360, -360, 300, 1000, 1},
      {0, 0, 0, 0, 360, -360, 300, 1000, 1},
      {0, 0, 0, 0, 360, -360, 300, 1000, 1},
      {0, 0, 0, 0, 360, -360, 300, 1000, 1},
      {0, 0, 0, 0, 360, -360, 300, 1000, 1}},
     {0, 0, 0},
     {0, 0, 0},
     nullptr,
     0,
     nullptr},
};
#undef NQ_ROWS_28

// Gives null for an unknown robot type and also for a known type with a sensor it does not accept:
// (6, 0) is found, while (6, 1) and (2, 0) are not.
const ModelTable* find_model(int robot_type, int sensor_type) {
    for (const ModelTable& m : kModels) {
        if (m.robot_type != robot_type) continue;
        // A negative count skips this test, so for type 9 the sensor type can be any integer,
        // negative ones included. The loader has to check the range again before it uses the value
        // as an index.
        if (m.sensors >= 0 && (sensor_type < 0 || sensor_type >= m.sensors)) return nullptr;
        return &m;
    }
    // Reached only when no entry has this robot type.
    return nullptr;
}

}  // namespace

// Fills the store from one table entry. It writes only what the entry holds and clears nothing, so
// the caller resets the store first; otherwise links or a seventh joint of an earlier model would
// remain.
Status libalgo_load_model_table(AlgoState& s, int robot_type, int sensor_type) {
    const ModelTable* m = find_model(robot_type, sensor_type);
    // Refused before the first write, so a failed load leaves the record exactly as the caller
    // prepared it.
    if (!m) return NQ_ERR_LOCAL_CHECK;
    // Guards the three-entry arrays below: type 9 with sensor type 12 is accepted but must not
    // index them.
    const bool per_sensor = sensor_type >= 0 && sensor_type < 3;
    s.dof = static_cast<int16_t>(m->dof);
    for (int i = 0; i < m->dof; ++i) {
        const JointRow& r = m->joints[i];
        s.dh.d[i] = r.d;
        s.dh.a[i] = r.a;
        // The store works in radians while the table is in degrees, so each angle, speed and
        // acceleration is converted here, once; a limit of 178 becomes about 3.107. Lengths are
        // copied unchanged.
        s.dh.alpha[i] = to_radians(r.alpha);
        s.dh.offset[i] = to_radians(r.offset);
        s.joint_config[i].upper_limit = to_radians(r.upper);
        s.joint_config[i].lower_limit = to_radians(r.lower);
        s.joint_config[i].max_speed = to_radians(r.speed);
        s.joint_config[i].max_acc = to_radians(r.acc);
        s.joint_direction[i] = r.direction;
    }
    // libalgo_get_joint_direction copies seven values whatever dof is, and the loop above stops at
    // six here, so the spare entry would otherwise read 0, which is no direction.
    if (m->dof == 6) s.joint_direction[6] = 1.0f;  // seven entries on every model
    // Must come after the loop, which has just written the row's d. Type 5 with sensor 2 changes
    // d[5] from 0.0795 to 0.108.
    if (per_sensor && m->last_d[sensor_type] != 0.0f) s.dh.d[m->dof - 1] = m->last_d[sensor_type];
    // The same for joint 1: type 4 with sensor 1 changes d[0] from 0.162 to 0.172.
    if (per_sensor && m->first_d[sensor_type] != 0.0f) s.dh.d[0] = m->first_d[sensor_type];

    // The same four starting values for each model; libalgo_set_tcp_config can replace them later.
    static const float kTcp[4] = {0.25f, 1.6f, 0.6f, 4.0f};
    std::memcpy(s.tcp_config, kTcp, sizeof kTcp);
    // With a count of 0, as for types 4 and 9, the null pointer is not touched.
    for (int i = 0; i < m->link_count; ++i) s.dynamics.link[i] = m->links[i];
    // Completes the links: type 0 has links 0 to 4 from the loop and gets link 5 here; type 1 has
    // 0 to 5 and gets link 6.
    if (m->last_link && per_sensor) s.dynamics.link[m->dof - 1] = m->last_link[sensor_type];

    // Taken last so that the defaults include the sensor's lengths and last link. Taken any
    // earlier, libalgo_check_dh_params_is_default would report a difference right after loading a
    // model with sensor 1 or 2, and restoring the defaults would lose the sensor.
    s.dh_default = s.dh;
    s.dynamics_default = s.dynamics;
    return NQ_OK;
}

}  // namespace nq
