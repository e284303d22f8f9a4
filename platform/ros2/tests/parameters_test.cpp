// Parameters from --ros-args -p and --params-file, with rclcpp's static typing and errors.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <type_traits>

#include "ros_test_support.hpp"

namespace
{
// Checks how command line rules and YAML files become typed node parameters, and which exception
// or refusal answers a bad one. A typical test initialises rclcpp with chosen arguments, builds a
// node, declares parameters and compares the values, exception types or texts. Overrides are read
// at initialisation, so a new set of arguments needs a shutdown, a new init and a new node, which
// restart() and the table loops provide. Parameter files are written to temporary paths that the
// fixture remembers and deletes at the end. The rcl error test stands apart and needs neither a
// context nor a node.
class ParametersTest : public ros_test::RosTest
{
protected:
  // Does nothing, since the arguments differ from test to test and have to be known before init.
  void SetUp() override {}
  void restart(const std::vector<std::string> & args)
  {
    // An initialised context cannot be initialised again, so the old one is ended first. With
    // nothing running, as on a table's first row, the shutdown has no effect.
    rclcpp::shutdown();
    init(args);
  }
  // Starts again with these arguments after --ros-args; returns them as one line.
  std::string restart_with_ros_args(const std::vector<std::string> & ros_args)
  {
    std::vector<std::string> args{"--ros-args"};
    std::string line;
    for (const auto & a : ros_args) {
      args.push_back(a);
      // The joined text is printed with a failed expectation, so the failing row can be told from
      // the others.
      line += a + " ";
    }
    restart(args);
    return line;
  }
  std::string write_file(const std::string & text)
  {
    // mkstemp replaces the X characters in place and creates the file, so path must be a writable
    // array. The descriptor is closed because the text is written through a stream opened by name.
    // That stream is a temporary, so the text is on file before the path is returned.
    char path[] = "/tmp/ros2_params_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << text;
    files_.push_back(path);
    return path;
  }
  // Runs after a failed test too, so the temporary files do not pile up.
  void TearDown() override
  {
    rclcpp::shutdown();
    for (const auto & f : files_) {
      std::remove(f.c_str());
    }
  }
  std::vector<std::string> files_;
};
}  // namespace

TEST_F(ParametersTest, CommandLineValuesAreTypedAsYaml)
{
  struct Row
  {
    std::string arg;
    rclcpp::ParameterValue expected;
  };
  const std::vector<Row> rows{
    {"p:=8080", rclcpp::ParameterValue(int64_t{8080})},
    {"p:=-3", rclcpp::ParameterValue(int64_t{-3})},
    {"p:=true", rclcpp::ParameterValue(true)},
    {"p:=False", rclcpp::ParameterValue(false)},
    {"p:=2.5", rclcpp::ParameterValue(2.5)},
    {"p:=127.0.0.1", rclcpp::ParameterValue("127.0.0.1")},
    {"p:=NQ_zev28", rclcpp::ParameterValue("NQ_zev28")},
    {"p:='8080'", rclcpp::ParameterValue("8080")},
    {"p:=[1, 2, 3]", rclcpp::ParameterValue(std::vector<int64_t>{1, 2, 3})},
    {"p:=[a, b]", rclcpp::ParameterValue(std::vector<std::string>{"a", "b"})},
    {"p:=\"\"", rclcpp::ParameterValue("")},  // an empty text, quoted as rcl needs it
    {"p:=''", rclcpp::ParameterValue("")},
  };
  for (const auto & row : rows) {
    restart({"--ros-args", "-p", row.arg});
    auto node = std::make_shared<rclcpp::Node>("nq_driver");
    // The expected value is also the default, which fixes the static type. If '8080' were parsed
    // as an integer, this string declaration would throw instead of returning a value.
    const auto & value = node->declare_parameter("p", rclcpp::ParameterValue(row.expected));
    EXPECT_EQ(value, row.expected) << row.arg;
    EXPECT_EQ(node->get_parameter("p").get_parameter_value(), row.expected) << row.arg;
  }
}

