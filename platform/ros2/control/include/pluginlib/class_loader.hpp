#ifndef NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_LOADER_HPP
#define NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_LOADER_HPP
// pluginlib::ClassLoader, the part a test needs to load a plugin by its lookup name the way
// ROS 2 does: the ament index of every prefix on AMENT_PREFIX_PATH names the plugin description
// files of the base class's package (<package>__pluginlib__<attrib_name>); a file declares the
// class with its type, base class and library; the library, loaded from that prefix's lib/,
// registers the factory with PLUGINLIB_EXPORT_CLASS.
//
// Unloading as Humble's class_loader does: the loader's destruction unloads (dlclose) every
// library it loaded. Objects of createUnmanagedInstance are not counted: one still alive then
// runs code that is gone, as controller_manager's components do when its ResourceManager
// destroys them before their loader. While objects of createSharedInstance or
// createUniqueInstance live, their library is not unloaded ("SEVERE WARNING") and stays.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "pluginlib/class_registry.hpp"

namespace pluginlib
{

class PluginlibException : public std::runtime_error
{
public:
  explicit PluginlibException(const std::string & error_desc) : std::runtime_error(error_desc) {}
};
class InvalidXMLException : public PluginlibException
{
  using PluginlibException::PluginlibException;
};
class LibraryLoadException : public PluginlibException
{
  using PluginlibException::PluginlibException;
};
class CreateClassException : public PluginlibException
{
  using PluginlibException::PluginlibException;
};

namespace standin
{

struct DeclaredClass
{
  std::string lookup_name;
  std::string type;
  std::string library_file;  // the shared object's path
};

// Every class the description files of package's plugins of base_class declare; throws
// InvalidXMLException for a file that cannot be read or declares no library.
PLUGINLIB_STANDIN_PUBLIC std::vector<DeclaredClass> declared_classes(
  const std::string & package, const std::string & attrib_name, const std::string & base_class);

// One library as a loader holds it: shared with the deleters of the managed objects it made.
struct LoadedLibrary
{
  void * handle = nullptr;
  std::string file;
  std::atomic<int> managed_objects{0};
};

// The declared class's library loaded (once per loader, in *libraries) and a new object of the
// class from it; throws LibraryLoadException or CreateClassException.
PLUGINLIB_STANDIN_PUBLIC void * create(
  const DeclaredClass & declared, const std::string & base_type_name,
  std::map<std::string, std::shared_ptr<LoadedLibrary>> * libraries);

// What the loader's destruction does to each library it loaded.
PLUGINLIB_STANDIN_PUBLIC void unload(const std::shared_ptr<LoadedLibrary> & library);

}  // namespace standin

template<class T>
class ClassLoader
{
public:
  using UniquePtr = std::unique_ptr<T, std::function<void(T *)>>;

  ClassLoader(
    std::string package, std::string base_class, std::string attrib_name = std::string("plugin"),
    std::vector<std::string> plugin_xml_paths = std::vector<std::string>())
  : classes_(standin::declared_classes(package, attrib_name, base_class))
  {
    if (!plugin_xml_paths.empty()) {
      throw PluginlibException(
        "the stand-in finds plugin description files through the ament index only");
    }
  }

  ClassLoader(const ClassLoader &) = delete;
  ClassLoader & operator=(const ClassLoader &) = delete;

  ~ClassLoader()
  {
    for (const auto & library : libraries_) {
      standin::unload(library.second);
    }
  }

  std::vector<std::string> getDeclaredClasses()
  {
    std::vector<std::string> names;
    for (const auto & c : classes_) {
      names.push_back(c.lookup_name);
    }
    return names;
  }

  bool isClassAvailable(const std::string & lookup_name)
  {
    for (const auto & c : classes_) {
      if (c.lookup_name == lookup_name) {
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<T> createSharedInstance(const std::string & lookup_name)
  {
    return createUniqueInstance(lookup_name);
  }

  UniquePtr createUniqueInstance(const std::string & lookup_name)
  {
    const standin::DeclaredClass & declared = find(lookup_name);
    T * object = static_cast<T *>(standin::create(declared, typeid(T).name(), &libraries_));
    std::shared_ptr<standin::LoadedLibrary> library = libraries_.at(declared.library_file);
    ++library->managed_objects;
    return UniquePtr(object, [library](T * p) {
      delete p;
      --library->managed_objects;
    });
  }

  T * createUnmanagedInstance(const std::string & lookup_name)
  {
    return static_cast<T *>(standin::create(find(lookup_name), typeid(T).name(), &libraries_));
  }

private:
  const standin::DeclaredClass & find(const std::string & lookup_name) const
  {
    for (const auto & c : classes_) {
      if (c.lookup_name == lookup_name) {
        return c;
      }
    }
    throw LibraryLoadException(
      "According to the loaded plugin descriptions the class " + lookup_name + " does not exist.");
  }

  std::vector<standin::DeclaredClass> classes_;
  // By library file: the libraries this loader loaded.
  std::map<std::string, std::shared_ptr<standin::LoadedLibrary>> libraries_;
};

}  // namespace pluginlib

#endif  // NQ_PLATFORM_ROS2_PLUGINLIB_CLASS_LOADER_HPP
