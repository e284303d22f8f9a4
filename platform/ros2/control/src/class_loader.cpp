/*
 * Finds plugin classes through the ament resource index and creates objects of them from shared
 * libraries opened with dlopen. declared_classes() walks the prefixes in AMENT_PREFIX_PATH and
 * turns the description files into DeclaredClass records; create() takes one such record, opens
 * its library on first need and calls the factory registered for the class and its base. Factories
 * live in one map behind one mutex, filled by register_class(), so a class must be registered by
 * the time create() has opened its library. unload() closes a library unless objects made from it
 * are still counted.
 */
#include "pluginlib/class_loader.hpp"

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace pluginlib
{
namespace standin
{
namespace
{

// A function-local static is built on the first call, so a registration made during static
// initialisation finds the mutex ready whatever the order of translation units.
std::mutex & registry_mutex()
{
  static std::mutex m;
  return m;
}

// Keyed by class type, then base type, so one class can be registered under several bases. The map
// itself takes no lock; callers hold registry_mutex().
std::map<std::pair<std::string, std::string>, Factory> & registry()
{
  static std::map<std::pair<std::string, std::string>, Factory> r;
  return r;
}

// Empty parts are dropped: "a::b:" split at ':' gives "a" and "b", and a final newline in an index
// file adds no empty path.
std::vector<std::string> split(const std::string & text, char separator)
{
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) {
    if (!part.empty()) {
      parts.push_back(part);
    }
  }
  return parts;
}

// False means that the file could not be opened; an empty file gives true and an empty text.
bool read_file(const std::string & path, std::string * text)
{
  std::ifstream in(path);
  if (!in) {
    return false;
  }
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

// name="value" pairs of a tag's text.
std::map<std::string, std::string> attributes(const std::string & tag)
{
  // For ` path="my_lib"` the '=' is at 5, the backward walk stops at 1 and the quotes are at 6 and
  // 13, which gives path -> my_lib.
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  while ((at = tag.find('=', at)) != std::string::npos) {
    std::size_t name_end = at;
    while (name_end > 0 && std::isspace(static_cast<unsigned char>(tag[name_end - 1]))) {
      --name_end;
    }
    std::size_t name_start = name_end;
    while (name_start > 0 && (std::isalnum(static_cast<unsigned char>(tag[name_start - 1])) ||
                              tag[name_start - 1] == '_')) {
      --name_start;
    }
    const std::size_t open = tag.find('"', at);
    // Without an opening quote the second search is skipped, since npos + 1 wraps to 0 and would
    // search from the start of the tag.
    const std::size_t close = open == std::string::npos ? open : tag.find('"', open + 1);
    if (close == std::string::npos) {
      break;
    }
    out[tag.substr(name_start, name_end - name_start)] = tag.substr(open + 1, close - open - 1);
    // Continuing behind the closing quote keeps an '=' inside a value from being taken for another
    // pair.
    at = close + 1;
  }
  return out;
}

// The text between "<name" and the next ">" from `from`, and where it ends; npos when none.
std::size_t next_tag(
  const std::string & xml, const std::string & name, std::size_t from, std::string * tag)
{
  std::size_t at = from;
  while ((at = xml.find("<" + name, at)) != std::string::npos) {
    // The character after the name must end it, so a search for "class" passes over
    // <class_libraries>.
    const char after = at + name.size() + 1 < xml.size() ? xml[at + name.size() + 1] : '>';
    if (std::isspace(static_cast<unsigned char>(after)) || after == '>' || after == '/') {
      const std::size_t end = xml.find('>', at);
      if (end == std::string::npos) {
        return end;
      }
      *tag = xml.substr(at + name.size() + 1, end - at - name.size() - 1);
      // The result is the place just behind '>', which callers pass back as `from` to reach the
      // following tag.
      return end + 1;
    }
    at += name.size() + 1;
  }
  return at;
}

// The classes of one description file whose base class is base_class.
void parse_description(
  const std::string & file, const std::string & prefix, const std::string & base_class,
  std::vector<DeclaredClass> * out)
{
  std::string xml;
  if (!read_file(file, &xml)) {
    throw InvalidXMLException("cannot read plugin description file " + file);
  }
  bool any_library = false;
  std::string library_tag;
  std::size_t at = 0;
  while ((at = next_tag(xml, "library", at, &library_tag)) != std::string::npos) {
    any_library = true;
    const std::string path = attributes(library_tag)["path"];
    // Classes are looked for only up to this library's closing tag, so they get the path of the
    // library that encloses them. Without a closing tag the body runs to the end of the text.
    const std::size_t end = xml.find("</library>", at);
    const std::string body =
      xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string class_tag;
    std::size_t c = 0;
    while ((c = next_tag(body, "class", c, &class_tag)) != std::string::npos) {
      auto a = attributes(class_tag);
      if (a["base_class_type"] == base_class) {
        // A class without a name attribute is known by its type. With prefix /opt/x and path foo
        // the library file becomes /opt/x/lib/libfoo.so.
        out->push_back(
          {a.count("name") ? a["name"] : a["type"], a["type"], prefix + "/lib/lib" + path + ".so"});
      }
    }
    // When no closing tag was found this is npos, and the next search from there ends the loop.
    at = end;
  }
  if (!any_library) {
    throw InvalidXMLException("plugin description file " + file + " declares no <library>");
  }
}

}  // namespace

void register_class(const char * class_type, const char * base_type_name, Factory factory)
{
  std::lock_guard<std::mutex> lock(registry_mutex());
  // A second registration of the same pair replaces the first.
  registry()[{class_type, base_type_name}] = factory;
}

void unregister_class(const char * class_type, const char * base_type_name, Factory factory)
{
  std::lock_guard<std::mutex> lock(registry_mutex());
  const auto it = registry().find({class_type, base_type_name});
  // The factory is compared as well, so a late unregistration does not remove an entry that
  // another registration has since replaced.
  if (it != registry().end() && it->second == factory) {
    registry().erase(it);
  }
}

// Returns null for an unknown pair. The lock ends with this function, so the factory itself runs
// without it.
Factory find_factory(const std::string & class_type, const std::string & base_type_name)
{
  std::lock_guard<std::mutex> lock(registry_mutex());
  const auto it = registry().find({class_type, base_type_name});
  return it == registry().end() ? nullptr : it->second;
}

std::vector<DeclaredClass> declared_classes(
  const std::string & package, const std::string & attrib_name, const std::string & base_class)
{
  std::vector<DeclaredClass> classes;
  const char * prefixes = std::getenv("AMENT_PREFIX_PATH");
  for (const std::string & prefix : split(prefixes ? prefixes : "", ':')) {
    const std::string index =
      prefix + "/share/ament_index/resource_index/" + package + "__pluginlib__" + attrib_name;
    // One resource per package that exports such plugins, naming its description files.
    std::error_code error;
    // With the error code passed in, an index directory that cannot be opened gives an empty
    // range, so a prefix without such plugins is passed over.
    for (const auto & entry : std::filesystem::directory_iterator(index, error)) {
      std::string files;
      // Hidden entries and unreadable index files are skipped, whereas a description file named by
      // an index must be readable or parse_description() throws.
      if (
        entry.path().filename().string().front() == '.' ||
        !read_file(entry.path().string(), &files)) {
        continue;
      }
      for (const std::string & relative : split(files, '\n')) {
        parse_description(prefix + "/" + relative, prefix, base_class, &classes);
      }
    }
  }
  return classes;
}

// The caller keeps `libraries` between calls, so a library is opened once per map. No lock guards
// that map here, so concurrent callers have to serialise their calls.
void * create(
  const DeclaredClass & declared, const std::string & base_type_name,
  std::map<std::string, std::shared_ptr<LoadedLibrary>> * libraries)
{
  auto & library = (*libraries)[declared.library_file];
  if (!library) {
    // Lazy binding and local symbols, as rcutils loads a library for class_loader.
    void * handle = dlopen(declared.library_file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      // operator[] above has already inserted a null entry; it is removed so that the map holds no
      // library that failed to load.
      libraries->erase(declared.library_file);
      throw LibraryLoadException(
        "Failed to load library " + declared.library_file + ": " + std::string(dlerror()));
    }
    library = std::make_shared<LoadedLibrary>();
    library->handle = handle;
    library->file = declared.library_file;
  }
  // The lookup has to follow dlopen, which runs the library's static initialisers before it
  // returns, and those may register classes. The registry mutex is not held across dlopen, because
  // register_class() would then block on it.
  const Factory factory = find_factory(declared.type, base_type_name);
  // The library stays in the map when this throws, so a later call for another of its classes does
  // not open it again.
  if (!factory) {
    throw CreateClassException(
      "Could not create instance of type " + declared.type + ": library " + declared.library_file +
      " exports no such class for this base class");
  }
  return factory();
}

void unload(const std::shared_ptr<LoadedLibrary> & library)
{
  if (library->managed_objects.load() > 0) {
    // The object's deleter still needs the library: it stays loaded for good.
    std::fprintf(
      stderr,
      "Warning: class_loader.ClassLoader: SEVERE WARNING!!! Attempting to unload library while "
      "objects created by this loader exist in the heap! You should delete your objects before "
      "attempting to unload the library or destroying the ClassLoader. The library will NOT be "
      "unloaded. (%s)\n",
      library->file.c_str());
    return;
  }
  // The handle is not reset, so a library must be passed here at most once after its last use.
  dlclose(library->handle);
}

}  // namespace standin
}  // namespace pluginlib