// rcl refuses a rule with nothing after ":=" (its YAML value would be empty), and rclcpp::init
// throws that as RCLInvalidROSArgsError.
TEST_F(ParametersTest, RuleWithoutValueIsRefusedAsRclRefusesIt)
{
  // This test calls rclcpp::init itself to catch what it throws, so it first makes sure that no
  // context is up.
  rclcpp::shutdown();
  for (const char * flag : {"-p", "--param"}) {
    const std::vector<const char *> argv{"x", "--ros-args", flag, "tf_prefix:="};
    try {
      rclcpp::init(4, argv.data());
      ADD_FAILURE() << flag << " tf_prefix:= taken";
      // Ends a context that was started against expectation, so the next flag still begins without
      // one.
      rclcpp::shutdown();
    } catch (const rclcpp::exceptions::RCLInvalidROSArgsError & e) {
      const std::string text =
        "failed to initialize rcl: Couldn't parse parameter override rule: '" + std::string(flag) +
        " tf_prefix:='";
      // rfind with position 0 can match only at the start, so this is a prefix test. Whatever rcl
      // adds after the rule is left open.
      EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
      EXPECT_EQ(e.ret, RCL_RET_INVALID_ROS_ARGS);
    }
  }
}

// Only rclcpp's constructors: an rcl failure (code and error state), or another exception's
// base with a prefix. The text is rcl's error as it was set.
TEST(RclErrorTest, IsMadeFromRclsErrorStateAsRclcppMakesIt)
{
  using rclcpp::exceptions::RCLError;
  using rclcpp::exceptions::RCLErrorBase;
  // These are checked at compile time: an RCLError cannot be made from text alone, only from a
  // return code with rcl's error state or from another error's base plus a prefix.
  static_assert(!std::is_constructible_v<RCLError, std::string>);
  static_assert(!std::is_constructible_v<RCLError, const char *>);
  static_assert(
    std::is_constructible_v<RCLError, rcl_ret_t, const rcl_error_state_t *, std::string>);
  static_assert(std::is_constructible_v<RCLError, const RCLErrorBase &, std::string>);
  static_assert(!std::is_constructible_v<rclcpp::exceptions::RCLInvalidArgument, std::string>);
  static_assert(!std::is_constructible_v<rclcpp::exceptions::RCLInvalidROSArgsError, std::string>);
  // The file and line given here come back in the text: prefix, colon, message, then "at" with the
  // file and 42. The message field holds the bare text without them.
  rcl_set_error_state("publisher is invalid", "./src/rcl/publisher.c", 42);
  try {
    rclcpp::exceptions::throw_from_rcl_error(RCL_RET_ERROR, "failed to publish");
    ADD_FAILURE() << "nothing thrown";
  } catch (const RCLError & e) {
    EXPECT_STREQ(e.what(), "failed to publish: publisher is invalid, at ./src/rcl/publisher.c:42");
    EXPECT_EQ(e.message, "publisher is invalid");
    EXPECT_EQ(e.line, 42u);
  }
  EXPECT_FALSE(rcl_error_is_set());  // reset once thrown
  // RCL_RET_OK is no failure, so asking to throw for it is itself reported as a wrong argument.
  EXPECT_THROW(rclcpp::exceptions::throw_from_rcl_error(RCL_RET_OK), std::invalid_argument);
}

