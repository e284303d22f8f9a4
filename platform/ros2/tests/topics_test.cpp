// Topics: every subscription gets its own copy, queues keep the last `depth` messages,
// callbacks may take the message in any form rclcpp accepts.
#include <std_msgs/msg/float64_multi_array.hpp>
#include <std_msgs/msg/string.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ros_test_support.hpp"

using ros_test::eventually;
using std_msgs::msg::Float64MultiArray;
using std_msgs::msg::String;

namespace
{
// Checks how messages, names, durability and log lines travel when publisher and subscription
// share one node. Publishing only queues a message for the subscriptions; callbacks run on the
// test thread inside spin_some, so the tests publish first, spin once and then compare what was
// recorded. The order in which publishers, subscriptions and messages come about decides what a
// late subscription sees. Two tests also shut the context down and start it again themselves,
// within the fixture's own init and shutdown.
class TopicsTest : public ros_test::RosTest
{
};

// A member callback bound with std::bind, as node code does.
struct Listener
{
  // Takes a pointer to a non-const message, which is what lets the callback write into what it was
  // given.
  void on_message(const Float64MultiArray::SharedPtr msg)
  {
    std::lock_guard<std::mutex> lock(mutex);
    msg->data.push_back(-1.0);  // mutating the delivered copy must not reach anyone else
    received.push_back(msg->data);
  }
  std::mutex mutex;
  // One entry per delivered message, in order of arrival. The test reads it without the lock
  // because spin_some has returned by then and no other thread calls on_message.
  std::vector<std::vector<double>> received;
};
}  // namespace

TEST_F(TopicsTest, EachSubscriptionGetsItsOwnCopyOfEveryMessage)
{
  auto node = std::make_shared<rclcpp::Node>("copies");
  auto pub = node->create_publisher<Float64MultiArray>("robot/values", rclcpp::ParametersQoS());
  Listener a, b;
  auto sub_a = node->create_subscription<Float64MultiArray>(
    "robot/values", rclcpp::ParametersQoS(),
    std::bind(&Listener::on_message, &a, std::placeholders::_1));
  // The absolute name meets the relative one used above: the node has no namespace, so both
  // resolve to /robot/values and the publisher counts two subscriptions.
  auto sub_b = node->create_subscription<Float64MultiArray>(
    "/robot/values", rclcpp::ParametersQoS(),
    std::bind(&Listener::on_message, &b, std::placeholders::_1));
  EXPECT_EQ(pub->get_subscription_count(), 2u);

  Float64MultiArray msg;
  msg.data = {1.0};
  pub->publish(msg);
  msg.data[0] = 2.0;  // the publisher reuses its message at once
  pub->publish(msg);

  rclcpp::executors::SingleThreadedExecutor executor;
  executor.add_node(node);
  executor.spin_some();
  // Each listener appends -1.0 to its own copy. A shared message would show a second -1.0 in one
  // of the lists, and a message read late would show 2.0 in place of the first 1.0.
  const std::vector<std::vector<double>> expected{{1.0, -1.0}, {2.0, -1.0}};
  EXPECT_EQ(a.received, expected);
  EXPECT_EQ(b.received, expected);
  EXPECT_EQ(msg.data, std::vector<double>{2.0});
}

TEST_F(TopicsTest, CallbackFormsReceiveTheMessage)
{
  auto node = std::make_shared<rclcpp::Node>("forms");
  std::vector<std::string> seen;
  // The returned handles are kept in variables because a subscription ends when its last owner
  // lets go of it.
  auto s1 = node->create_subscription<String>(
    "t", 10, [&](std::shared_ptr<const String> m) { seen.push_back("const_ptr:" + m->data); });
  auto s2 = node->create_subscription<String>(
    "t", 10, [&](const String & m) { seen.push_back("ref:" + m.data); });
  auto s3 = node->create_subscription<String>(
    "t", 10, [&](std::unique_ptr<String> m) { seen.push_back("unique:" + m->data); });
  auto pub = node->create_publisher<String>("t", 10);
  String msg;
  msg.data = "x";
  pub->publish(msg);
  rclcpp::executors::SingleThreadedExecutor executor;
  executor.add_node(node);
  executor.spin_some();
  // Sorted so that the check does not depend on the order in which the three subscriptions are
  // served.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"const_ptr:x", "ref:x", "unique:x"}));
}

