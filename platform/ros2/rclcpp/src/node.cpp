/*
 * Builds a node from its checked name, namespace and context, and is the point through which its
 * entities, callback groups and parameters are created. Names are made absolute and validated
 * before use. Entities go into a callback group of the node, which is where an executor finds
 * them; groups_ is shared with executors and guarded by the graph lock. Parameter calls pass
 * straight on to NodeParameters, which has its own lock.
 */
#include "rclcpp/node.hpp"

#include <algorithm>
#include <cctype>

#include "node_parameters.hpp"
#include "rclcpp/detail/rcl_failure.hpp"
#include "ros_arguments.hpp"

namespace rclcpp
{
namespace
{
// The cast matters: std::isalnum is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Returns the name so that the constructor can check it while initialising name_.
std::string check_node_name(const std::string & name)
{
  if (name.empty()) {
    throw exceptions::InvalidNodeNameError(name, "node name must not be empty");
  }
  if (!std::all_of(name.begin(), name.end(), is_name_char)) {
    throw exceptions::InvalidNodeNameError(
      name, "node name must not contain characters other than alphanumerics or '_'");
  }
  if (std::isdigit(static_cast<unsigned char>(name.front()))) {
    throw exceptions::InvalidNodeNameError(name, "node name must not start with a number");
  }
  return name;
}

// Why a fully qualified name is invalid, or "" when it is valid.
std::string name_problem(const std::string & name)
{
  if (name.empty() || name.front() != '/') {
    return "name must be absolute";
  }
  // The size test lets the root "/" through, though it ends with a slash.
  if (name.size() > 1 && name.back() == '/') {
    return "name must not end with a forward slash";
  }
  if (name.find("//") != std::string::npos) {
    return "name must not contain repeated forward slashes";
  }
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c != '/' && !is_name_char(c)) {
      return "name must not contain characters other than alphanumerics, '_', '~', '{', or '}'";
    }
    // Index i - 1 is in range: the first character is known to be '/', so a digit is found at 1 or
    // later. "/a/1b" is refused, "/a1" is accepted.
    if (std::isdigit(static_cast<unsigned char>(c)) && name[i - 1] == '/') {
      return "name must not have a token that starts with a number";
    }
  }
  return "";
}

std::string normalize_namespace(const std::string & ns)
{
  // Makes the namespace absolute: "" gives "/", "robot" gives "/robot". The exception still
  // reports the text as the caller wrote it.
  std::string out = ns.empty() ? "/" : (ns.front() == '/' ? ns : "/" + ns);
  if (auto problem = name_problem(out); !problem.empty()) {
    throw exceptions::InvalidNamespaceError(ns, problem);
  }
  return out;
}

std::string logger_name(const std::string & ns, const std::string & name)
{
  // Expects a normalised namespace, whose leading slash is skipped. "/a/b" with node "cam" gives
  // "a.b.cam"; the root namespace gives just "cam".
  std::string out;
  for (char c : ns.substr(1)) {
    out += c == '/' ? '.' : c;
  }
  return out.empty() ? name : out + "." + name;
}
}  // namespace

rclcpp::Context::SharedPtr NodeOptions::context() const
{
  return context_ ? context_ : rclcpp::contexts::get_global_default_context();
}

Node::Node(const std::string & node_name, const NodeOptions & options)
: Node(node_name, "", options)
{
}

// The full name and the logger are built from name_ and namespace_. Members are initialised in the
// order the class declares them, so those two must be declared earlier. The root namespace is
// replaced by "" to get "/cam" and not "//cam".
Node::Node(
  const std::string & node_name, const std::string & namespace_arg, const NodeOptions & options)
: name_(check_node_name(node_name)),
  namespace_(normalize_namespace(namespace_arg)),
  fully_qualified_name_((namespace_ == "/" ? "" : namespace_) + "/" + name_),
  context_(options.context()),
  logger_(rclcpp::get_logger(logger_name(namespace_, name_))),
  clock_(std::make_shared<rclcpp::Clock>(RCL_ROS_TIME)),
  default_group_(std::make_shared<CallbackGroup>(CallbackGroupType::MutuallyExclusive))
{
  if (!context_->is_valid()) {
    NQ_RCL_FAIL(
      RCL_RET_NOT_INIT, "failed to initialize rcl node",
      "the given context is not valid, either rcl_init() was not called or rcl_shutdown() was "
      "called.");
  }
  // groups_ does not own its groups; default_group_ keeps this one alive for as long as the node.
  groups_.push_back(default_group_);
  std::map<std::string, rclcpp::ParameterValue> overrides;
  if (options.use_global_arguments()) {
    overrides = detail::parameter_overrides(*context_->ros_arguments(), fully_qualified_name_);
  }
  for (const auto & parameter : options.parameter_overrides()) {
    // Applied after the global arguments, so for the same parameter the value from the options
    // wins.
    overrides[parameter.get_name()] = parameter.get_parameter_value();
  }
  node_parameters_ = std::make_shared<node_interfaces::NodeParameters>(std::move(overrides));
}

Node::~Node() = default;