TEST_F(ParametersTest, DefaultsOverridesAndTypedReads)
{
  init({"--ros-args", "-p", "tcp_port:=9090", "-p", "arm_ip:=127.0.0.1", "-p", "udp_hand:=true"});
  auto node = std::make_shared<rclcpp::Node>("nq_driver");
  // The override beats the default given in code. udp_ip and udp_cycle have no override and keep
  // their defaults.
  EXPECT_EQ(node->declare_parameter<std::string>("arm_ip", "192.168.1.18"), "127.0.0.1");
  EXPECT_EQ(node->declare_parameter("udp_ip", "192.168.1.10"), "192.168.1.10");
  EXPECT_EQ(node->declare_parameter<int>("tcp_port", 8080), 9090);
  EXPECT_EQ(node->declare_parameter<int>("udp_cycle", 5), 5);
  EXPECT_TRUE(node->declare_parameter<bool>("udp_hand", false));
  int port = 0;
  EXPECT_TRUE(node->get_parameter("tcp_port", port));
  EXPECT_EQ(port, 9090);
  std::string missing;
  // The form with an output argument answers false for an undeclared name, while the form that
  // returns the parameter throws for it.
  EXPECT_FALSE(node->get_parameter("not_declared", missing));
  EXPECT_EQ(node->get_parameter("udp_hand").as_bool(), true);
  EXPECT_THROW(
    node->get_parameter("not_declared"), rclcpp::exceptions::ParameterNotDeclaredException);
  // Declaring a name twice is an error even with the same type; the second default is not looked
  // at.
  EXPECT_THROW(
    node->declare_parameter<int>("tcp_port", 1),
    rclcpp::exceptions::ParameterAlreadyDeclaredException);
  // Overrides apply to every node of the process.
  auto other = std::make_shared<rclcpp::Node>("udp_publish_node");
  EXPECT_EQ(other->declare_parameter<int>("tcp_port", 1), 9090);
}

TEST_F(ParametersTest, ErrorsCarryRclcppTypesAndTexts)
{
  struct Row
  {
    std::string args;
    std::function<void(rclcpp::Node &)> declare;
    std::string what;
  };
  // Compares the whole text rather than a part of it, and also fails if nothing is thrown.
  auto expect_what = [](const std::function<void()> & f, const std::string & what) {
    try {
      f();
      ADD_FAILURE() << "no exception, expected: " << what;
    } catch (const std::exception & e) {
      EXPECT_EQ(std::string(e.what()), what);
    }
  };
  init();
  auto node = std::make_shared<rclcpp::Node>("nq_driver");
  EXPECT_THROW(
    node->declare_parameter<std::string>("arm_configs"),
    rclcpp::exceptions::UninitializedStaticallyTypedParameterException);
  expect_what(
    [&]() { node->declare_parameter<std::string>("other_configs"); },
    "Statically typed parameter 'other_configs' must be initialized.");
  // Naming only a type declares the parameter without a value. The declaration passes, and the
  // error comes at the first read.
  node->declare_parameter("untyped", rclcpp::PARAMETER_STRING);
  EXPECT_THROW(node->get_parameter("untyped"), rclcpp::exceptions::ParameterUninitializedException);

  // abc is parsed as a string, which does not fit the integer declaration. A refused declaration
  // leaves the name undeclared, so the second attempt below meets the same type error and not one
  // about a repeated declaration.
  restart({"--ros-args", "-p", "tcp_port:=abc"});
  node = std::make_shared<rclcpp::Node>("nq_driver");
  EXPECT_THROW(
    node->declare_parameter<int>("tcp_port", 8080),
    rclcpp::exceptions::InvalidParameterTypeException);
  expect_what(
    [&]() { node->declare_parameter<int>("tcp_port", 8080); },
    "parameter 'tcp_port' has invalid type: Wrong parameter type, parameter {tcp_port} is of type "
    "{integer}, setting it to {string} is not allowed.");

  rclcpp::shutdown();
  // The valid rule a:=1 stands between two unknown flags, so the expected list shows that the
  // search goes on after the first one and leaves the known rule out.
  const std::vector<const char *> unknown{"x", "--ros-args", "--bogus", "-p", "a:=1", "-x"};
  try {
    rclcpp::init(6, unknown.data());
    ADD_FAILURE() << "unknown ROS arguments taken";
  } catch (const rclcpp::exceptions::UnknownROSArgsError & e) {
    EXPECT_EQ(e.unknown_ros_args, (std::vector<std::string>{"--bogus", "-x"}));
    EXPECT_STREQ(e.what(), "found unknown ROS arguments: '--bogus', '-x'");
  }
  // Outside --ros-args (before it, or after its closing --) the arguments are the program's.
  const std::vector<const char *> own{"x", "--bogus", "--ros-args", "-p", "a:=1", "--", "-v"};
  EXPECT_NO_THROW(rclcpp::init(7, own.data()));
  // Taking out --ros-args, its rule and the closing -- leaves the program name, --bogus and -v in
  // their old order.
  EXPECT_EQ(
    rclcpp::remove_ros_arguments(7, own.data()), (std::vector<std::string>{"x", "--bogus", "-v"}));
  rclcpp::shutdown();
  const std::vector<const char *> remap{"x", "--ros-args", "-r", "a:=b"};
  // A remapping rule is refused with its own exception type instead of being passed over. A failed
  // init leaves the context uninitialised, so the calls below need no shutdown in between.
  EXPECT_THROW(rclcpp::init(4, remap.data()), rclcpp::UnsupportedError);
  // As in rclcpp, these share only RCLErrorBase with RCLError: its handler does not take them.
  static_assert(
    !std::is_base_of_v<rclcpp::exceptions::RCLError, rclcpp::exceptions::RCLInvalidROSArgsError>);
  static_assert(
    !std::is_base_of_v<rclcpp::exceptions::RCLError, rclcpp::exceptions::RCLInvalidArgument>);
  // The flag is the last argument, so there is no rule for it to take.
  const std::vector<const char *> dangling{"x", "--ros-args", "-p"};
  EXPECT_THROW(rclcpp::init(3, dangling.data()), rclcpp::exceptions::RCLInvalidROSArgsError);
  const std::vector<const char *> missing_file{
    "x", "--ros-args", "--params-file", "/nonexistent.yaml"};
  EXPECT_THROW(rclcpp::init(4, missing_file.data()), rclcpp::exceptions::RCLInvalidROSArgsError);
}

