// Helpers shared by the printer tests: a temporary folder of the test's own,
// standard error captured into a file, whole-file reads, a pseudo-terminal
// port, and the fixture that points the temporary folder and the device root
// into the test's own folder.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printer_device.h"
#include "plugins/printer/printer_state.h"

namespace somarel::printer_test {

// A folder made with mkdtemp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "somarel-printer-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Redirects file descriptor 2 (the logger and the debug lines) into a file
// while it lives; text() gives what was written so far.
class StderrCapture {
 public:
  explicit StderrCapture(const std::filesystem::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrCapture() { restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string text() {
    std::fflush(stderr);
    return read_file(file_);
  }

  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// Number of times `needle` occurs in `haystack`.
inline int count_of(const std::string& haystack, const std::string& needle) {
  int count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

inline std::string send_failed(const std::string& port) {
  return "Falha ao enviar dados para " + port +
         ". Verifique se a impressora USB está conectada e ligada. Tente configurar "
         "manualmente em Config > Impressora.";
}

// A pseudo-terminal in raw mode, standing for a printer port.
struct RawPty {
  int master = -1;
  int slave = -1;
  std::string slave_path;

  explicit RawPty(bool raw_mode = true) {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    slave_path = name;
    if (!raw_mode) return;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);  // no line-end translation, no echo
    tcsetattr(slave, TCSANOW, &raw);
  }
  ~RawPty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  RawPty(const RawPty&) = delete;
  RawPty& operator=(const RawPty&) = delete;
};

// Reads from `fd` until `want` bytes came or nothing more arrives for a
// while; bounded in rounds.
inline std::string read_available(int fd, std::size_t want) {
  std::string got;
  char buffer[4096];
  for (int round = 0; round < 100 && got.size() < want; ++round) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// The temporary folder (TMPDIR) is the test's own, the device root a folder
// "devroot" in it, the time limits the defaults and the printer state at its
// start; all put back afterwards.
class PrinterFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    const char* old = getenv("TMPDIR");
    if (old != nullptr) old_tmpdir_ = old;
    had_tmpdir_ = old != nullptr;
    setenv("TMPDIR", temp_.path().c_str(), 1);
    device_root_ = temp_.path() / "devroot";
    std::filesystem::create_directories(device_root_);
    platform::set_device_root(device_root_);
    platform::set_port_time_limits({});
    printer::reset_printer_state();
  }

  void TearDown() override {
    printer::reset_printer_state();
    platform::set_device_root("");
    platform::set_port_time_limits({});
    if (had_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  std::filesystem::path tmp() const { return temp_.path(); }
  std::filesystem::path test_file() const { return tmp() / "fechamento_recibo_escpos.bin"; }
  std::filesystem::path copy_source() const { return tmp() / "escpos_tmp.bin"; }
  std::filesystem::path log_file() const { return tmp() / "stderr.txt"; }

  // Everything in the temporary folder but the device root and the log.
  std::vector<std::string> temp_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp())) {
      std::string name = entry.path().filename().string();
      if (name != "devroot" && name != "stderr.txt") names.push_back(name);
    }
    return names;
  }

  TempFolder temp_;
  std::filesystem::path device_root_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

}  // namespace somarel::printer_test
