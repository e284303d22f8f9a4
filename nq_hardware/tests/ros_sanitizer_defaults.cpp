// What the sanitizers are told in a test program that runs ROS 2 in its process.

// ROS 2 keeps some allocations to the process's end (class_loader's registry of the plugins
// controller_manager links, rcl's and the middleware's globals): LeakSanitizer is told of them,
// and still checks everything else.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libclass_loader.so\nleak:libfake_components.so\nleak:libmock_components.so\nleak:librcl.so\nleak:"
           "librcl_yaml_param_parser.so\nleak:librmw_cyclonedds_cpp.so\n"
           "leak:libddsc.so\nleak:librcutils.so\nleak:librclcpp.so\nleak:call_init\n";
}

// rcutils frees with a plain delete what it allocated as another type.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
