// Hostile ports and hostile temporary folders, on real files, FIFOs, sockets,
// device nodes, pseudo-terminals and a small tmpfs: device ports that are not
// there, port names with control characters, ports that never take the
// bytes, and whatever may stand where the printer's two temporary files go.
// Every case answers with its error text, within a bounded time, and writes
// nothing where it does not belong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>
#include <string>
#include <thread>

#include "platform/printer_device.h"
#include "plugins/printer/printer_commands.h"
#include "plugins/printer/printer_log_text.h"
#include "plugins/printer/printer_state.h"
#include "printer_test_support.h"

namespace somarel::printer {
namespace {

namespace fs = std::filesystem;
using printer_test::answer_of;
using printer_test::kind_at;
using printer_test::kNoneFound;
using printer_test::kOtherUser;
using printer_test::read_file;
using printer_test::send_failed;
using printer_test::SmallTmpfs;
using printer_test::tree_of;
using printer_test::write_file;

class PrinterHostile : public printer_test::PrinterFolderTest {};

// A listening-less Unix socket bound at `path`; -1 when that failed.
int bind_socket_at(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) {
    close(fd);
    return -1;
  }
  std::strcpy(address.sun_path, path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The two ways into a temporary file: test mode writes the test-mode file;
// a port that the direct write cannot open (a file not yet there) makes the
// fall-back write the copy's source.
struct Route {
  const char* name;
  bool test_mode;
  const char* file_name;
  const char* error_prefix;
};

const Route kRoutes[] = {
    {"test mode", true, "fechamento_recibo_escpos.bin", "Falha ao gravar arquivo de teste: "},
    {"fall-back", false, "escpos_tmp.bin", "Falha ao criar arquivo temporario: "},
};

// Puts the route in place: test mode on, or the port set to a file that
// the copy would create.
void take_route(const Route& route, const fs::path& port) {
  reset_printer_state();
  if (route.test_mode) {
    ativar_modo_teste_impressao();
  } else {
    ASSERT_TRUE(configurar_impressora(port.string()).ok());
  }
}

// What may stand where a temporary file goes. plant() makes it and gives
// false when this system does not allow it (the row is skipped).
struct PlantedCase {
  const char* name;
  std::function<bool(const fs::path& at)> plant;
  std::string error;  // the system's text; empty: the file is replaced
  const char* kind;   // what stands there afterwards
};

TEST_F(PrinterHostile, WhatStandsWhereATemporaryFileGoesIsNeverFollowedOrWaitedOn) {
  const fs::path victim = tmp() / "victim.txt";
  const fs::path never_created = tmp() / "never-created.txt";
  const fs::path port = tmp() / "copied-port.bin";
  const fs::path others_file = tmp() / "others-file.txt";
  int held_fd = -1;  // a FIFO's read end or a socket, closed after each row
  // The folder is shared as /tmp is: anyone may add names, only owners
  // remove them.
  ASSERT_EQ(chmod(tmp().c_str(), 01777), 0);
  const PlantedCase cases[] = {
      {"link to a file",
       [&](const fs::path& at) { return symlink(victim.c_str(), at.c_str()) == 0; },
       "Too many levels of symbolic links (os error 40)", "link"},
      {"link to nowhere",
       [&](const fs::path& at) { return symlink(never_created.c_str(), at.c_str()) == 0; },
       "Too many levels of symbolic links (os error 40)", "link"},
      {"link to a device",
       [&](const fs::path& at) { return symlink("/dev/null", at.c_str()) == 0; },
       "Too many levels of symbolic links (os error 40)", "link"},
      {"FIFO without reader", [&](const fs::path& at) { return mkfifo(at.c_str(), 0600) == 0; },
       "Not a regular file", "fifo"},
      {"FIFO with a reader",
       [&](const fs::path& at) {
         if (mkfifo(at.c_str(), 0600) != 0) return false;
         held_fd = open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         return held_fd >= 0;
       },
       "Not a regular file", "fifo"},
      {"socket",
       [&](const fs::path& at) {
         held_fd = bind_socket_at(at);
         return held_fd >= 0;
       },
       "Not a regular file", "socket"},
      {"device node",
       [&](const fs::path& at) {
         // The null device: harmless if written, but no regular file.
         return mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
       },
       "Not a regular file", "device"},
      {"folder", [&](const fs::path& at) { return fs::create_directory(at); },
       "Is a directory (os error 21)", "folder"},
      {"another user's file, open to all",
       [&](const fs::path& at) {
         write_file(at, "planted");
         return chmod(at.c_str(), 0666) == 0 && chown(at.c_str(), kOtherUser, kOtherUser) == 0;
       },
       "Owned by another user", "file"},
      {"second link to a file of ours",
       [&](const fs::path& at) { return link(victim.c_str(), at.c_str()) == 0; },
       "Has more than one link", "file"},
      {"second link to another user's file",
       [&](const fs::path& at) {
         write_file(others_file, "planted");
         return chown(others_file.c_str(), kOtherUser, kOtherUser) == 0 &&
                link(others_file.c_str(), at.c_str()) == 0;
       },
       "Owned by another user", "file"},
      {"older, longer file",
       [&](const fs::path& at) {
         write_file(at, std::string(500, 'o'));
         return true;
       },
       "", "file"},
  };

  for (const Route& route : kRoutes) {
    for (const PlantedCase& c : cases) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      const fs::path at = tmp() / route.file_name;
      write_file(victim, "victim");
      if (!c.plant(at)) {
        std::printf("[ SKIPPED  ] %s, %s: not permitted here\n", route.name, c.name);
        std::error_code ignored;
        fs::remove_all(at, ignored);
        fs::remove(others_file, ignored);
        continue;
      }
      const std::string planted = kind_at(at) == "file" ? read_file(at) : "";
      take_route(route, port);
      // A write that waits on a FIFO is freed by a reader, kept open until
      // the command has answered.
      int release_fd = -1;
      Result<std::size_t> sent = answer_of(teste_impressora, [&] {
        release_fd = open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      });
      if (release_fd >= 0) close(release_fd);

      if (c.error.empty()) {
        // A regular file is emptied and rewritten: no byte of the old one stays.
        ASSERT_TRUE(sent.ok()) << sent.error();
        EXPECT_EQ(*sent, 80u);
        std::string stream = read_file(route.test_mode ? at : port);
        EXPECT_EQ(stream.size(), 80u);
        EXPECT_EQ(stream.substr(0, 3), std::string("\x1b\x40\n"));
      } else {
        ASSERT_FALSE(sent.ok());
        EXPECT_EQ(sent.error(), route.error_prefix + c.error);
        EXPECT_EQ(kind_at(at), c.kind);
        if (kind_at(at) == "file") {
          EXPECT_EQ(read_file(at), planted);
        }
        EXPECT_FALSE(fs::exists(port));  // no copy was tried
      }
      EXPECT_EQ(read_file(victim), "victim");
      EXPECT_FALSE(fs::exists(never_created));
      if (held_fd >= 0) {
        char byte = 0;
        EXPECT_LE(read(held_fd, &byte, 1), 0) << "bytes reached the FIFO";
        close(held_fd);
        held_fd = -1;
      }
      if (fs::exists(others_file)) {
        EXPECT_EQ(read_file(others_file), "planted");
      }
      std::error_code ignored;
      fs::remove_all(at, ignored);
      fs::remove(port, ignored);
      fs::remove(others_file, ignored);
    }
  }

  // The program still prints once the names are free again; a file it
  // creates in the shared folder is its owner's alone, whatever the umask.
  const mode_t former_mask = umask(0);
  for (const Route& route : kRoutes) {
    take_route(route, port);
    Result<std::size_t> sent = teste_impressora();
    EXPECT_TRUE(sent.ok()) << route.name << ": " << sent.error();
  }
  umask(former_mask);
  struct stat test_file {};
  ASSERT_EQ(stat((tmp() / kRoutes[0].file_name).c_str(), &test_file), 0);
  EXPECT_EQ(test_file.st_mode & 0777, 0600u);
}

TEST_F(PrinterHostile, TheProgramsOwnFormerFileIsReplacedNotRewritten) {
  const fs::path port = tmp() / "copied-port.bin";
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    const fs::path at = tmp() / route.file_name;
    // A world-readable file of ours at the name, held open meanwhile by
    // someone else, who must not see the new closing through it.
    write_file(at, std::string(300, 'o'));
    ASSERT_EQ(chmod(at.c_str(), 0644), 0);
    int reader = open(at.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    struct stat former {};
    ASSERT_EQ(fstat(reader, &former), 0);

    take_route(route, port);
    Result<std::size_t> sent = teste_impressora();
    ASSERT_TRUE(sent.ok()) << sent.error();
    std::string through_old(400, '\0');
    ssize_t got = pread(reader, through_old.data(), through_old.size(), 0);
    close(reader);
    ASSERT_GE(got, 0);
    EXPECT_EQ(through_old.substr(0, static_cast<std::size_t>(got)), std::string(300, 'o'));

    if (route.test_mode) {
      struct stat now {};
      ASSERT_EQ(lstat(at.c_str(), &now), 0);
      EXPECT_NE(now.st_ino, former.st_ino);
      EXPECT_EQ(now.st_mode & 0777, 0600u);
      EXPECT_EQ(now.st_uid, geteuid());
      EXPECT_EQ(read_file(at).size(), 80u);
    } else {
      EXPECT_EQ(kind_at(at), "missing");  // removed after the copy
      EXPECT_EQ(read_file(port).size(), 80u);
    }
    std::error_code ignored;
    fs::remove(at, ignored);
    fs::remove(port, ignored);
  }
}

TEST_F(PrinterHostile, ATemporaryFolderThatIsMissingOrNoFolderIsNotReplacedByAnother) {
  // The shared /tmp is what a silent fall-back would use: it must not change.
  const fs::path shared = fs::path("/tmp") / "fechamento_recibo_escpos.bin";
  struct stat before {};
  bool existed = stat(shared.c_str(), &before) == 0;

  write_file(tmp() / "a-file", "not a folder");
  const struct {
    fs::path folder;
    std::string error;
  } cases[] = {
      {tmp() / "missing", "No such file or directory (os error 2)"},
      {tmp() / "missing" / "deeper", "No such file or directory (os error 2)"},
      {tmp() / "a-file", "Not a directory (os error 20)"},
  };
  const fs::path port = tmp() / "copied-port.bin";
  for (const auto& c : cases) {
    setenv("TMPDIR", c.folder.c_str(), 1);
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(c.folder.string() + ", " + route.name);
      take_route(route, port);
      Result<std::size_t> sent = answer_of(teste_impressora);
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error(), route.error_prefix + c.error);
      EXPECT_FALSE(fs::exists(port));
    }
  }
  EXPECT_FALSE(fs::exists(tmp() / "missing"));
  EXPECT_EQ(read_file(tmp() / "a-file"), "not a folder");

