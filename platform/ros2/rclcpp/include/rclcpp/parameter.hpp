/*
 * Holds a parameter as a name plus one value from a fixed set of types, and gives it back only as
 * the type it was stored with. Constructing a ParameterValue widens int to int64_t and float to
 * double. Typed reads, through get_value() or the as_ methods too, end in the enum-based get(),
 * which compares the stored type with the requested one and throws ParameterTypeException if they
 * differ.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_PARAMETER_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_PARAMETER_HPP
// Parameter values and parameters with rclcpp's typing rules.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace rclcpp
{

// The order matches the alternatives of ParameterValue's variant.
enum ParameterType : uint8_t {
  PARAMETER_NOT_SET = 0,
  PARAMETER_BOOL,
  PARAMETER_INTEGER,
  PARAMETER_DOUBLE,
  PARAMETER_STRING,
  PARAMETER_BYTE_ARRAY,
  PARAMETER_BOOL_ARRAY,
  PARAMETER_INTEGER_ARRAY,
  PARAMETER_DOUBLE_ARRAY,
  PARAMETER_STRING_ARRAY,
};

std::string to_string(ParameterType type);

class ParameterTypeException : public std::runtime_error
{
public:
  ParameterTypeException(ParameterType expected, ParameterType actual)
  : std::runtime_error("expected [" + to_string(expected) + "] got [" + to_string(actual) + "]")
  {
  }
};

class ParameterValue
{
public:
  ParameterValue() = default;
  explicit ParameterValue(bool v) : value_(v) {}
  explicit ParameterValue(int v) : value_(int64_t{v}) {}
  explicit ParameterValue(int64_t v) : value_(v) {}
  explicit ParameterValue(float v) : value_(double{v}) {}
  explicit ParameterValue(double v) : value_(v) {}
  explicit ParameterValue(const std::string & v) : value_(v) {}
  // Without this overload a string literal would become a bool, since the built-in pointer-to-bool
  // conversion is preferred over constructing a std::string.
  explicit ParameterValue(const char * v) : value_(std::string(v)) {}
  explicit ParameterValue(const std::vector<uint8_t> & v) : value_(v) {}
  explicit ParameterValue(const std::vector<bool> & v) : value_(v) {}
  explicit ParameterValue(const std::vector<int> & v)
  : value_(std::vector<int64_t>(v.begin(), v.end()))
  {
  }
  explicit ParameterValue(const std::vector<int64_t> & v) : value_(v) {}
  explicit ParameterValue(const std::vector<float> & v)
  : value_(std::vector<double>(v.begin(), v.end()))
  {
  }
  explicit ParameterValue(const std::vector<double> & v) : value_(v) {}
  explicit ParameterValue(const std::vector<std::string> & v) : value_(v) {}

  // The variant's index is the type: an empty value has index 0, PARAMETER_NOT_SET, and an int64_t
  // has index 2, PARAMETER_INTEGER.
  ParameterType get_type() const { return static_cast<ParameterType>(value_.index()); }

  // Returns a reference into this value, valid only while the value lives and isn't reassigned.
  // Nothing is converted: asking a stored integer 3 for PARAMETER_DOUBLE throws.
  template<ParameterType type>
  const auto & get() const
  {
    static_assert(type != PARAMETER_NOT_SET, "no value to get for PARAMETER_NOT_SET");
    if (get_type() != type) {
      throw ParameterTypeException(type, get_type());
    }
    return std::get<static_cast<std::size_t>(type)>(value_);
  }

  // Maps a C++ type to its ParameterType. The result has the stored type, not T: get<int>() yields
  // a const int64_t & and get<const char *>() a const std::string &.
  template<typename T>
  decltype(auto) get() const
  {
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<U, ParameterValue>) {
      return (*this);
    } else if constexpr (std::is_same_v<U, bool>) {
      // Tested before the integral case, because bool is an integral type too.
      return get<PARAMETER_BOOL>();
    } else if constexpr (std::is_integral_v<U>) {
      return get<PARAMETER_INTEGER>();
    } else if constexpr (std::is_floating_point_v<U>) {
      return get<PARAMETER_DOUBLE>();
    } else if constexpr (std::is_convertible_v<T, std::string>) {
      return get<PARAMETER_STRING>();
    } else if constexpr (std::is_same_v<U, std::vector<uint8_t>>) {
      return get<PARAMETER_BYTE_ARRAY>();
    } else if constexpr (std::is_same_v<U, std::vector<bool>>) {
      return get<PARAMETER_BOOL_ARRAY>();
    } else if constexpr (
      std::is_same_v<U, std::vector<int>> || std::is_same_v<U, std::vector<int64_t>>) {
      return get<PARAMETER_INTEGER_ARRAY>();
    } else if constexpr (
      std::is_same_v<U, std::vector<float>> || std::is_same_v<U, std::vector<double>>) {
      return get<PARAMETER_DOUBLE_ARRAY>();
    } else if constexpr (std::is_same_v<U, std::vector<std::string>>) {
      return get<PARAMETER_STRING_ARRAY>();
    } else {
      // The condition depends on U, so the build fails only when this branch is instantiated for
      // an unsupported type.
      static_assert(sizeof(U) == 0, "type not supported as a parameter value");
    }
  }

  // Type and content both count: integer 1 differs from double 1.0, while two empty values are
  // equal.
  bool operator==(const ParameterValue & other) const { return value_ == other.value_; }
  bool operator!=(const ParameterValue & other) const { return !(*this == other); }

private:
  // get_type() casts the index of this list to ParameterType, so a new type has to take the same
  // position in both.
  std::variant<
    std::monostate, bool, int64_t, double, std::string, std::vector<uint8_t>, std::vector<bool>,
    std::vector<int64_t>, std::vector<double>, std::vector<std::string>>
    value_;
};

std::string to_string(const ParameterValue & value);

class Parameter
{
public:
  Parameter() = default;
  explicit Parameter(const std::string & name) : name_(name) {}
  Parameter(const std::string & name, const ParameterValue & value) : name_(name), value_(value) {}
  // A ParameterValue argument selects the non-template constructor above, so the delegation ends
  // there.
  template<typename ValueTypeT>
  Parameter(const std::string & name, ValueTypeT value) : Parameter(name, ParameterValue(value))
  {
  }

  const std::string & get_name() const { return name_; }
  ParameterType get_type() const { return value_.get_type(); }
  std::string get_type_name() const { return to_string(get_type()); }
  const ParameterValue & get_parameter_value() const { return value_; }

  template<ParameterType type>
  decltype(auto) get_value() const
  {
    return value_.get<type>();
  }
  template<typename T>
  decltype(auto) get_value() const
  {
    return value_.get<T>();
  }

  // Scalars are returned by value, strings and arrays as references into this Parameter. Copy
  // those when the Parameter is a temporary, such as the one Node::get_parameter(name) returns.
  bool as_bool() const { return get_value<PARAMETER_BOOL>(); }
  int64_t as_int() const { return get_value<PARAMETER_INTEGER>(); }
  double as_double() const { return get_value<PARAMETER_DOUBLE>(); }
  const std::string & as_string() const { return get_value<PARAMETER_STRING>(); }
  const std::vector<uint8_t> & as_byte_array() const { return get_value<PARAMETER_BYTE_ARRAY>(); }
  const std::vector<bool> & as_bool_array() const { return get_value<PARAMETER_BOOL_ARRAY>(); }
  const std::vector<int64_t> & as_integer_array() const
  {
    return get_value<PARAMETER_INTEGER_ARRAY>();
  }
  const std::vector<double> & as_double_array() const
  {
    return get_value<PARAMETER_DOUBLE_ARRAY>();
  }
  const std::vector<std::string> & as_string_array() const
  {
    return get_value<PARAMETER_STRING_ARRAY>();
  }

  std::string value_to_string() const { return to_string(value_); }

private:
  std::string name_;
  ParameterValue value_;
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_PARAMETER_HPP
