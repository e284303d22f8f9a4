// A ROS domain for a test process: tests that start nodes side by side must not see each
// other's nodes, topics or actions, so each process takes a domain no other live test process
// of this user holds (a lock on a file per domain, let go by the kernel when the process ends).
#ifndef NQ_TESTING_ROS_DOMAIN_H
#define NQ_TESTING_ROS_DOMAIN_H

namespace nq::sim {

// Sets ROS_DOMAIN_ID for this process and the programs it starts; returns the domain.
// Throws std::runtime_error when every domain is held.
int claim_ros_domain();

}  // namespace nq::sim

#endif