TEST_F(ParametersTest, ParamsFileAppliesWildcardThenNodeSectionsAndCommandLineOrder)
{
  // The sections cover three cases: every node, the node nq_driver in the root namespace, and
  // other_node inside the namespace robot, written as nested keys.
  const std::string file = write_file(
    "/**:\n"
    "  ros__parameters:\n"
    "    udp_cycle: 20\n"
    "    arm_ip: \"10.0.0.1\"\n"
    "nq_driver:\n"
    "  ros__parameters:\n"
    "    arm_ip: 127.0.0.1\n"
    "    arm_type: NQ_zev28\n"
    "    gains: [1.5, 2.5]\n"
    "    nested:\n"
    "      depth: 3\n"
    "robot:\n"
    "  other_node:\n"
    "    ros__parameters:\n"
    "      arm_type: none\n");
  init({"--ros-args", "--params-file", file, "-p", "udp_cycle:=12"});
  auto node = std::make_shared<rclcpp::Node>("nq_driver");
  EXPECT_EQ(node->declare_parameter<int>("udp_cycle", 5), 12);  // later on the command line wins
  EXPECT_EQ(
    node->declare_parameter<std::string>("arm_ip", ""), "127.0.0.1");  // node section over /**
  EXPECT_EQ(node->declare_parameter<std::string>("arm_type", ""), "NQ_zev28");
  EXPECT_EQ(
    node->declare_parameter("gains", std::vector<double>{}), (std::vector<double>{1.5, 2.5}));
  // Nested maps are flattened, with the keys joined by a dot.
  EXPECT_EQ(node->declare_parameter<int>("nested.depth", 0), 3);
  // No section names this node, so it gets the wildcard's arm_ip but keeps its own default for
  // arm_type.
  auto other = std::make_shared<rclcpp::Node>("udp_publish_node");
  EXPECT_EQ(other->declare_parameter<std::string>("arm_ip", ""), "10.0.0.1");
  EXPECT_EQ(other->declare_parameter<std::string>("arm_type", "NQ_28"), "NQ_28");
  // The section applies because namespace and name together give /robot/other_node.
  auto namespaced = std::make_shared<rclcpp::Node>("other_node", "/robot");
  EXPECT_EQ(namespaced->declare_parameter<std::string>("arm_type", "NQ_28"), "none");

  rclcpp::shutdown();
  // Valid YAML, but ros__parameters holds a list where a map of names is needed, so init refuses
  // the file.
  const std::string broken = write_file("nq_driver:\n  ros__parameters: [1, 2]\n");
  const std::vector<const char *> argv{"x", "--ros-args", "--params-file", broken.c_str()};
  EXPECT_THROW(rclcpp::init(4, argv.data()), rclcpp::exceptions::RCLInvalidROSArgsError);
}

