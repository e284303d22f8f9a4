/*
 * Hands the process arguments to nq_driver_main and returns its result as the exit status.
 */
#include "driver_main.h"

int main(int argc, char** argv) { return nq_driver_main(argc, argv); }
