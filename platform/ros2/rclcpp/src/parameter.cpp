/*
 * Turns parameter types and parameter values into readable text. For a value, the switch on its
 * run-time type picks a print_as instance, which fetches the typed content and passes it to the
 * print overload for that type; arrays go element by element through the same overloads.
 */
#include "rclcpp/parameter.hpp"

#include <sstream>

namespace rclcpp
{

std::string to_string(ParameterType type)
{
  switch (type) {
    case PARAMETER_NOT_SET:
      return "not set";
    case PARAMETER_BOOL:
      return "bool";
    case PARAMETER_INTEGER:
      return "integer";
    case PARAMETER_DOUBLE:
      return "double";
    case PARAMETER_STRING:
      return "string";
    case PARAMETER_BYTE_ARRAY:
      return "byte_array";
    case PARAMETER_BOOL_ARRAY:
      return "bool_array";
    case PARAMETER_INTEGER_ARRAY:
      return "integer_array";
    case PARAMETER_DOUBLE_ARRAY:
      return "double_array";
    case PARAMETER_STRING_ARRAY:
      return "string_array";
  }
  // Reached only by a number that is no enumerator. With no default label above, compilers can
  // warn when a new enumerator lacks a case.
  return "unknown type";
}

namespace
{
template<typename T>
void print(std::ostringstream & out, const T & v)
{
  out << v;
}
void print(std::ostringstream & out, bool v) { out << (v ? "true" : "false"); }
// Without this overload a byte would print as a character: 65 would come out as A.
void print(std::ostringstream & out, uint8_t v) { out << static_cast<int>(v); }

// Elements are separated by a comma and a space, so 1, 2, 3 gives [1, 2, 3]; an empty vector gives
// [].
template<typename T>
void print(std::ostringstream & out, const std::vector<T> & values)
{
  out << "[";
  for (size_t i = 0; i < values.size(); ++i) {
    out << (i ? ", " : "");
    // The elements of std::vector<bool> are proxy objects; the cast makes them real bools, so that
    // the true/false overload is chosen.
    print(out, static_cast<T>(values[i]));
  }
  out << "]";
}

template<ParameterType type>
void print_as(std::ostringstream & out, const ParameterValue & value)
{
  print(out, value.get<type>());
}
}  // namespace

std::string to_string(const ParameterValue & value)
{
  std::ostringstream out;
  switch (value.get_type()) {
    case PARAMETER_NOT_SET:
      return "not set";
    case PARAMETER_BOOL:
      print_as<PARAMETER_BOOL>(out, value);
      break;
    case PARAMETER_INTEGER:
      print_as<PARAMETER_INTEGER>(out, value);
      break;
    case PARAMETER_DOUBLE:
      print_as<PARAMETER_DOUBLE>(out, value);
      break;
    case PARAMETER_STRING:
      print_as<PARAMETER_STRING>(out, value);
      break;
    case PARAMETER_BYTE_ARRAY:
      print_as<PARAMETER_BYTE_ARRAY>(out, value);
      break;
    case PARAMETER_BOOL_ARRAY:
      print_as<PARAMETER_BOOL_ARRAY>(out, value);
      break;
    case PARAMETER_INTEGER_ARRAY:
      print_as<PARAMETER_INTEGER_ARRAY>(out, value);
      break;
    case PARAMETER_DOUBLE_ARRAY:
      print_as<PARAMETER_DOUBLE_ARRAY>(out, value);
      break;
    case PARAMETER_STRING_ARRAY:
      print_as<PARAMETER_STRING_ARRAY>(out, value);
      break;
  }
  return out.str();
}

}  // namespace rclcpp
