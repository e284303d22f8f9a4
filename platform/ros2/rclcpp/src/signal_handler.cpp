// SIGINT/SIGTERM shut the default context down, as rclcpp's signal handler does: the handler
// only writes the signal number to a pipe; a thread of ours does the shutdown.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "rclcpp/context.hpp"
#include "rclcpp/logging.hpp"

namespace rclcpp
{
namespace
{
struct SignalState
{
  std::mutex mutex;
  bool installed = false;
  int pipe_fds[2] = {-1, -1};
  std::thread watcher;
  struct sigaction old_sigint
  {
  };
  struct sigaction old_sigterm
  {
  };
  bool handles_sigint = false;
  bool handles_sigterm = false;
};

// Never destroyed: the watcher thread may outlive static destruction.
SignalState & state()
{
  static auto * s = new SignalState;
  return *s;
}

// Written before the handlers are installed and read only by them.
volatile sig_atomic_t g_write_fd = -1;

void chain(const struct sigaction & old, int signo, siginfo_t * info, void * context)
{
  if (old.sa_flags & SA_SIGINFO) {
    if (old.sa_sigaction) {
      old.sa_sigaction(signo, info, context);
    }
  } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN && old.sa_handler) {
    old.sa_handler(signo);
  }
}

extern "C" void on_signal(int signo, siginfo_t * info, void * context)
{
  const int saved_errno = errno;
  const char byte = static_cast<char>(signo);
  if (g_write_fd >= 0) {
    ssize_t written = write(g_write_fd, &byte, 1);
    (void)written;
  }
  chain(signo == SIGINT ? state().old_sigint : state().old_sigterm, signo, info, context);
  errno = saved_errno;
}

void watch(int read_fd)
{
  while (true) {
    char byte = 0;
    const ssize_t n = read(read_fd, &byte, 1);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0 || byte == 0) {
      close(read_fd);
      return;
    }
    RCLCPP_INFO(rclcpp::get_logger("rclcpp"), "signal_handler(signum=%d)", static_cast<int>(byte));
    // As rclcpp: every context that asked for it, not only the default one.
    for (const auto & context : rclcpp::get_contexts()) {
      if (context->get_init_options().shutdown_on_signal) {
        context->shutdown("signal handler");
      }
    }
  }
}

bool install(int signo, struct sigaction & old)
{
  struct sigaction action
  {
  };
  action.sa_sigaction = on_signal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return sigaction(signo, &action, &old) == 0;
}
}  // namespace

bool install_signal_handlers(SignalHandlerOptions signal_handler_options)
{
  SignalState & s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.installed || signal_handler_options == SignalHandlerOptions::None) {
    return false;
  }
  if (pipe2(s.pipe_fds, O_CLOEXEC) != 0) {
    return false;
  }
  g_write_fd = s.pipe_fds[1];
  s.watcher = std::thread(watch, s.pipe_fds[0]);
  s.handles_sigint = signal_handler_options == SignalHandlerOptions::All ||
                     signal_handler_options == SignalHandlerOptions::SigInt;
  s.handles_sigterm = signal_handler_options == SignalHandlerOptions::All ||
                      signal_handler_options == SignalHandlerOptions::SigTerm;
  if (s.handles_sigint) {
    install(SIGINT, s.old_sigint);
  }
  if (s.handles_sigterm) {
    install(SIGTERM, s.old_sigterm);
  }
  s.installed = true;
  return true;
}

bool signal_handlers_installed()
{
  SignalState & s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.installed;
}

// Puts back the handlers found at installation, as rclcpp does on shutdown of the default
// context (also over a handler the program installed meanwhile).
bool uninstall_signal_handlers()
{
  SignalState & s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.installed) {
    return false;
  }
  if (s.handles_sigint) {
    sigaction(SIGINT, &s.old_sigint, nullptr);
  }
  if (s.handles_sigterm) {
    sigaction(SIGTERM, &s.old_sigterm, nullptr);
  }
  g_write_fd = -1;
  const char stop = 0;
  ssize_t written = write(s.pipe_fds[1], &stop, 1);
  (void)written;
  if (s.watcher.get_id() == std::this_thread::get_id()) {
    s.watcher.detach();
  } else {
    s.watcher.join();
  }
  close(s.pipe_fds[1]);  // the watcher closes its end
  s.pipe_fds[0] = s.pipe_fds[1] = -1;
  s.installed = false;
  return true;
}

}  // namespace rclcpp
