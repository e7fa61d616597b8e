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
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "common/file_text.h"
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

constexpr int kMaxLinks = 40;  // as the system allows in one path

// The names of a path, without empty ones and "."; ".." kept.
std::vector<std::string> names_of(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

// The text of the link `name` in `folder`.
Result<std::string> link_target(int folder, const std::string& name) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t got = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (got < 0) return fail(system_error_text(errno));
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      break;
    }
    if (target.size() >= 65536) return fail(system_error_text(ENAMETOOLONG));
    target.resize(target.size() * 2);
  }
  if (target.empty()) return fail(system_error_text(ENOENT));
  return target;
}

// Where the system says an open descriptor is; empty when it cannot tell.
std::string path_of_open(int fd) {
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[4096];
  ssize_t got = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (got <= 0 || static_cast<std::size_t>(got) >= sizeof buffer || buffer[0] != '/') return {};
  return std::string(buffer, static_cast<std::size_t>(got));
}

bool lies_under_dev(std::string_view path) {
  return path == "/dev" || path.starts_with("/dev/");
}

// A mount point as the mount table writes it, its blanks, tabs, line feeds
// and backslashes as three octal digits after a backslash, read back.
std::string unescaped_mount_point(std::string_view field) {
  std::string point;
  for (std::size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](std::size_t at) {
      return at < field.size() && field[at] >= '0' && field[at] <= '7';
    };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      point += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                 (field[i + 3] - '0'));
      i += 3;
    } else {
      point += field[i];
    }
  }
  return point;
}

// The file systems whose folders are /dev's: /dev's own (when it is one of
// its own) and every one mounted at a folder at or below /dev, as this
// thread's mount table lists them. A second mount of one elsewhere shows the
// same folders, so what is made there appears under /dev. (A file mounted
// there, such as a console, holds no port.)
std::vector<dev_t> device_file_systems() {
  std::vector<dev_t> found;
  struct stat dev {}, root {};
  if (::stat("/dev", &dev) == 0 && ::stat("/", &root) == 0 && dev.st_dev != root.st_dev) {
    found.push_back(dev.st_dev);
  }
  std::ifstream table("/proc/thread-self/mountinfo");
  if (!table) table.open("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    // Mount ID, parent ID, device number, root in its file system, mount point, ...
    std::istringstream fields(line);
    std::string skipped, point;
    if (!(fields >> skipped >> skipped >> skipped >> skipped >> point)) continue;
    point = unescaped_mount_point(point);
    if (!lies_under_dev(point)) continue;
    struct stat info {};
    if (::stat(point.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) found.push_back(info.st_dev);
  }
  return found;
}

// Whether `fd` is on one of the device file systems.
bool on_device_file_system(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  for (dev_t device : device_file_systems()) {
    if (device == info.st_dev) return true;
  }
  return false;
}

// Whether the link described by `link` in the open folder `folder` may be
// followed: in a folder that is sticky and open to all for writing, only a
// link of the folder's owner or of this user, as the system's
// protected_symlinks rule has it.
bool may_follow_link(int folder, const struct stat& link) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((info.st_mode & kShared) != kShared) return true;
  return link.st_uid == info.st_uid || link.st_uid == ::geteuid();
}

// Whether a FIFO stands at the place.
bool fifo_at(const PortPlace& place) {
  struct stat info {};
  return ::fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISFIFO(info.st_mode);
}

// open_port, with the errno of a failed open itself in `open_error` (0 when
// the open succeeded).
Result<PortFile> open_port_at(const PortPlace& place, PortOpen how, int& open_error) {
  // Non-blocking, so that a port that takes no data cannot hold the write
  // beyond its deadline; never O_TRUNC.
  const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  const char* name = place.name.c_str();
  PortFile port;
  port.device = place.device;
  open_error = 0;
  if (how == PortOpen::create_when_missing && !place.device) {
    // Exclusively, so that the send knows the file is its own to remove.
    port.fd = OwnedFd(::openat(place.folder.get(), name, flags | O_CREAT | O_EXCL, 0666));
    port.created = port.fd.valid();
    if (!port.created && errno != EEXIST) open_error = errno;
  }
  if (!port.fd.valid() && open_error == 0) {
    port.fd = OwnedFd(::openat(place.folder.get(), name, flags));
    if (!port.fd.valid()) open_error = errno;
  }
  if (open_error != 0) return fail(system_error_text(open_error));
  struct stat info {};
  if (::fstat(port.fd.get(), &info) != 0) return fail(system_error_text(errno));
  if (place.device && S_ISREG(info.st_mode)) return fail("not a device");
  if (!place.device) {
    std::string held = path_of_open(port.fd.get());
    if (on_device_file_system(port.fd.get()) || (!held.empty() && lies_under_dev(held))) {
      remove_created_port(place, port);
      return fail("a device, not a file");
    }
  }
  raw_output(port.fd.get());
  return port;
}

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