rclcpp::CallbackGroup::SharedPtr Node::create_callback_group(
  rclcpp::CallbackGroupType group_type, bool automatically_add_to_executor_with_node)
{
  if (!automatically_add_to_executor_with_node) {
    throw UnsupportedError("callback groups that are not added to the executor with their node");
  }
  auto group = std::make_shared<CallbackGroup>(group_type, true);
  detail::GraphLock lock(detail::graph_mutex());
  // Stored as a weak pointer: the caller must keep the returned group, or it disappears along with
  // its place in the executor's search.
  groups_.push_back(group);
  return group;
}

std::string Node::resolve_name(const std::string & name, bool is_service) const
{
  // For node "cam" in "/robot": "/scan" stays as it is, "~/info" becomes "/robot/cam/info" and
  // "scan" becomes "/robot/scan".
  std::string full;
  if (!name.empty() && name.front() == '/') {
    full = name;
  } else if (!name.empty() && name.front() == '~') {
    full = fully_qualified_name_ + name.substr(1);
  } else {
    full = (namespace_ == "/" ? "" : namespace_) + "/" + name;
  }
  // An empty name is tested by itself, because in the root namespace it would expand to "/", which
  // name_problem() accepts.
  std::string problem = name.empty() ? "name must not be empty" : name_problem(full);
  if (!problem.empty()) {
    if (is_service) {
      throw exceptions::InvalidServiceNameError(name, problem);
    }
    throw exceptions::InvalidTopicNameError(name, problem);
  }
  return full;
}

void Node::check_qos(const rmw_qos_profile_t & qos, const std::string & name)
{
  // Transient-local promises earlier messages to late subscribers. Refusing it here makes that
  // plain at creation instead of leaving a subscriber waiting for them.
  if (qos.durability == RMW_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL) {
    throw UnsupportedError("transient-local durability ('" + name + "')");
  }
}

size_t Node::queue_depth(const rmw_qos_profile_t & qos)
{
  if (qos.history == RMW_QOS_POLICY_HISTORY_KEEP_ALL) {
    // Entity::enqueue() reads depth 0 as no limit. That is why a keep-last depth of 0 is raised to
    // 1 below: it would otherwise keep everything.
    return 0;
  }
  return std::max<size_t>(qos.depth, 1);
}

void Node::check_context(const char * what) const
{
  // The constructor made the same test, but the context may have been shut down since.
  if (!context_->is_valid()) {
    NQ_RCL_FAIL(
      RCL_RET_NODE_INVALID, std::string("could not create ") + what,
      "rcl node's context is invalid");
  }
}

void Node::add_entity(
  rclcpp::CallbackGroup::SharedPtr group, const std::shared_ptr<detail::Entity> & entity,
  const char * what)
{
  check_context(what);
  if (!group) {
    group = default_group_;
  }
  {
    detail::GraphLock lock(detail::graph_mutex());
    // Executors reach a group through its node, so a group from elsewhere would not be served with
    // this node.
    const bool in_node = std::any_of(
      groups_.begin(), groups_.end(),
      [&](const CallbackGroup::WeakPtr & g) { return g.lock() == group; });
    if (!in_node) {
      throw std::runtime_error(std::string("Cannot create ") + what + ", group not in node.");
    }
  }
  // Called after the block has released the lock, as add_entity() locks for itself and then
  // notifies waiting threads.
  group->add_entity(entity);
}

const rclcpp::ParameterValue & Node::declare_parameter(
  const std::string & name, const rclcpp::ParameterValue & default_value,
  const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor, bool ignore_override)
{
  return node_parameters_->declare_parameter(
    name, default_value, parameter_descriptor, ignore_override);
}

const rclcpp::ParameterValue & Node::declare_parameter(
  const std::string & name, rclcpp::ParameterType type,
  const rcl_interfaces::msg::ParameterDescriptor & parameter_descriptor, bool ignore_override)
{
  return node_parameters_->declare_parameter(name, type, parameter_descriptor, ignore_override);
}

bool Node::has_parameter(const std::string & name) const
{
  return node_parameters_->has_parameter(name);
}

rclcpp::Parameter Node::get_parameter(const std::string & name) const
{
  return node_parameters_->get_parameter(name);
}

bool Node::get_parameter(const std::string & name, rclcpp::Parameter & parameter) const
{
  return node_parameters_->get_parameter(name, parameter);
}

rcl_interfaces::msg::SetParametersResult Node::set_parameter(const rclcpp::Parameter & parameter)
{
  return set_parameters_atomically({parameter});
}

std::vector<rcl_interfaces::msg::SetParametersResult> Node::set_parameters(
  const std::vector<rclcpp::Parameter> & parameters)
{
  return node_parameters_->set_parameters(parameters);
}

rcl_interfaces::msg::SetParametersResult Node::set_parameters_atomically(
  const std::vector<rclcpp::Parameter> & parameters)
{
  return node_parameters_->set_parameters_atomically(parameters);
}

rcl_interfaces::msg::ParameterDescriptor Node::describe_parameter(const std::string & name) const
{
  // front() has an element to return: the call gives one descriptor per name or throws.
  return node_parameters_->describe_parameters({name}).front();
}

std::vector<rcl_interfaces::msg::ParameterDescriptor> Node::describe_parameters(
  const std::vector<std::string> & names) const
{
  return node_parameters_->describe_parameters(names);
}

}  // namespace rclcpp
