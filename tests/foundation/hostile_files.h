// Hostile things to put where the program expects a file: FIFOs, folders,
// device nodes, pseudo-terminals, links and small mounted file systems, and
// a bound wait for calls that must not hang on them.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace somarel::testing {

// A pseudo-terminal whose far end stays open and silent for the test: a read
// of its near end (the slave) would wait for ever.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* name = ::ptsname(master_);
    if (name) slave_ = name;
  }
  ~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // "/dev/pts/N", or empty when none could be made.
  const std::string& slave() const { return slave_; }

 private:
  int master_ = -1;
  std::string slave_;
};

// A device node at `at` for the same device as `existing` (such as /dev/zero
// or a pseudo-terminal); false when the system does not permit it.
inline bool make_device_like(const std::filesystem::path& at, const std::string& existing) {
  struct stat device;
  if (existing.empty() || ::stat(existing.c_str(), &device) != 0) return false;
  return ::mknod(at.c_str(), S_IFCHR | 0666, device.st_rdev) == 0;
}

inline bool make_fifo(const std::filesystem::path& at) { return ::mkfifo(at.c_str(), 0666) == 0; }

inline bool make_link(const std::filesystem::path& at, const std::filesystem::path& target) {
  return ::symlink(target.c_str(), at.c_str()) == 0;
}

// A mount on a folder (a small tmpfs, or a file bound over a file), undone
// when it goes; mounted() is false where mounting is not permitted.
class Mount {
 public:
  static Mount tmpfs(const std::filesystem::path& on, const std::string& size) {
    Mount m;
    std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", on.c_str(), "tmpfs", 0, options.c_str()) == 0) m.on_ = on;
    return m;
  }
  static Mount bind(const std::filesystem::path& from, const std::filesystem::path& on) {
    Mount m;
    if (::mount(from.c_str(), on.c_str(), nullptr, MS_BIND, nullptr) == 0) m.on_ = on;
    return m;
  }
  Mount() = default;
  Mount(Mount&& other) noexcept : on_(std::move(other.on_)) { other.on_.clear(); }
  Mount& operator=(Mount&& other) noexcept {
    std::swap(on_, other.on_);
    return *this;
  }
  ~Mount() {
    if (!on_.empty()) ::umount2(on_.c_str(), MNT_DETACH);
  }

  bool mounted() const { return !on_.empty(); }
  // Makes a mounted tmpfs read-only; false when that fails.
  bool make_read_only() {
    return mounted() && ::mount("tmpfs", on_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path on_;
};

// Fills the file system that holds `folder` with one file until no byte more
// fits.
inline void fill_up(const std::filesystem::path& folder) {
  int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  while (::write(fd, block, 1) > 0) {
  }
  ::close(fd);
}

// One hostile thing to stand at a file's name, for the read tables.
struct HostileNode {
  const char* name;
  // Makes it at `at`; false when the system does not permit it here.
  std::function<bool(const std::filesystem::path& at)> make;
};

// Things that are no regular file of ours, none of which a read may wait on:
// a FIFO with no writer, a folder, device nodes (a silent pseudo-terminal
// and /dev/null), and links to a FIFO, a pseudo-terminal, /dev/null and
// nowhere. `pty` must outlive the makers.
inline std::vector<HostileNode> hostile_nodes(const PseudoTerminal& pty) {
  namespace fs = std::filesystem;
  return {
      {"FIFO", [](const fs::path& at) { return make_fifo(at); }},
      {"folder", [](const fs::path& at) { return fs::create_directory(at); }},
      {"pseudo-terminal node", [&pty](const fs::path& at) { return make_device_like(at, pty.slave()); }},
      {"device node like /dev/null", [](const fs::path& at) { return make_device_like(at, "/dev/null"); }},
      {"link to a FIFO",
       [](const fs::path& at) {
         return make_fifo(at.string() + ".fifo") && make_link(at, at.string() + ".fifo");
       }},
      {"link to a pseudo-terminal",
       [&pty](const fs::path& at) { return !pty.slave().empty() && make_link(at, pty.slave()); }},
      {"link to /dev/null", [](const fs::path& at) { return make_link(at, "/dev/null"); }},
      {"dangling link", [](const fs::path& at) { return make_link(at, at.string() + ".nowhere"); }},
  };
}

// The names in a folder (not recursive).
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// What stands in a folder, by name: the kind of each entry and, for a
// regular file, its permission bits and content; for a link, its target;
// for a folder, the names in it.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> seen;
  for (const std::string& name : names_in(folder)) {
    const std::filesystem::path path = folder / name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::string& what = seen[name];
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      what = "file " + std::to_string(st.st_mode & 0777) + ": " +
             rest_of(in);
    } else if (S_ISLNK(st.st_mode)) {
      what = "link to " + std::filesystem::read_symlink(path).string();
    } else if (S_ISDIR(st.st_mode)) {
      what = "folder of";
      for (const std::string& inner : names_in(path)) what += " " + inner;
    } else {
      what = "node " + std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_rdev);
    }
  }
  return seen;
}

// The result of `call`, or nothing when it has not come back within
// `limit`; the call's thread is then left behind, still waiting.
template <class Call>
auto within(std::chrono::seconds limit, Call call) -> std::optional<decltype(call())> {
  using T = decltype(call());
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> future = promise->get_future();
  std::thread([promise, call]() mutable { promise->set_value(call()); }).detach();
  if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return future.get();
}

}  // namespace somarel::testing