  struct stat after {};
  bool exists = stat(shared.c_str(), &after) == 0;
  ASSERT_EQ(exists, existed);
  if (exists) {
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

TEST_F(PrinterHostile, AFullTemporaryFolderAnswersTheSystemText) {
  const fs::path small = tmp() / "small";
  SmallTmpfs tmpfs(small, "size=64k");
  if (!tmpfs.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  ASSERT_TRUE(tmpfs.fill());

  setenv("TMPDIR", small.c_str(), 1);
  const fs::path port = tmp() / "copied-port.bin";
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    take_route(route, port);
    Result<std::size_t> sent = answer_of(teste_impressora);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), std::string(route.error_prefix) + "No space left on device (os error 28)");
    EXPECT_FALSE(fs::exists(port));
  }
}

// --- ports ---

TEST_F(PrinterHostile, DevicePortsThatAreNotThereAreNeverCreated) {
  // The device folders exist, as /dev and /dev/usb do on a till; only the
  // devices are missing.
  fs::create_directories(device_root_ / "dev/usb");
  const std::set<std::string> devices_before = tree_of(device_root_);
  // Names of the device namespace that mean nothing here are relative paths.
  const fs::path current = tmp() / "current";
  fs::create_directories(current);
  const fs::path old_current = fs::current_path();
  fs::current_path(current);
  const std::string under_dev = "/dev/somarel-no-such-port-" + std::to_string(getpid());

  const std::string ports[] = {
      "\\\\.\\COM3", "\\\\.\\com4", "\\\\.\\USB001", "\\\\.\\GPR1", "\\\\.\\LPT1",
      "\\\\.\\COM0", "\\\\.\\PRN",  under_dev,       "/dev/../dev/somarel-no-such-port",
  };
  for (const std::string& port : ports) {
    SCOPED_TRACE(port);
    reset_printer_state();
    ASSERT_TRUE(configurar_impressora(port).ok());
    Result<std::size_t> sent = answer_of(teste_impressora);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), send_failed(port));
    EXPECT_EQ(tree_of(device_root_), devices_before);
    EXPECT_TRUE(fs::is_empty(current));
    EXPECT_FALSE(fs::exists(under_dev));
    EXPECT_FALSE(fs::exists("/dev/somarel-no-such-port"));
    EXPECT_EQ(temp_entries(), std::vector<std::string>{"current"});
  }
  fs::current_path(old_current);

  // Nothing was left for detection to find.
  Result<std::string> found = detectar_impressora();
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), kNoneFound);
  EXPECT_EQ(tree_of(device_root_), devices_before);
}