Result<PortPlace> locate_port(std::string_view port, const std::string& device) {
  if (device.empty()) return fail(system_error_text(ENOENT));
  const bool absolute = device.front() == '/';
  PortPlace place;
  std::vector<std::string> at;  // the current folder's names, from "/"
  if (absolute) {
    place.folder = OwnedFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  } else {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (error) return fail(error.message());
    at = names_of(current.string());
    place.folder = OwnedFd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (!place.folder.valid()) return fail(system_error_text(errno));

  std::deque<std::string> ahead;
  for (std::string& name : names_of(device)) ahead.push_back(std::move(name));
  // A path that ends in "/" names a folder.
  if (device.back() == '/') ahead.push_back(".");
  int links = 0;
  while (!ahead.empty()) {
    std::string name = std::move(ahead.front());
    ahead.pop_front();
    const bool last = ahead.empty();
    if (name == "." || name == "..") {
      if (last) return fail(system_error_text(EISDIR));
      if (name == "..") {
        OwnedFd parent(::openat(place.folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid()) return fail(system_error_text(errno));
        place.folder = std::move(parent);
        if (!at.empty()) at.pop_back();
      }
      continue;
    }
    struct stat info {};
    const bool present = ::fstatat(place.folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present && (!last || errno != ENOENT)) return fail(system_error_text(errno));
    if (present && S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) return fail(system_error_text(ELOOP));
      // The links are read here, not by the system, so its rule is kept here.
      if (!may_follow_link(place.folder.get(), info)) return fail(system_error_text(EACCES));
      Result<std::string> target = link_target(place.folder.get(), name);
      if (!target.ok()) return std::move(target).take_error();
      if (target->front() == '/') {
        place.folder = OwnedFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!place.folder.valid()) return fail(system_error_text(errno));
        at.clear();
      }
      std::vector<std::string> names = names_of(*target);
      if (target->back() == '/') names.push_back(".");
      ahead.insert(ahead.begin(), names.begin(), names.end());
      continue;
    }
    if (last) {
      place.name = std::move(name);
      break;
    }
    // Opened without following a link: one put there since the look makes
    // the open fail instead of leading elsewhere.
    OwnedFd next(::openat(place.folder.get(), name.c_str(),
                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // O_DIRECTORY: anything but a folder fails with ENOTDIR.
    if (!next.valid()) return fail(system_error_text(errno));
    place.folder = std::move(next);
    at.push_back(std::move(name));
  }
  if (place.name.empty()) return fail(system_error_text(EISDIR));  // "/" itself

  for (const std::string& name : at) place.path += "/" + name;
  place.path += "/" + place.name;
  // Judged by the folder that was opened as well as by the path walked: a
  // folder moved or mounted since then is where the system says it is.
  std::string held = path_of_open(place.folder.get());
  if (!held.empty()) held += (held == "/" ? "" : "/") + place.name;
  place.device = port.starts_with(kDeviceNamespace) || lies_under_dev(place.path) ||
                 lies_under_dev(held) || on_device_file_system(place.folder.get());
  return place;
}

Result<PortFile> open_port(const PortPlace& place, PortOpen how) {
  int ignored = 0;
  return open_port_at(place, how, ignored);
}

Result<PortFile> open_port_for_copy(const PortPlace& place, Deadline deadline) {
  for (;;) {
    int open_error = 0;
    Result<PortFile> port = open_port_at(place, PortOpen::create_when_missing, open_error);
    // A FIFO without reader refuses a non-blocking open with ENXIO.
    if (port.ok() || open_error != ENXIO || place.device || !fifo_at(place)) return port;
    int left = remaining_ms(deadline);
    if (left == 0) return port;
    poll(nullptr, 0, left < 10 ? left : 10);
  }
}

void remove_created_port(const PortPlace& place, const PortFile& port) {
  if (port.created && names_open_file(place.folder.get(), place.name.c_str(), port.fd.get())) {
    ::unlinkat(place.folder.get(), place.name.c_str(), 0);
  }
}

Status write_to_port(const PortFile& port, std::string_view bytes, Deadline deadline) {
  SigpipeGuard no_sigpipe;
  int fd = port.fd.get();
  int error = write_all(fd, bytes, deadline);
  if (error == 0) error = drain_output(fd, deadline);
  if (error != 0 && isatty(fd)) tcflush(fd, TCOFLUSH);  // or close would wait for it
  if (error == ETIMEDOUT) return fail("time limit reached");
  if (error != 0) return fail(system_error_text(error));
  return ok_status();
}

Status copy_file_to_port(int source, const PortFile& port, Deadline deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return fail("time limit reached");
  int fd = port.fd.get();
  struct stat source_info {};
  if (::lseek(source, 0, SEEK_SET) != 0 || ::fstat(source, &source_info) != 0) {
    return fail(system_error_text(errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(system_error_text(errno));
  if (!port.device && S_ISREG(info.st_mode)) {
    // A file set by hand is emptied and rewritten, as a copy over it does.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
      return fail(system_error_text(errno));
    }
  }
  // The copy may wait on the port: its time is bounded by the kill at the
  // deadline, not by a write that gives up at once.
  int status_flags = ::fcntl(fd, F_GETFL);
  if (status_flags >= 0 && (status_flags & O_NONBLOCK) != 0) {
    ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK);
  }
  Result<int> code = run_program({"/bin/dd", "status=none"}, left, {source, fd});
  int error = 0;
  if (code.ok() && *code == 0) error = drain_output(fd, deadline);
  if ((!code.ok() || *code != 0 || error != 0) && isatty(fd)) tcflush(fd, TCOFLUSH);
  if (status_flags >= 0) ::fcntl(fd, F_SETFL, status_flags);
  if (!code.ok()) return fail(code.error());
  if (*code != 0) return fail("copy ended with status " + std::to_string(*code));
  if (error == ETIMEDOUT) return fail("time limit reached");
  if (error != 0) return fail(system_error_text(error));
  // The copy read `source` through this very open file, so where it stopped
  // is how much reached the port. Less than the whole (a port that is the
  // source itself, emptied above) is no copy.
  if (::lseek(source, 0, SEEK_CUR) != source_info.st_size) return fail("copy incomplete");
  return ok_status();
}

}  // namespace somarel::platform
