#ifndef NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_LIST_MACROS_HPP
#define NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_LIST_MACROS_HPP
// PLUGINLIB_EXPORT_CLASS(class_type, base_class_type): registers a factory of class_type under
// the name written here when the library is loaded. As with class_loader, the written name must
// be the plugin description's "type" and the base class the loader's, or the class is not found.
// The registration ends when the library is unloaded.
#include <typeinfo>

#include "pluginlib/class_registry.hpp"

#define PLUGINLIB_STANDIN_CONCAT_(a, b) a##b
#define PLUGINLIB_STANDIN_CONCAT(a, b) PLUGINLIB_STANDIN_CONCAT_(a, b)

#define PLUGINLIB_STANDIN_REGISTER(class_type, base_class_type, unique)                           \
  namespace                                                                                       \
  {                                                                                               \
  struct PLUGINLIB_STANDIN_CONCAT(PluginlibRegistrar, unique)                                     \
  {                                                                                               \
    static void * make() { return static_cast<base_class_type *>(new class_type()); }             \
    PLUGINLIB_STANDIN_CONCAT(PluginlibRegistrar, unique)()                                        \
    {                                                                                             \
      ::pluginlib::standin::register_class(#class_type, typeid(base_class_type).name(), &make);   \
    }                                                                                             \
    ~PLUGINLIB_STANDIN_CONCAT(PluginlibRegistrar, unique)()                                       \
    {                                                                                             \
      ::pluginlib::standin::unregister_class(#class_type, typeid(base_class_type).name(), &make); \
    }                                                                                             \
  };                                                                                              \
  const PLUGINLIB_STANDIN_CONCAT(PluginlibRegistrar, unique)                                      \
    PLUGINLIB_STANDIN_CONCAT(pluginlib_registrar_, unique);                                       \
  }

#define PLUGINLIB_EXPORT_CLASS(class_type, base_class_type) \
  PLUGINLIB_STANDIN_REGISTER(class_type, base_class_type, __COUNTER__)

#endif  // NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_LIST_MACROS_HPP
