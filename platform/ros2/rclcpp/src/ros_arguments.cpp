/*
 * Reads the ROS part of a command line and works out which parameter values apply to a given node.
 * parse_ros_arguments walks argv and turns -p rules and YAML parameter files into one ordered list
 * of ParameterRule, while log levels are applied at once. Both sources type their values through
 * node_value and scalar_value, so a value means the same in a file and on the command line.
 * parameter_overrides later filters that list by node name pattern and settles conflicts, which is
 * why the order of the list must be kept. Malformed input leaves through refuse, which never
 * returns.
 */
#include "ros_arguments.hpp"

#include <fcntl.h>
#include <rcutils/error_handling.h>
#include <rcutils/logging.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <limits>
#include <set>
#include <sstream>

#include "rclcpp/detail/rcl_failure.hpp"
#include "rclcpp/exceptions.hpp"

namespace rclcpp
{
namespace detail
{
namespace
{
using rclcpp::exceptions::RCLInvalidROSArgsError;

// rcl's refusal of the command line, as rclcpp throws it.
[[noreturn]] void refuse(const std::string & why)
{
  NQ_RCL_FAIL(RCL_RET_INVALID_ROS_ARGS, "", why);
}

// Spellings are matched exactly: "yes" is a bool, while "yEs" is in neither set and ends up as a
// string.
const std::set<std::string> kTrueWords{"y",    "Y",    "yes", "Yes", "YES", "true",
                                       "True", "TRUE", "on",  "On",  "ON"};
const std::set<std::string> kFalseWords{"n",     "N",     "no",  "No",  "NO", "false",
                                        "False", "FALSE", "off", "Off", "OFF"};

// Accepts text only if strtoll consumes it to the end, in base 10: "12abc" and "1.5" fail. An
// integer outside the 64-bit range fails too, so scalar_value goes on to try it as a double:
// 9223372036854775808 becomes about 9.22e18.
bool parse_int(const std::string & text, int64_t & out)
{
  if (text.empty()) {
    return false;
  }
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // reject a good number.
  errno = 0;
  char * end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) {
    return false;
  }
  out = v;
  return true;
}

// The YAML spellings of infinity and not-a-number are looked up first, because strtod does not
// know the forms with a leading dot. On failure out may already have been overwritten, so callers
// must use it only when true is returned.
bool parse_double(const std::string & text, double & out)
{
  static const std::map<std::string, double> special{
    {".inf", std::numeric_limits<double>::infinity()},
    {".Inf", std::numeric_limits<double>::infinity()},
    {".INF", std::numeric_limits<double>::infinity()},
    {"-.inf", -std::numeric_limits<double>::infinity()},
    {"-.Inf", -std::numeric_limits<double>::infinity()},
    {"-.INF", -std::numeric_limits<double>::infinity()},
    {".nan", std::numeric_limits<double>::quiet_NaN()},
    {".NaN", std::numeric_limits<double>::quiet_NaN()},
    {".NAN", std::numeric_limits<double>::quiet_NaN()}};
  if (auto it = special.find(text); it != special.end()) {
    out = it->second;
    return true;
  }
  if (text.empty()) {
    return false;
  }
  char * end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

// One scalar: quoted text stays text; plain text is tried as bool, integer, double, in that order.
rclcpp::ParameterValue scalar_value(const YAML::Node & node)
{
  const std::string text = node.Scalar();
  // yaml-cpp gives a quoted scalar the tag "!". This check must precede the conversions: quoted
  // "5" stays a string, while plain 5 becomes an integer.
  if (node.Tag() == "!") {
    return rclcpp::ParameterValue(text);
  }
  int64_t i = 0;
  double d = 0.0;
  if (kTrueWords.count(text)) {
    return rclcpp::ParameterValue(true);
  }
  if (kFalseWords.count(text)) {
    return rclcpp::ParameterValue(false);
  }
  // Integer goes before double because strtod would accept whole numbers as well: 5 becomes an
  // integer, 5.0 a double.
  if (parse_int(text, i)) {
    return rclcpp::ParameterValue(i);
  }
  if (parse_double(text, d)) {
    return rclcpp::ParameterValue(d);
  }
  return rclcpp::ParameterValue(text);
}

// Expects items that all hold the type matching T; node_value checks this before it calls.
template<typename T>
std::vector<T> collect(const std::vector<rclcpp::ParameterValue> & items)
{
  std::vector<T> out;
  for (const auto & item : items) {
    out.push_back(item.get<T>());
  }
  return out;
}

// Converts a scalar or a flat sequence; name serves the error messages only. The first item fixes
// the array type and nothing is promoted, so [1, 2.5] is refused while [1.0, 2.5] is a double
// array. An empty sequence is refused, since it has no item to take a type from.
rclcpp::ParameterValue node_value(const YAML::Node & node, const std::string & name)
{
  if (node.IsScalar()) {
    return scalar_value(node);
  }
  if (!node.IsSequence() || node.size() == 0) {
    refuse("parameter '" + name + "': expected a scalar or a non-empty sequence of scalars");
  }
  std::vector<rclcpp::ParameterValue> items;
  for (const auto & item : node) {
    if (!item.IsScalar()) {
      refuse("parameter '" + name + "': nested sequences are not allowed");
    }
    items.push_back(scalar_value(item));
  }
  // front() is valid here because an empty sequence was refused above.
  const rclcpp::ParameterType type = items.front().get_type();
  for (const auto & item : items) {
    if (item.get_type() != type) {
      refuse("parameter '" + name + "': sequence items must have one type");
    }
  }
  switch (type) {
    case rclcpp::PARAMETER_BOOL:
      return rclcpp::ParameterValue(collect<bool>(items));
    case rclcpp::PARAMETER_INTEGER:
      return rclcpp::ParameterValue(collect<int64_t>(items));
    case rclcpp::PARAMETER_DOUBLE:
      return rclcpp::ParameterValue(collect<double>(items));
    // scalar_value yields bool, integer, double or string, so strings are what remains.
    default:
      return rclcpp::ParameterValue(collect<std::string>(items));
  }
}

// Drops leading slashes from key and puts exactly one before it, so names become absolute
// whichever way they were written: "" with "nq_driver" gives "/nq_driver", and "/ns" with "/node"
// gives "/ns/node".
std::string join_node(const std::string & prefix, const std::string & key)
{
  std::string name = prefix;
  std::string segment = key;
  while (!segment.empty() && segment.front() == '/') {
    segment.erase(0, 1);
  }
  return name + "/" + segment;
}

// Flattens nested mappings into dotted names: {gains: {p: 1}} adds one rule named gains.p. An
// empty mapping adds no rule. Rules are appended in the order of the file, on which
// parameter_overrides relies.
void collect_parameters(
  const YAML::Node & node, const std::string & node_name, const std::string & prefix,
  std::vector<ParameterRule> & out)
{
  for (const auto & entry : node) {
    const std::string name =
      prefix.empty() ? entry.first.Scalar() : prefix + "." + entry.first.Scalar();
    if (entry.second.IsMap()) {
      collect_parameters(entry.second, node_name, name, out);
    } else {
      out.push_back(ParameterRule{node_name, name, node_value(entry.second, name)});
    }
  }
}

// Keys down to "ros__parameters" name the node ("/**", "nq_driver", "ns: {node: ...}").
void collect_nodes(
  const YAML::Node & node, const std::string & prefix, std::vector<ParameterRule> & out)
{
  if (!node.IsMap()) {
    refuse("expected a mapping of node names below '" + prefix + "'");
  }
  for (const auto & entry : node) {
    const std::string key = entry.first.Scalar();
    if (key == "ros__parameters") {
      // The prefix is empty only at the root of the file, because join_node returns at least a
      // slash.
      if (prefix.empty()) {
        refuse("'ros__parameters' needs a node name above it");
      }
      if (!entry.second.IsMap()) {
        refuse("'ros__parameters' of '" + prefix + "' must be a mapping");
      }
      collect_parameters(entry.second, prefix, "", out);
    } else {
      // Every other key is one more level of the node name, so {ns: {node: {ros__parameters:
      // ...}}} yields rules for "/ns/node".
      collect_nodes(entry.second, join_node(prefix, key), out);
    }
  }
}

// YAML::LoadFile's stream is not close-on-exec: a child program started meanwhile
// would inherit it.
YAML::Node load_file(const std::string & path)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // BadFile is a YAML::Exception, so parse_params_file reports a file that cannot be opened in
    // the same way as one that cannot be parsed.
    throw YAML::BadFile(path);
  }
  __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::in);  // closes fd
  std::istream in(&file);
  return YAML::Load(in);
}

