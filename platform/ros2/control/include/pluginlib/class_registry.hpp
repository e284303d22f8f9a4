#ifndef NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_REGISTRY_HPP
#define NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_REGISTRY_HPP
// The stand-in's factory registry, shared by every plugin library and the loader of the process.
#include <string>

#define PLUGINLIB_STANDIN_PUBLIC __attribute__((visibility("default")))

namespace pluginlib
{
namespace standin
{

// A factory returns a new object as a pointer to the base class the registration names.
using Factory = void * (*)();

// Registers class_type (as written in PLUGINLIB_EXPORT_CLASS) for the base class of that
// type_info name.
PLUGINLIB_STANDIN_PUBLIC void register_class(
  const char * class_type, const char * base_type_name, Factory factory);

// Undoes register_class when the library that registered this factory is unloaded.
PLUGINLIB_STANDIN_PUBLIC void unregister_class(
  const char * class_type, const char * base_type_name, Factory factory);

// The factory of class_type for that base class, or null.
PLUGINLIB_STANDIN_PUBLIC Factory
find_factory(const std::string & class_type, const std::string & base_type_name);

}  // namespace standin
}  // namespace pluginlib

#endif  // NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_REGISTRY_HPP