TEST_F(PrinterHostile, DetectionProbesCreateNothing) {
  // Links to files that are not there stand at three of the candidates.
  fs::create_directories(device_root_ / "dev/usb");
  fs::create_symlink(tmp() / "target-lp0", device_root_ / "dev/usb/lp0");
  fs::create_symlink(tmp() / "target-lp1", device_root_ / "dev/usb/lp1");
  fs::create_symlink(tmp() / "target-ttyS2", device_root_ / "dev/ttyS2");
  const std::set<std::string> devices_before = tree_of(device_root_);

  Result<std::string> found = detectar_impressora();
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), kNoneFound);
  EXPECT_EQ(caminho_impressora(), std::nullopt);
  EXPECT_EQ(tree_of(device_root_), devices_before);
  EXPECT_EQ(temp_entries(), std::vector<std::string>{});
}

TEST_F(PrinterHostile, PortNamesWithControlCharactersAreNeverOpened) {
  // Each name, and the name the system would cut it to at a NUL, is a file
  // that a write would change.
  const struct {
    std::string name;
    std::string cut_at_nul;  // empty: no NUL in the name
  } cases[] = {
      {std::string("port\0.bin", 9), "port"},
      {"port\n.bin", ""},
      {"port\x1b[2J.bin", ""},
      {"port\x7f.bin", ""},
      {"port\xc2\x85.bin", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(quoted_form(c.name));
    reset_printer_state();
    fs::path target = tmp() / c.name;
    std::string port = target.string();
    if (c.cut_at_nul.empty()) {
      write_file(target, "untouched");
    } else {
      write_file(tmp() / c.cut_at_nul, "untouched");
    }
    std::vector<std::string> before = temp_entries();

    ASSERT_TRUE(configurar_impressora(port).ok());
    EXPECT_EQ(caminho_impressora(), port);  // stored as received
    Result<std::size_t> sent = answer_of(teste_impressora);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), send_failed(port));
    EXPECT_EQ(read_file(tmp() / (c.cut_at_nul.empty() ? c.name : c.cut_at_nul)), "untouched");
    EXPECT_EQ(temp_entries(), before);  // not even the copy's source was written
  }
}

