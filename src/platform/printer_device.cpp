#include "platform/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/spawn.h"

namespace somarel::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_settings_lock;
std::filesystem::path g_device_root;
PortTimeLimits g_limits;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The number written by `digits` (1 to 3 decimal digits), if it is one.
std::optional<int> small_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The device below the root for a device-namespace name, if it is one.
std::optional<std::string> device_for_name(std::string_view name) {
  if (equals_ignoring_case(name, "GPR1")) return "dev/usb/lp0";
  if (name.size() == 6 && equals_ignoring_case(name.substr(0, 3), "USB")) {
    std::optional<int> n = small_number(name.substr(3));
    if (n && *n >= 1) return "dev/usb/lp" + std::to_string(*n - 1);
  }
  if (name.size() > 3 && equals_ignoring_case(name.substr(0, 3), "COM")) {
    std::optional<int> n = small_number(name.substr(3));
    if (n && *n >= 1 && *n <= 256 && name[3] != '0') return "dev/ttyS" + std::to_string(*n - 1);
  }
  return std::nullopt;
}

std::string system_error_text(int error) { return std::strerror(error); }

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Blocks SIGPIPE for the calling thread while it lives, so that writing to a
// pipe or socket without reader fails with EPIPE instead of ending the
// program; a SIGPIPE raised meanwhile is consumed.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeGuard() {
    if (!was_pending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        timespec zero{};
        sigtimedwait(&pipe_, nullptr, &zero);
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

// Writes everything or gives the errno of the failure (ETIMEDOUT when the
// deadline passed first).
int write_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    int left = remaining_ms(deadline);
    if (left == 0) return ETIMEDOUT;
    pollfd ready{fd, POLLOUT, 0};
    if (poll(&ready, 1, left) < 0 && errno != EINTR) return errno;
  }
  return 0;
}

// A terminal device (a serial port) would turn each line feed into a
// carriage return and line feed; the printer must get the stream as built,
// as a Windows port write delivers it. Only output processing is switched
// off; speed and flow control stay as they are.
void raw_output(int fd) {
  if (!isatty(fd)) return;
  termios mode{};
  if (tcgetattr(fd, &mode) != 0 || (mode.c_oflag & OPOST) == 0) return;
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(fd, TCSANOW, &mode);
}

// Closing a serial port waits until its output queue is sent, for up to half
// a minute; waits here instead, until the queue is empty or the deadline
// has passed (then ETIMEDOUT).
int drain_output(int fd, Clock::time_point deadline) {
  if (!isatty(fd)) return 0;
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return 0;
    int left = remaining_ms(deadline);
    if (left == 0) return ETIMEDOUT;
    poll(nullptr, 0, left < 10 ? left : 10);
  }
}

constexpr std::string_view kDeviceNamespace = "\\\\.\\";

}  // namespace

void set_device_root(const std::filesystem::path& root) {
  std::lock_guard<std::mutex> guard(g_settings_lock);
  g_device_root = root;
}

std::string resolve_port_path(std::string_view port) {
  if (port.size() > kDeviceNamespace.size() && port.starts_with(kDeviceNamespace)) {
    std::optional<std::string> device = device_for_name(port.substr(kDeviceNamespace.size()));
    if (device) {
      std::lock_guard<std::mutex> guard(g_settings_lock);
      std::filesystem::path root = g_device_root.empty() ? std::filesystem::path("/") : g_device_root;
      return (root / *device).string();
    }
  }
  return std::string(port);
}

bool port_names_device(std::string_view port) {
  if (port.starts_with(kDeviceNamespace)) return true;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(port), error);
  if (error) return false;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(full, error);
  if (error) resolved = full.lexically_normal();
  auto part = resolved.begin();
  if (part == resolved.end() || *part != "/") return false;
  ++part;
  return part != resolved.end() && *part == "dev";
}

PortTimeLimits port_time_limits() {
  std::lock_guard<std::mutex> guard(g_settings_lock);
  return g_limits;
}

void set_port_time_limits(const PortTimeLimits& limits) {
  std::lock_guard<std::mutex> guard(g_settings_lock);
  g_limits = limits;
}

bool port_metadata_readable(const std::string& device) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return false;
  return !S_ISCHR(info.st_mode);
}

bool probe_port_readable(const std::string& device, std::chrono::milliseconds limit) {
  const char* path = device.c_str();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Only async-signal-safe calls here: the parent may have other threads.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    _exit(fd >= 0 ? 0 : 1);
  }
  Result<int> code = wait_child(pid, limit);
  return code.ok() && *code == 0;
}

Status write_to_port(const std::string& device, std::string_view bytes, Deadline deadline) {
  SigpipeGuard no_sigpipe;
  // Non-blocking, so that a port that takes no data cannot hold the write
  // beyond its deadline; no O_CREAT and no O_TRUNC.
  int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text(errno));
  raw_output(fd);
  int error = write_all(fd, bytes, deadline);
  if (error == 0) error = drain_output(fd, deadline);
  if (error != 0 && isatty(fd)) tcflush(fd, TCOFLUSH);  // or close would wait for it
  ::close(fd);
  if (error == ETIMEDOUT) return fail("time limit reached");
  if (error != 0) return fail(system_error_text(error));
  return ok_status();
}

Status copy_file_to_port(const std::filesystem::path& file, const std::string& device,
                         CopyDestination destination, Deadline deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return fail("time limit reached");
  // Operands, not options: a port text starting with "-" is still a path.
  std::vector<std::string> argv = {"/bin/dd", "if=" + file.string(), "iflag=nofollow,nonblock",
                                   "of=" + device, "status=none"};
  if (destination == CopyDestination::existing_only) argv.push_back("conv=nocreat,notrunc");
  Result<int> code = run_program(argv, left);
  if (!code.ok()) return fail(code.error());
  if (*code != 0) return fail("copy ended with status " + std::to_string(*code));
  return ok_status();
}

}  // namespace somarel::platform