TEST_F(TopicsTest, FullQueueDropsTheOldestAndLateJoinersGetNothing)
{
  auto node = std::make_shared<rclcpp::Node>("depth");
  auto pub = node->create_publisher<String>("q", rclcpp::QoS(1));
  String early;
  early.data = "before any subscription";
  pub->publish(early);  // volatile: nobody gets this
  std::vector<std::string> got;
  // With depth 2 and no spinning between publishes, the queue goes from a to a, b and then to b,
  // c. The publisher's depth of 1 does not limit what this queue holds.
  auto sub = node->create_subscription<String>(
    "q", rclcpp::QoS(2), [&](const String & m) { got.push_back(m.data); });
  for (const char * text : {"a", "b", "c"}) {
    String m;
    m.data = text;
    pub->publish(m);
  }
  rclcpp::executors::SingleThreadedExecutor executor;
  executor.add_node(node);
  executor.spin_some();
  EXPECT_EQ(got, (std::vector<std::string>{"b", "c"}));
}

TEST_F(TopicsTest, PublishAfterShutdownIsSilentlyDropped)
{
  auto node = std::make_shared<rclcpp::Node>("late");
  auto pub = node->create_publisher<String>("late_topic", 10);
  int count = 0;
  auto sub = node->create_subscription<String>("late_topic", 10, [&](const String &) { ++count; });
  rclcpp::shutdown();
  EXPECT_NO_THROW(pub->publish(String()));
  // Starts the context again so that the node can be spun and a message kept from before would
  // show up in count; the fixture's teardown then shuts this second start down.
  rclcpp::init(0, nullptr);
  rclcpp::executors::SingleThreadedExecutor executor;
  executor.add_node(node);
  executor.spin_some();
  EXPECT_EQ(count, 0);
}

TEST_F(TopicsTest, NamesResolveInTheNodeNamespace)
{
  struct Row
  {
    std::string ns, name, resolved;
  };
  // A relative name is put under the namespace, an absolute one stays as it is, and ~ becomes
  // namespace plus node name: ~/state of node names in /arm gives /arm/names/state. A namespace
  // without a leading slash gets one.
  const std::vector<Row> rows{
    {"", "nq_driver/movel_cmd", "/nq_driver/movel_cmd"},
    {"", "/robot/tool_posture", "/robot/tool_posture"},
    {"", "movj_CANFD_topic", "/movj_CANFD_topic"},
    {"arm", "joint_states", "/arm/joint_states"},
    {"/arm", "~/state", "/arm/names/state"},
  };
  for (const auto & row : rows) {
    auto node = std::make_shared<rclcpp::Node>("names", row.ns);
    auto pub = node->create_publisher<String>(row.name, 1);
    EXPECT_EQ(std::string(pub->get_topic_name()), row.resolved) << row.ns << " " << row.name;
  }
  auto node = std::make_shared<rclcpp::Node>("bad_names");
  // In turn: an empty name, a doubled slash, a leading digit, a space and a trailing slash.
  for (const char * bad : {"", "a//b", "1abc", "a b", "trailing/"}) {
    EXPECT_THROW(node->create_publisher<String>(bad, 1), rclcpp::exceptions::InvalidTopicNameError)
      << bad;
  }
  EXPECT_THROW(rclcpp::Node("bad name"), rclcpp::exceptions::InvalidNodeNameError);
}

TEST_F(TopicsTest, OneTopicNameCarriesOneType)
{
  auto node = std::make_shared<rclcpp::Node>("types");
  auto pub = node->create_publisher<String>("typed", 1);
  // The first publisher is still alive here, so the name is already tied to String.
  EXPECT_THROW(node->create_publisher<Float64MultiArray>("typed", 1), std::invalid_argument);
}

// Durability as DDS matches it: a transient-local publisher hands its last `depth` messages to
// a transient-local subscription that starts later; a volatile subscription gets only what
// comes after it started; a transient-local subscription takes nothing from a volatile
// publisher.
struct Durability
{
  // Serves as the test's name suffix and as its printed value, so it must be unique and made of
  // letters, digits or underscores.
  const char * name;
  bool publisher_keeps;
  bool subscription_keeps;
  std::vector<std::string> expected;  // of "a", "b", "c" before it started, "d" after
};