void parse_params_file(const std::string & path, std::vector<ParameterRule> & out)
{
  YAML::Node root;
  try {
    root = load_file(path);
  } catch (const YAML::Exception & e) {
    refuse("failed to parse parameter file '" + path + "': " + e.what());
  }
  // A file that is empty or holds only comments is valid and adds no rules.
  if (!root.IsDefined() || root.IsNull()) {
    return;
  }
  // Walking the nodes can raise yaml-cpp errors too, so it needs its own handler. Refusals thrown
  // by collect_nodes are not YAML exceptions and pass through with their own message.
  try {
    collect_nodes(root, "", out);
  } catch (const YAML::Exception & e) {
    refuse("failed to parse parameter file '" + path + "': " + e.what());
  }
}

// "-p [node:]name:=value". As in rcl, the value is one YAML scalar or sequence and is never
// empty: an empty text is given quoted ("").
void parse_param_rule(
  const std::string & flag, const std::string & rule, std::vector<ParameterRule> & out)
{
  const auto refuse_rule = [&](const std::string & why) {
    refuse("Couldn't parse parameter override rule: '" + flag + " " + rule + "'. Error: " + why);
  };
  // The first ":=" splits the rule, so the value itself may contain another one. A position of 0
  // would mean an empty name.
  const auto assign = rule.find(":=");
  if (assign == std::string::npos || assign == 0) {
    refuse_rule("expected name:=value");
  }
  std::string name = rule.substr(0, assign);
  // Without a node prefix the rule applies to all nodes.
  std::string node = "/**";
  // The search covers only the part before ":=", so colons in the value do no harm. For
  // "driver:rate:=5" the node becomes "/driver", the name "rate" and the value integer 5.
  if (auto colon = name.find(':'); colon != std::string::npos) {
    node = join_node("", name.substr(0, colon));
    name = name.substr(colon + 1);
  }
  const std::string value = rule.substr(assign + 2);
  if (value.empty()) {
    refuse_rule("no value");
  }
  // parse_parameter_value knows only the value text; its refusal is raised again here so that the
  // message shows the whole flag and rule.
  try {
    out.push_back(ParameterRule{node, name, parse_parameter_value(value)});
  } catch (const RCLInvalidROSArgsError & e) {
    refuse_rule(e.message);
  }
}

