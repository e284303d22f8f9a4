// main() of the ROS 2 packages' test programs: the process's own ROS domain, then GoogleTest.
#include <gmock/gmock.h>

#include "ros_domain.h"

int main(int argc, char** argv) {
    nq::sim::claim_ros_domain();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
