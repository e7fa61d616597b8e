// Helpers shared by the printer tests: a temporary folder of the test's own,
// standard error captured into a file, whole-file reads, a pseudo-terminal
// port, a small tmpfs and a private mount namespace to mount it in, commands
// run under a watchdog, the page's receipt record, and the fixture that
// points the temporary folder and the device root into the test's own
// folder.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "platform/printer_device.h"
#include "plugins/printer/printer_state.h"

namespace somarel::printer_test {

// A user that is not the one running the tests (nobody).
constexpr uid_t kOtherUser = 65534;

// The page's receipt record: 28 of the 29 keys and keys of its own.
inline const std::string kPageRecord =
    R"({"loja":"Lumeira","data":"2026-07-05","operador":"Ana","turno":"Noite",)"
    R"("saldo_troco":150.5,"saldo_esperado":700,"fechamento":999,"diferenca":8.25,)"
    R"("sys_total":718.25,"credito":320,"debito":80.25,"alimentacao":45,"voucher":12.5,)"
    R"("pixcnpj":60,"sangrias":50,"despesas":15,"vales":20,"areceber":30,"cancelamentos":10,)"
    R"("sangrias_arr":[{"hora":"14:30","retirada":50,"gerente":"Carla"}],)"
    R"("despesas_arr":[{"desc":"Gelo","obs":"","valor":15}],)"
    R"("pixcnpj_arr":[{"nome":"Bruno","valor":60}],)"
    R"("vales_arr":[{"nome":"Davi","obs":"","valor":20}],)"
    R"("receber_arr":[{"nome":"Eva","valor":30}],)"
    R"("cancelamentos_arr":[{"numero":"123","valor":10,"motivo":"Erro"}],)"
    R"("observacoes":"Faltou troco","clientes":42,"frango":7,)"
    R"("uuid":"0b7e","id_local":3,"cartoes_credito":[100,220],"cartoes_pix":[12.5],)"
    R"("sync_status":"local","edited_at":null})";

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

// Every path below `folder`, links not followed.
inline std::set<std::string> tree_of(const std::filesystem::path& folder) {
  std::set<std::string> paths;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    paths.insert(std::filesystem::relative(it->path(), folder).string());
  }
  return paths;
}

// The kind of what stands at `path` (links not followed), or "missing".
inline std::string kind_at(const std::filesystem::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link";
  if (S_ISREG(info.st_mode)) return "file";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISSOCK(info.st_mode)) return "socket";
  if (S_ISCHR(info.st_mode)) return "device";
  return "other";
}

// Runs `command` on a thread of its own and gives its answer. A command that
// has not answered after 20 s froze on what it opened: the test fails and
// `release` frees it, so that the run goes on.
inline Result<std::size_t> answer_of(std::function<Result<std::size_t>()> command,
                                     const std::function<void()>& release = {}) {
  std::packaged_task<Result<std::size_t>()> task(std::move(command));
  std::future<Result<std::size_t>> answer = task.get_future();
  std::thread runner(std::move(task));
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the command did not answer";
    if (release) release();
  }
  runner.join();
  return answer.get();
}

// A tmpfs mounted for the test, taken away at the end.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& where, const char* options) : where_(where) {
    std::filesystem::create_directories(where);
    mounted_ = mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }

  // Fills it to the last block with a file "filler".
  bool fill() const {
    int filler = ::open((where_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (filler < 0) return false;
    std::string block(4096, 'f');
    for (int round = 0; round < 100000 && ::write(filler, block.data(), block.size()) > 0;
         ++round) {
    }
    ::close(filler);
    return true;
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
};

// Runs `body` on a thread of its own in a mount namespace of its own, private
// as `unshare -m` makes it: what `body` mounts is seen by that thread, the
// threads and processes it starts, and nobody else, and is gone when it
// ends. False, with `body` not run, where this system allows no such
// namespace.
inline bool in_private_mount_namespace(const std::function<void()>& body) {
  bool made = false;
  std::thread runner([&] {
    if (unshare(CLONE_NEWNS) != 0) return;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    made = true;
    body();
  });
  runner.join();
  return made;
}

// Number of times `needle` occurs in `haystack`.
inline int count_of(const std::string& haystack, const std::string& needle) {
  int count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

inline const std::string kNoneFound =
    "Nenhuma impressora USB encontrada. Verifique o cabo e se a impressora está ligada.";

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
