// The program nq_driver as a function, so that tests can run it in-process.
#ifndef NQ_DRIVER_DRIVER_MAIN_H
#define NQ_DRIVER_DRIVER_MAIN_H

struct DriverContext;

// ROS arguments go to rclcpp::init; the program's own are --help only. Returns 0 after an
// orderly shutdown (also when stopped while waiting for the controller) and after --help,
// 1 when a node could not be built, 2 for an argument it does not know.
int nq_driver_main(int argc, char** argv);

// The same run on a context of the caller's, which must be fresh (one per run) and
// outlive the call; a caller stops the run with ctx.request_stop().
int run_driver(DriverContext& ctx, int argc, char** argv);

#endif  // NQ_DRIVER_DRIVER_MAIN_H