// rclcpp Humble: rcl keeps one entry per node name in the order the names first appear and
// applies matching entries in that order, so "-p name:=v" (a "/**" rule) after a file's
// node section wins, and before it loses.
TEST_F(ParametersTest, CommandLineOverridesResolveAsRclcppDoes)
{
  const std::string file = write_file(
    "nq_driver:\n"
    "  ros__parameters:\n"
    "    udp_cycle: 5\n"
    "    tcp_port: 8080\n");
  struct Row
  {
    std::vector<std::string> args;
    int udp_cycle;
    int tcp_port;
  };
  const std::vector<Row> rows{
    {{"--params-file", file, "-p", "udp_cycle:=20", "-p", "tcp_port:=9000"}, 20, 9000},
    {{"-p", "udp_cycle:=20", "--params-file", file}, 5, 8080},
    {{"-p", "udp_cycle:=20", "--params-file", file, "-p", "udp_cycle:=30"}, 5, 8080},
    {{"-p", "udp_cycle:=20", "--params-file", file, "-p", "nq_driver:udp_cycle:=30"}, 30, 8080},
    {{"--params-file", file, "-p", "nq_driver:tcp_port:=7000", "-p", "tcp_port:=6000"}, 5, 6000},
  };
  for (const auto & row : rows) {
    const std::string line = restart_with_ros_args(row.args);
    auto node = std::make_shared<rclcpp::Node>("nq_driver");
    // No row expects the default 0, so an override that was lost would show.
    EXPECT_EQ(node->declare_parameter<int>("udp_cycle", 0), row.udp_cycle) << line;
    EXPECT_EQ(node->declare_parameter<int>("tcp_port", 0), row.tcp_port) << line;
  }
}

// rcl keeps, within one node entry, one value of each type for a name: a repeated "-p" of
// another type sits beside the first, and rclcpp reads bool, integer, double, string, then
// the arrays. A file's node section is an entry of its own; its "/**" section is the "-p" one.
TEST_F(ParametersTest, RepeatedRulesOfOneNameResolveAsRclAndRclcppDo)
{
  const std::string node_file = write_file("nq_driver:\n  ros__parameters:\n    tcp_port: 8080\n");
  const std::string any_file = write_file("/**:\n  ros__parameters:\n    tcp_port: 8080\n");
  struct Row
  {
    std::vector<std::string> args;
    rclcpp::ParameterValue expected;
  };
  // In the first two rows 9000 wins in either order, because integers are read before strings. Two
  // integers share one place, so the later 9001 stays. With node_file the rule forms a later
  // entry, and "eighty" replaces 8080; with any_file both sit in one entry, and the integer 8080
  // is read first.
  const std::vector<Row> rows{
    {{"-p", "tcp_port:=9000", "-p", "tcp_port:=eighty"}, rclcpp::ParameterValue(int64_t{9000})},
    {{"-p", "tcp_port:=eighty", "-p", "tcp_port:=9000"}, rclcpp::ParameterValue(int64_t{9000})},
    {{"-p", "tcp_port:=9000", "-p", "tcp_port:=9001"}, rclcpp::ParameterValue(int64_t{9001})},
    {{"-p", "tcp_port:=3", "-p", "tcp_port:=true"}, rclcpp::ParameterValue(true)},
    {{"-p", "tcp_port:=text", "-p", "tcp_port:=2.5"}, rclcpp::ParameterValue(2.5)},
    {{"-p", "tcp_port:=[1, 2]", "-p", "tcp_port:=x"}, rclcpp::ParameterValue("x")},
    {{"--params-file", node_file, "-p", "tcp_port:=eighty"}, rclcpp::ParameterValue("eighty")},
    {{"--params-file", any_file, "-p", "tcp_port:=eighty"}, rclcpp::ParameterValue(int64_t{8080})},
  };
  rcl_interfaces::msg::ParameterDescriptor any_type;
  // Dynamic typing together with an unset default lets the declaration take an override of
  // whatever type won. A static type would turn some rows into exceptions.
  any_type.dynamic_typing = true;
  for (const auto & row : rows) {
    const std::string line = restart_with_ros_args(row.args);
    auto node = std::make_shared<rclcpp::Node>("nq_driver");
    EXPECT_EQ(node->declare_parameter("tcp_port", rclcpp::ParameterValue{}, any_type), row.expected)
      << line;
  }
  // A driver reading tcp_port as an integer starts with the first rows and is refused here.
  restart_with_ros_args({"--params-file", node_file, "-p", "tcp_port:=eighty"});
  auto node = std::make_shared<rclcpp::Node>("nq_driver");
  // The winning value is the text "eighty", not the file's 8080, so an integer declaration fails.
  EXPECT_THROW(
    node->declare_parameter<int64_t>("tcp_port", 1),
    rclcpp::exceptions::InvalidParameterTypeException);
}