TEST_F(PrinterHostile, PortsThatHoldTheSendAreLetGoAtTheBound) {
  platform::set_port_time_limits({std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
  const fs::path lonely_fifo = tmp() / "lonely.fifo";  // nobody reads it
  ASSERT_EQ(mkfifo(lonely_fifo.c_str(), 0600), 0);
  const fs::path full_fifo = tmp() / "full.fifo";  // its reader never reads
  ASSERT_EQ(mkfifo(full_fifo.c_str(), 0600), 0);
  int full_reader = open(full_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(full_reader, 0);
  int full_writer = open(full_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(full_writer, 0);
  std::string block(4096, 'x');
  while (write(full_writer, block.data(), block.size()) > 0) {
  }
  // A device port whose node blocks every open meant for writing.
  fs::create_directories(device_root_ / "dev");
  fs::create_symlink(lonely_fifo, device_root_ / "dev/ttyS2");

  const std::string ports[] = {lonely_fifo.string(), full_fifo.string(), "\\\\.\\COM3"};
  for (const std::string& port : ports) {
    SCOPED_TRACE(port);
    reset_printer_state();
    ASSERT_TRUE(configurar_impressora(port).ok());
    int release_fd = -1;
    Result<std::size_t> sent = answer_of(teste_impressora, [&] {
      release_fd = open(lonely_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    if (release_fd >= 0) close(release_fd);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), send_failed(port));
    EXPECT_EQ(kind_at(lonely_fifo), "fifo");
    EXPECT_EQ(kind_at(full_fifo), "fifo");
    EXPECT_FALSE(fs::exists(copy_source()));
  }
  close(full_writer);
  close(full_reader);
  EXPECT_EQ(caminho_impressora(), "\\\\.\\COM3");  // still answering
}

// Names under the real /dev and /dev/shm that begin with `tag`.
std::set<std::string> dev_entries_with(const std::string& tag) {
  std::set<std::string> names;
  for (const fs::path& folder : {fs::path("/dev"), fs::path("/dev/shm")}) {
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      if (it->path().filename().string().starts_with(tag)) names.insert(it->path().string());
    }
  }
  return names;
}

// Removes what a broken build may have made under /dev with names that
// begin with `tag`, on the way in and on the way out.
class DevCleanup {
 public:
  explicit DevCleanup(std::string tag) : tag_(std::move(tag)) { remove(); }
  ~DevCleanup() { remove(); }
  DevCleanup(const DevCleanup&) = delete;
  DevCleanup& operator=(const DevCleanup&) = delete;

 private:
  void remove() const {
    std::error_code ignored;
    for (const std::string& name : dev_entries_with(tag_)) fs::remove_all(name, ignored);
  }
  std::string tag_;
};

TEST_F(PrinterHostile, PortsThatLeadUnderDevAreDevicesWhateverTheirText) {
  const std::string tag = "somarel-port-" + std::to_string(getpid()) + "-";
  DevCleanup cleanup(tag);
  const fs::path stale = "/dev/" + tag + "stale";  // a file a former fault left there
  write_file(stale, "stale");
  if (!fs::exists(stale)) GTEST_SKIP() << "files cannot be made under /dev here";
  fs::create_directories(tmp() / "real");
  // Enough ".." to reach "/" from the test's folder.
  std::string up;
  for (const auto& part : tmp()) {
    if (part != "/") up += "../";
  }
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link (below tmp) -> target
    std::string port;         // below tmp, or absolute
    std::string created;      // empty: refused; else the file (below tmp) that gets the stream
  } cases[] = {
      {"dangling link to a missing device", {{"impressora", "/dev/" + tag + "lp0"}}, "impressora", ""},
      {"chain of links, relative and absolute",
       {{"a", "b"}, {"b", "./c"}, {"c", (tmp() / "d").string()}, {"d", "/dev/" + tag + "chain"}},
       "a", ""},
      {"relative link climbing to /dev", {{"up", up + "dev/" + tag + "up"}}, "up", ""},
      {"folder on the way is a link to /dev", {{"devlink", "/dev"}}, "devlink/" + tag + "via", ""},
      {"link to a link to /dev", {{"l1", "l2"}, {"l2", "/dev/../dev/" + tag + "dots"}}, "l1", ""},
      {"folder under /dev open to all", {}, "/dev/shm/" + tag + "shm", ""},
      {"regular file left under /dev", {{"stale", stale.string()}}, "stale", ""},
      // The same shapes elsewhere are files set by hand, and are created.
      {"dangling link to a file", {{"elsewhere", (tmp() / "target.bin").string()}}, "elsewhere",
       "target.bin"},
      {"folder on the way is a link to a folder", {{"reallink", "real"}}, "reallink/p.bin",
       "real/p.bin"},
      {"plain path", {}, "plain.bin", "plain.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_printer_state();
    for (const auto& [link, target] : c.links) fs::create_symlink(target, tmp() / link);
    const std::string port = c.port.front() == '/' ? c.port : (tmp() / c.port).string();
    ASSERT_TRUE(configurar_impressora(port).ok());

    Result<std::size_t> sent = answer_of(teste_impressora);
    if (c.created.empty()) {
      EXPECT_FALSE(sent.ok());
      if (!sent.ok()) {
        EXPECT_EQ(sent.error(), send_failed(port));
      }
    } else {
      EXPECT_TRUE(sent.ok()) << sent.error();
      EXPECT_EQ(read_file(tmp() / c.created).size(), 80u);
    }
    EXPECT_EQ(dev_entries_with(tag), std::set<std::string>{stale.string()});
    EXPECT_EQ(read_file(stale), "stale");
    EXPECT_FALSE(fs::exists(copy_source()));
    std::error_code ignored;
    for (const auto& link : c.links) fs::remove(tmp() / link.first, ignored);
    if (!c.created.empty()) fs::remove(tmp() / c.created, ignored);
  }
  EXPECT_EQ(caminho_impressora(), (tmp() / "plain.bin").string());  // still answering
}

TEST_F(PrinterHostile, AFolderSwappedForALinkToDevWhileSendingCreatesNothingThere) {
  // "d" is a real folder and "alt" a link to /dev; a second thread swaps the
  // two names over and over, each swap one step, while the port "d/NAME"
  // (missing, so every send goes on to the copy, which creates it) is sent
  // to. A send that met the real folder creates the file there; one that
  // met the link is a device port that is not there.
  const std::string name = "somarel-race-" + std::to_string(getpid());
  const fs::path dev_name = "/dev/" + name;
  DevCleanup cleanup(name);
  const fs::path base = tmp() / "race";
  fs::create_directories(base / "d");
  fs::create_symlink("/dev", base / "alt");
  int real = open((base / "d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(real, 0);
  const std::string port = (base / "d" / name).string();
  ASSERT_TRUE(configurar_impressora(port).ok());

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      if (renameat2(AT_FDCWD, (base / "d").c_str(), AT_FDCWD, (base / "alt").c_str(),
                    RENAME_EXCHANGE) == 0) {
        ++swaps;
      }
    }
  });
  int through_folder = 0, refused = 0, wrong = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (int send = 0; send < 1500 && std::chrono::steady_clock::now() < give_up; ++send) {
    Result<std::size_t> sent = teste_impressora();
    struct stat made {};
    const bool in_folder = fstatat(real, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0;
    if (sent.ok() && in_folder && made.st_size == 80) {
      ++through_folder;
    } else if (!sent.ok() && !in_folder && sent.error() == send_failed(port)) {
      ++refused;
    } else {
      ++wrong;
    }
    unlinkat(real, name.c_str(), 0);
    if (fs::exists(dev_name)) break;
  }
  stop = true;
  swapper.join();
  close(real);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dev_name)));
  EXPECT_EQ(wrong, 0);
  // Both states were met, so the sends did run into the swap.
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(through_folder, 0);
  EXPECT_GT(refused, 0);
  std::printf("[ RACE     ] %d sends through the folder, %d refused, %ld swaps\n", through_folder,
              refused, swaps.load());
  EXPECT_EQ(caminho_impressora(), port);
}

}  // namespace
}  // namespace somarel::printer
