// Version texts of the library and of its kinematics part.
#include "nq_link.h"

const char* API_Version() { return "4.3.7.t7"; }
const char* Algo_Version() { return "1.4.8"; }