// Found by GoogleTest through the argument's namespace, so it has to stay beside Durability;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Durability & d, std::ostream * os) { *os << d.name; }

class LateSubscription : public TopicsTest, public testing::WithParamInterface<Durability>
{
};

TEST_P(LateSubscription, GetsWhatItsDurabilityMatches)
{
  auto node = std::make_shared<rclcpp::Node>("durability");
  const auto qos = [](size_t depth, bool keeps) {
    return keeps ? rclcpp::QoS(depth).transient_local() : rclcpp::QoS(depth);
  };
  // Depth 2 is what drops a: of a, b and c, a publisher that keeps messages still has b and c when
  // the subscription starts.
  auto pub = node->create_publisher<String>("described", qos(2, GetParam().publisher_keeps));
  String msg;
  for (const char * text : {"a", "b", "c"}) {
    msg.data = text;
    pub->publish(msg);
  }
  std::vector<std::string> received;
  // Depth 10 is more than the four messages sent, so this queue never drops any and the result
  // depends on durability alone.
  auto sub = node->create_subscription<String>(
    "described", qos(10, GetParam().subscription_keeps),
    [&](const String & m) { received.push_back(m.data); });
  msg.data = "d";
  pub->publish(msg);
  rclcpp::executors::SingleThreadedExecutor executor;
  executor.add_node(node);
  executor.spin_some();
  EXPECT_EQ(received, GetParam().expected);
}

// The third row misses even d, because a subscription asking for transient-local is not matched
// with a publisher offering only volatile. The reverse pairing does match, but brings no history.
INSTANTIATE_TEST_SUITE_P(
  Table, LateSubscription,
  testing::Values(
    Durability{"BothTransientLocal", true, true, {"b", "c", "d"}},
    Durability{"VolatileOnTransientLocal", true, false, {"d"}},
    Durability{"TransientLocalOnVolatile", false, true, {}},
    Durability{"BothVolatile", false, false, {"d"}}),
  [](const testing::TestParamInfo<Durability> & info) { return std::string(info.param.name); });

// rcl's logging set-up in init installs rclcpp's own output handler over whatever was there:
// a program captures log lines with a handler it installs after init.
TEST_F(TopicsTest, LoggingGoesThroughRcutilsWithTheLoggerName)
{
  // Static, so that the lambda can use them without capturing; only a captureless lambda converts
  // to the plain function pointer the handler setter takes.
  static std::string captured_name;
  static std::string captured_text;
  const auto capture = [](
                         const rcutils_log_location_t *, int, const char * name,
                         rcutils_time_point_value_t, const char * format, va_list * args) {
    // Longer lines are cut to 255 characters plus the terminator.
    char buffer[256];
    vsnprintf(buffer, sizeof(buffer), format, *args);
    captured_name = name;
    captured_text = buffer;
  };
  // The fixture has already called init, so the context is shut down first to let init run again
  // with capture in place.
  rclcpp::shutdown();
  rcutils_logging_set_output_handler(capture);
  init();
  EXPECT_NE(rcutils_logging_get_output_handler(), capture);  // replaced by init
  auto node = std::make_shared<rclcpp::Node>("nq_driver");
  RCLCPP_INFO(node->get_logger(), "before");
  EXPECT_EQ(captured_text, "");
  rcutils_logging_set_output_handler(capture);
  RCLCPP_INFO(node->get_logger(), "MoveL error code is %d\n", 7);
  EXPECT_EQ(captured_name, "nq_driver");
  EXPECT_EQ(captured_text, "MoveL error code is 7\n");
  RCLCPP_INFO_STREAM(node->get_logger(), "joints " << 6);
  EXPECT_EQ(captured_text, "joints 6");
  // The fixture's teardown calls shutdown once more, which then finds nothing left to shut down.
  rclcpp::shutdown();  // the last shutdown puts rcutils' console handler back
  EXPECT_EQ(rcutils_logging_get_output_handler(), rcutils_logging_console_output_handler);
}
