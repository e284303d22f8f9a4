// pi as the kinematics library's float interface takes it.
#ifndef NQ_KINEMATICS_TESTS_FLOAT_PI_H
#define NQ_KINEMATICS_TESTS_FLOAT_PI_H

inline constexpr float kPi = 3.14159265358979f;

#endif  // NQ_KINEMATICS_TESTS_FLOAT_PI_H
