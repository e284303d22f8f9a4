// A shared object of another maker that makes descriptors without close-on-exec, as the
// middleware under a real rclcpp does (its UDP sockets and pipes).
#ifndef NQ_DRIVER_TESTS_FOREIGN_DESCRIPTORS_H
#define NQ_DRIVER_TESTS_FOREIGN_DESCRIPTORS_H

#ifdef __cplusplus
extern "C" {
#endif

// A UDP socket in fds[0], a pipe in fds[1] and fds[2]; 0 when all three were made.
__attribute__((visibility("default"))) int foreign_descriptors_make(int fds[3]);

#ifdef __cplusplus
}
#endif

#endif  // NQ_DRIVER_TESTS_FOREIGN_DESCRIPTORS_H