// Accepts "level" for the default logger or "logger:=level" for a named one, with the level in any
// letter case. The setting is process-wide and takes effect during parsing, so it stays even if a
// later argument is refused.
void apply_log_level(const std::string & value)
{
  static const std::map<std::string, int> levels{
    {"debug", RCUTILS_LOG_SEVERITY_DEBUG},
    {"info", RCUTILS_LOG_SEVERITY_INFO},
    {"warn", RCUTILS_LOG_SEVERITY_WARN},
    {"error", RCUTILS_LOG_SEVERITY_ERROR},
    {"fatal", RCUTILS_LOG_SEVERITY_FATAL}};
  std::string logger;
  std::string level = value;
  if (auto assign = value.find(":="); assign != std::string::npos) {
    logger = value.substr(0, assign);
    level = value.substr(assign + 2);
  }
  for (auto & c : level) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  auto it = levels.find(level);
  if (it == levels.end()) {
    refuse("unknown log level '" + value + "'");
  }
  if (logger.empty()) {
    rcutils_logging_set_default_logger_level(it->second);
  } else {
    if (rcutils_logging_set_logger_level(logger.c_str(), it->second) != RCUTILS_RET_OK) {
      // Clears the rcutils error state, which is kept per thread and would otherwise linger after
      // the exception.
      rcutils_reset_error();
      refuse("couldn't set the log level of '" + logger + "'");
    }
  }
}

// "/**" any node, "*" one name segment.
bool matches(
  const std::vector<std::string> & pattern, size_t p, const std::vector<std::string> & name,
  size_t n)
{
  // With the pattern used up, the match holds only if the name is used up too.
  if (p == pattern.size()) {
    return n == name.size();
  }
  if (pattern[p] == "**") {
    for (size_t k = n; k <= name.size(); ++k) {
      if (matches(pattern, p + 1, name, k)) {
        return true;
      }
    }
    return false;
  }
  // The length test must come first, as it guards name[n].
  return n < name.size() && (pattern[p] == "*" || pattern[p] == name[n]) &&
         matches(pattern, p + 1, name, n + 1);
}