namespace
{
// Builds a descriptor with a single integer range, since the message's sequence holds at most one.
rcl_interfaces::msg::ParameterDescriptor ranged(int64_t from, int64_t to, uint64_t step)
{
  rcl_interfaces::msg::ParameterDescriptor descriptor;
  rcl_interfaces::msg::IntegerRange range;
  range.from_value = from;
  range.to_value = to;
  range.step = step;
  descriptor.integer_range.push_back(range);
  return descriptor;
}
}  // namespace

// rclcpp checks a descriptor's integer range on the first value (default or override) and on
// every set: both ends pass whatever the step, values between must lie on a step from the
// start, step 0 lets every value between pass.
TEST_F(ParametersTest, IntegerRangesHoldAtDeclarationAndOnSet)
{
  struct Row
  {
    int64_t from, to;
    uint64_t step;
    int64_t value;
    bool fits;
  };
  // With start 5 and step 5, 20 fits because 15 is a multiple of 5, while 7 is 2 past a step. In
  // 0..7 with step 5, 7 passes as the end of the range though it lies on no step, and 6 fails.
  const std::vector<Row> rows{
    {5, 1000, 5, 5, true},     {5, 1000, 5, 1000, true},    {5, 1000, 5, 20, true},
    {5, 1000, 5, 7, false},    {5, 1000, 5, 0, false},      {5, 1000, 5, 1005, false},
    {5, 1000, 5, -5, false},   {0, 7, 5, 7, true},          {0, 7, 5, 6, false},
    {1, 65535, 0, 8080, true}, {1, 65535, 0, 65536, false}, {6, 7, 1, 8, false},
  };
  const std::string refusal = "Parameter {p} doesn't comply with integer range.";
  for (const auto & row : rows) {
    const std::string line = std::to_string(row.value) + " in " + std::to_string(row.from) + ".." +
                             std::to_string(row.to) + " step " + std::to_string(row.step);
    restart({"--ros-args", "-p", "p:=" + std::to_string(row.value)});
    auto node = std::make_shared<rclcpp::Node>("nq_driver");
    const auto descriptor = ranged(row.from, row.to, row.step);
    try {
      // The default is the start of the range and fits in every row, so a refusal can come only
      // from the override.
      EXPECT_EQ(node->declare_parameter<int64_t>("p", row.from, descriptor), row.value) << line;
      // Reached only when the declaration did not throw, so the two branches together check fits
      // in both directions.
      EXPECT_TRUE(row.fits) << line;
    } catch (const rclcpp::exceptions::InvalidParameterValueException & e) {
      EXPECT_FALSE(row.fits) << line;
      EXPECT_EQ(std::string(e.what()), "parameter 'p' could not be set: " + refusal) << line;
      // A refused declaration must not leave a half-declared parameter behind.
      EXPECT_FALSE(node->has_parameter("p")) << line;
    }

    // The same value set on a parameter declared at the start of the range.
    node->declare_parameter<int64_t>("q", row.from, descriptor, true);
    // A value outside the range is reported in the result rather than thrown, and the old value
    // stays. Setting 7 in 5..1000 with step 5 leaves q at 5.
    const auto result = node->set_parameter(rclcpp::Parameter("q", row.value));
    EXPECT_EQ(result.successful, row.fits) << line;
    EXPECT_EQ(node->get_parameter("q").as_int(), row.fits ? row.value : row.from) << line;
    if (!row.fits) {
      EXPECT_EQ(result.reason, "Parameter {q} doesn't comply with integer range.") << line;
    }
  }
}

