// Unit conversions between the user-facing face (degrees, rpm) and the store
// (radians, rad/s). These exact operation sequences are relied on: the
// connection start-up writes install angles and compares the read-back bit for
// bit, so every path into and out of the store must convert the same way.
#ifndef NQ_KINEMATICS_CORE_UNITS_H
#define NQ_KINEMATICS_CORE_UNITS_H

namespace nq {

constexpr double kDegree = 0.017453292519943295;  // pi / 180

inline float to_radians(float deg) { return static_cast<float>(static_cast<double>(deg) * kDegree); }
inline float to_degrees(float rad) { return static_cast<float>(static_cast<double>(rad) / kDegree); }
// Revolutions per minute (per second): one unit is 6 degrees per second (squared).
inline float rate_in(float per_minute) { return static_cast<float>(static_cast<double>(per_minute * 6.0f) * kDegree); }
inline float rate_out(float rad) { return static_cast<float>(static_cast<double>(rad) / kDegree / 6.0); }

}  // namespace nq

#endif  // NQ_KINEMATICS_CORE_UNITS_H
