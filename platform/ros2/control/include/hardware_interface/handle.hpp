#ifndef NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_HANDLE_HPP
#define NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_HANDLE_HPP
#include <stdexcept>
#include <string>

namespace hardware_interface
{

// A named view of a double the hardware component owns: the component keeps it at a fixed
// address for its whole life. As in hardware_interface, a handle without a value throws.
class ReadOnlyHandle
{
public:
  ReadOnlyHandle(
    const std::string & prefix_name, const std::string & interface_name,
    double * value_ptr = nullptr)
  : prefix_name_(prefix_name), interface_name_(interface_name), value_ptr_(value_ptr)
  {
  }
  explicit ReadOnlyHandle(const std::string & interface_name)
  : interface_name_(interface_name), value_ptr_(nullptr)
  {
  }
  explicit ReadOnlyHandle(const char * interface_name)
  : interface_name_(interface_name), value_ptr_(nullptr)
  {
  }
  ReadOnlyHandle(const ReadOnlyHandle & other) = default;
  ReadOnlyHandle(ReadOnlyHandle && other) = default;
  ReadOnlyHandle & operator=(const ReadOnlyHandle & other) = default;
  ReadOnlyHandle & operator=(ReadOnlyHandle && other) = default;
  virtual ~ReadOnlyHandle() = default;

  explicit operator bool() const { return value_ptr_ != nullptr; }
  const std::string get_name() const { return prefix_name_ + "/" + interface_name_; }
  const std::string & get_interface_name() const { return interface_name_; }
  const std::string & get_prefix_name() const { return prefix_name_; }
  double get_value() const
  {
    if (!value_ptr_) {
      throw std::runtime_error(get_name() + " pointer is null");
    }
    return *value_ptr_;
  }

protected:
  std::string prefix_name_;
  std::string interface_name_;
  double * value_ptr_;
};

class ReadWriteHandle : public ReadOnlyHandle
{
public:
  using ReadOnlyHandle::ReadOnlyHandle;
  void set_value(double value)
  {
    if (!this->value_ptr_) {
      throw std::runtime_error(get_name() + " pointer is null");
    }
    *this->value_ptr_ = value;
  }
};

class StateInterface : public ReadOnlyHandle
{
public:
  StateInterface(const StateInterface & other) = default;
  StateInterface(StateInterface && other) = default;
  using ReadOnlyHandle::ReadOnlyHandle;
};

// Only one owner may write a command: it moves, it does not copy.
class CommandInterface : public ReadWriteHandle
{
public:
  CommandInterface(const CommandInterface & other) = delete;
  CommandInterface(CommandInterface && other) = default;
  using ReadWriteHandle::ReadWriteHandle;
};

}  // namespace hardware_interface

#endif  // NQ_PLATFORM_ROS2_HARDWARE_INTERFACE_HANDLE_HPP
