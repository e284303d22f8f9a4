// The program nq_driver as a function, so that tests can run it in-process.
#pragma once

// Every argument goes to rclcpp::init. Returns 0 after an orderly shutdown (also when
// stopped while waiting for the controller), 1 when a node could not be built.
int nq_driver_main(int argc, char** argv);