// Empty pieces are skipped, so leading, doubled and trailing slashes make no difference:
// "/ns//node" and "ns/node" both give ns, node.
std::vector<std::string> segments(const std::string & name)
{
  std::vector<std::string> out;
  std::stringstream stream(name);
  std::string segment;
  while (std::getline(stream, segment, '/')) {
    if (!segment.empty()) {
      out.push_back(segment);
    }
  }
  return out;
}
}  // namespace

rclcpp::ParameterValue parse_parameter_value(const std::string & text)
{
  YAML::Node node;
  try {
    node = YAML::Load(text);
  } catch (const YAML::Exception & e) {
    refuse("failed to parse parameter value '" + text + "': " + e.what());
  }
  // YAML reads text such as ~ as null, which has no parameter type here, so the text itself
  // becomes a string value.
  if (!node.IsDefined() || node.IsNull()) {
    return rclcpp::ParameterValue(text);
  }
  // No parameter name is known at this point, so the text stands in for it in error messages.
  return node_value(node, text);
}

// Looks only at arguments between --ros-args and a closing "--" or the end; there may be several
// such sections, and everything outside them is left to the program. The scan starts at 1 to skip
// the program name.
RosArguments parse_ros_arguments(int argc, char const * const * argv)
{
  RosArguments arguments;
  std::vector<std::string> unknown;
  bool in_ros_args = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (arg == "--ros-args") {
      in_ros_args = true;
      continue;
    }
    if (!in_ros_args) {
      continue;
    }
    if (arg == "--") {
      in_ros_args = false;
      continue;
    }
    const bool takes_value = arg == "-p" || arg == "--param" || arg == "--params-file" ||
                             arg == "--log-level" || arg == "-r" || arg == "--remap";
    // Checked once here, so that the branches below can read argv[i + 1] and then step over it.
    if (takes_value && i + 1 >= argc) {
      refuse(
        (arg == "-p" || arg == "--param")
          ? "Couldn't parse trailing " + arg + " flag. No parameter override rule found."
          : "couldn't parse trailing " + arg + " flag: no value given");
    }
    if (arg == "-p" || arg == "--param") {
      parse_param_rule(arg, argv[i + 1], arguments.parameters);
      ++i;
    } else if (arg == "--params-file") {
      parse_params_file(argv[++i], arguments.parameters);
    } else if (arg == "--log-level") {
      apply_log_level(argv[++i]);
    } else if (arg == "-r" || arg == "--remap") {
      throw rclcpp::UnsupportedError("name remapping (" + arg + " " + argv[i + 1] + ")");
    } else {
      // Unknown arguments are gathered and reported together after the loop, whereas a malformed
      // or unsupported one throws on the spot.
      unknown.push_back(arg);
    }
  }
  if (!unknown.empty()) {
    throw rclcpp::exceptions::UnknownROSArgsError(std::move(unknown));
  }
  return arguments;
}

std::map<std::string, rclcpp::ParameterValue> parameter_overrides(
  const RosArguments & arguments, const std::string & node_fully_qualified_name)
{
  // rcl keeps one entry per node name, in the order the names first appear on the command
  // line; rclcpp applies the entries that match the node in that order, so the later entry
  // wins. Within an entry rcl keeps one value of each type for a name (a later rule of the
  // same type replaces it, one of another type sits beside it), and rclcpp reads them in
  // type order: bool, integer, double, string, then the arrays. ParameterType has that order.
  std::vector<std::string> entries;
  for (const auto & rule : arguments.parameters) {
    if (std::find(entries.begin(), entries.end(), rule.node) == entries.end()) {
      entries.push_back(rule.node);
    }
  }
  std::map<std::string, rclcpp::ParameterValue> result;
  const auto name = segments(node_fully_qualified_name);
  for (const auto & entry : entries) {
    if (!matches(segments(entry), 0, name, 0)) {
      continue;
    }
    std::map<std::string, std::map<rclcpp::ParameterType, rclcpp::ParameterValue>> kept;
    for (const auto & rule : arguments.parameters) {
      if (rule.node == entry) {
        // For a:=1, a:=2.5, a:=3 this keeps integer 3 and double 2.5; the map is sorted by type,
        // so its first element, integer 3, is the one taken below.
        kept[rule.name].insert_or_assign(rule.value.get_type(), rule.value);
      }
    }
    for (const auto & [parameter, by_type] : kept) {
      // Plain assignment lets a later matching entry replace the value of an earlier one, whatever
      // their types.
      result[parameter] = by_type.begin()->second;
    }
  }
  return result;
}

}  // namespace detail
}  // namespace rclcpp