TEST_F(ParametersTest, ReadOnlyParametersRefuseEverySetAndDescribeThemselves)
{
  init({"--ros-args", "-p", "udp_cycle:=20"});
  auto node = std::make_shared<rclcpp::Node>("nq_driver");
  // The value 25 tried below lies on a step of this range, so its refusal comes from read_only and
  // not from the range.
  auto descriptor = ranged(5, 1000, 5);
  descriptor.description = "period";
  descriptor.read_only = true;
  // Read-only blocks later sets, not the first value, so the command line's 20 still replaces the
  // default 5.
  EXPECT_EQ(node->declare_parameter<int64_t>("udp_cycle", 5, descriptor), 20);
  node->declare_parameter<int64_t>("writable", 1);

  const auto refused = node->set_parameter(rclcpp::Parameter("udp_cycle", 25));
  EXPECT_FALSE(refused.successful);
  EXPECT_EQ(refused.reason, "parameter 'udp_cycle' cannot be set because it is read-only");
  // One at a time: the writable one is set; all or none: neither is.
  const auto results =
    node->set_parameters({rclcpp::Parameter("writable", 2), rclcpp::Parameter("udp_cycle", 25)});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].successful);
  EXPECT_FALSE(results[1].successful);
  EXPECT_FALSE(node
                 ->set_parameters_atomically(
                   {rclcpp::Parameter("writable", 3), rclcpp::Parameter("udp_cycle", 25)})
                 .successful);
  // Still 2 and not 3: the refused read-only parameter also held back the writable one in the
  // atomic call.
  EXPECT_EQ(node->get_parameter("writable").as_int(), 2);
  EXPECT_EQ(node->get_parameter("udp_cycle").as_int(), 20);

  // A wrong type is answered with a failed result and a reason, while setting an undeclared name,
  // just below, throws.
  const auto wrong_type = node->set_parameter(rclcpp::Parameter("writable", "two"));
  EXPECT_FALSE(wrong_type.successful);
  EXPECT_EQ(
    wrong_type.reason,
    "Wrong parameter type, parameter {writable} is of type {integer}, setting it to {string} is "
    "not allowed.");
  EXPECT_THROW(
    node->set_parameter(rclcpp::Parameter("undeclared", 1)),
    rclcpp::exceptions::ParameterNotDeclaredException);

  // The descriptor passed in had neither name nor type; the node fills in both from the
  // declaration.
  const auto described = node->describe_parameter("udp_cycle");
  EXPECT_EQ(described.name, "udp_cycle");
  EXPECT_EQ(described.type, rclcpp::PARAMETER_INTEGER);
  EXPECT_EQ(described.description, "period");
  EXPECT_TRUE(described.read_only);
  ASSERT_EQ(described.integer_range.size(), 1u);
  EXPECT_EQ(described.integer_range[0].to_value, 1000);
  EXPECT_EQ(node->describe_parameters({"writable"}).at(0).read_only, false);
  EXPECT_THROW(
    node->describe_parameter("undeclared"), rclcpp::exceptions::ParameterNotDeclaredException);
  // What the command line gave, whatever was declared.
  const auto & overrides = node->get_node_parameters_interface()->get_parameter_overrides();
  EXPECT_EQ(overrides.at("udp_cycle"), rclcpp::ParameterValue(int64_t{20}));

  rcl_interfaces::msg::ParameterDescriptor floating;
  // One floating point range, even with its fields left at their defaults, is enough for the
  // declaration to be refused as unsupported.
  floating.floating_point_range.resize(1);
  EXPECT_THROW(node->declare_parameter("gain", 1.0, floating), rclcpp::UnsupportedError);
}
