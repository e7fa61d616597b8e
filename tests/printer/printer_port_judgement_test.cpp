// What a port turns out to be once it is resolved, on real files, links,
// FIFOs and mounts: the printing's own temporary files, folders on file
// systems mounted under /dev, links planted in folders shared with other
// users, a spooler's FIFO whose reader comes late, and a port file the send
// created for a copy that then failed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer_device.h"
#include "plugins/printer/printer_commands.h"
#include "plugins/printer/printer_state.h"
#include "printer_test_support.h"

namespace somarel::printer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using printer_test::answer_of;
using printer_test::count_of;
using printer_test::in_private_mount_namespace;
using printer_test::kind_at;
using printer_test::kNoneFound;
using printer_test::kOtherUser;
using printer_test::read_file;
using printer_test::send_failed;
using printer_test::SmallTmpfs;
using printer_test::StderrCapture;
using printer_test::tree_of;
using printer_test::write_file;

class PrinterPortJudgement : public printer_test::PrinterFolderTest {};

// --- the printing's own temporary files ---

TEST_F(PrinterPortJudgement, APortThatIsOneOfThePrintingsOwnFilesIsRefused) {
  const fs::path elsewhere = tmp() / "elsewhere";
  fs::create_directories(elsewhere);
  const struct {
    const char* name;
    fs::path file;      // where the port leads
    bool present;       // a former file of ours stands there
    bool through_link;  // the port is a link elsewhere that leads there
    bool printed;
  } cases[] = {
      {"the copy's source, missing", tmp() / "escpos_tmp.bin", false, false, false},
      {"the copy's source, present", tmp() / "escpos_tmp.bin", true, false, false},
      {"a link to the copy's source, missing", tmp() / "escpos_tmp.bin", false, true, false},
      {"a link to the copy's source, present", tmp() / "escpos_tmp.bin", true, true, false},
      {"the test-mode file, missing", test_file(), false, false, false},
      {"the test-mode file, present", test_file(), true, false, false},
      {"a file of the copy source's name elsewhere (control)", elsewhere / "escpos_tmp.bin", false,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_printer_state();
    if (c.present) write_file(c.file, "former");
    fs::path port = c.file;
    if (c.through_link) {
      port = elsewhere / "impressora";
      fs::create_symlink(c.file, port);
    }
    const std::vector<std::string> before = temp_entries();

    ASSERT_TRUE(configurar_impressora(port.string()).ok());
    Result<std::size_t> sent = answer_of(teste_impressora);
    EXPECT_EQ(temp_entries(), before);
    if (c.printed) {
      ASSERT_TRUE(sent.ok()) << sent.error();
      EXPECT_EQ(read_file(c.file).size(), 80u);
    } else {
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error(), send_failed(port.string()));
      if (c.present) {
        EXPECT_EQ(read_file(c.file), "former");
      } else {
        EXPECT_EQ(kind_at(c.file), "missing");
      }
    }
    std::error_code ignored;
    fs::remove(c.file, ignored);
    fs::remove(elsewhere / "impressora", ignored);
  }
}

// --- file systems mounted under /dev ---

TEST_F(PrinterPortJudgement, FoldersOnFileSystemsMountedUnderDevAreDevices) {
  const bool ran = in_private_mount_namespace([&] {
    // This namespace's own /dev/shm holds the device root, so that its
    // dev/usb lies under /dev as a till's /dev/usb does; a tmpfs is mounted
    // there and, a second time, elsewhere.
    SmallTmpfs shm("/dev/shm", "size=1m");
    ASSERT_TRUE(shm.mounted());
    const fs::path root = "/dev/shm/root";
    const fs::path usb = root / "dev/usb";
    SmallTmpfs usb_fs(usb, "size=1m");
    ASSERT_TRUE(usb_fs.mounted());
    fs::create_directories(usb / "sub");
    const fs::path whole = tmp() / "bind-whole";
    const fs::path part = tmp() / "bind-part";
    fs::create_directories(whole);
    fs::create_directories(part);
    ASSERT_EQ(mount(usb.c_str(), whole.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(mount((usb / "sub").c_str(), part.c_str(), nullptr, MS_BIND, nullptr), 0);
    SmallTmpfs elsewhere(tmp() / "elsewhere", "size=1m");
    ASSERT_TRUE(elsewhere.mounted());
    platform::set_device_root(root);
    const std::set<std::string> devices_before = tree_of(root);
    Result<std::string> found_before = detectar_impressora();
    ASSERT_FALSE(found_before.ok());
    ASSERT_EQ(found_before.error(), kNoneFound);

    const struct {
      const char* name;
      fs::path port;  // missing, so each send goes on to the copy
      bool printed;
    } cases[] = {
        {"a second mount of a file system mounted under /dev", whole / "lp0", false},
        {"a second mount of a folder of it", part / "lp0", false},
        {"that file system by its own path under /dev", usb / "lp1", false},
        {"a file system mounted elsewhere (control)", tmp() / "elsewhere" / "port.bin", true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      reset_printer_state();
      ASSERT_TRUE(configurar_impressora(c.port.string()).ok());
      Result<std::size_t> sent = answer_of(teste_impressora);
      if (c.printed) {
        ASSERT_TRUE(sent.ok()) << sent.error();
        EXPECT_EQ(read_file(c.port).size(), 80u);
      } else {
        ASSERT_FALSE(sent.ok());
        EXPECT_EQ(sent.error(), send_failed(c.port.string()));
        EXPECT_EQ(kind_at(c.port), "missing");
      }
      EXPECT_EQ(tree_of(root), devices_before);
      EXPECT_FALSE(fs::exists(copy_source()));
      // Detection answers as before the send.
      Result<std::string> found = detectar_impressora();
      ASSERT_FALSE(found.ok()) << *found;
      EXPECT_EQ(found.error(), kNoneFound);
    }
    platform::set_device_root(device_root_);
  });
  if (!ran) GTEST_SKIP() << "a private mount namespace cannot be made here";
}

// --- a port the send created ---

TEST_F(PrinterPortJudgement, APortFileTheSendCreatedIsRemovedWhenTheCopyFails) {
  // Each row's port is set by hand; where it is missing, the copy creates
  // it and then fails.
  const struct {
    const char* name;
    bool needs_mount;  // on a full tmpfs in a private mount namespace
    bool present;      // the port file stands there before the send
  } cases[] = {
      {"the send's bound passed before the copy", false, false},
      {"the copy ran out of space", true, false},
      {"a file that was there when the copy ran out of space (kept)", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&] {
      reset_printer_state();
      const fs::path folder = tmp() / "ports";
      std::optional<SmallTmpfs> full;
      if (c.needs_mount) {
        full.emplace(folder, "size=64k");
        ASSERT_TRUE(full->mounted());
      } else {
        fs::create_directories(folder);
        platform::set_port_time_limits({0ms, 300ms});
      }
      const fs::path port = folder / "port.bin";
      if (c.present) write_file(port, "");
      if (full) {
        ASSERT_TRUE(full->fill());
      }
      ASSERT_TRUE(configurar_impressora(port.string()).ok());
      Result<std::size_t> sent = answer_of(teste_impressora);
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error(), send_failed(port.string()));
      EXPECT_EQ(kind_at(port), c.present ? "file" : "missing");
      EXPECT_FALSE(fs::exists(copy_source()));
      platform::set_port_time_limits({});
    };
    if (!c.needs_mount) {
      run();
    } else if (!in_private_mount_namespace(run)) {
      std::printf("[ SKIPPED  ] %s: a private mount namespace cannot be made here\n", c.name);
    }
  }
}

// --- links planted in shared folders ---

TEST_F(PrinterPortJudgement, AnotherUsersLinkInAStickyFolderOpenToAllIsNotFollowed) {
  const uid_t me = geteuid();
  const struct {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool link_to_folder;  // the port goes on through the link to a file beyond
    bool followed;
  } cases[] = {
      {"another user's link in a sticky folder open to all", 01777, me, kOtherUser, false, false},
      {"another user's link to a folder, on the way", 01777, me, kOtherUser, true, false},
      {"this user's link there (control)", 01777, me, me, false, true},
      {"the folder owner's link there (control)", 01777, kOtherUser, kOtherUser, false, true},
      {"another user's link in a folder open to all, not sticky (control)", 0777, me, kOtherUser,
       false, true},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_printer_state();
    const fs::path shared = tmp() / ("shared-" + std::to_string(row));
    const fs::path targets = tmp() / ("targets-" + std::to_string(row));
    ++row;
    fs::create_directories(shared);
    fs::create_directories(targets);
    const fs::path victim = targets / "victim.bin";
    write_file(victim, "victim");
    const fs::path link = shared / "printer";
    fs::create_symlink(c.link_to_folder ? targets : victim, link);
    if (lchown(link.c_str(), c.link_owner, c.link_owner) != 0 ||
        chown(shared.c_str(), c.folder_owner, c.folder_owner) != 0 ||
        chmod(shared.c_str(), c.folder_mode) != 0) {
      std::printf("[ SKIPPED  ] %s: other users' files cannot be made here\n", c.name);
      continue;
    }
    const fs::path port = c.link_to_folder ? link / "victim.bin" : link;
    const std::set<std::string> targets_before = tree_of(targets);

    ASSERT_TRUE(configurar_impressora(port.string()).ok());
    Result<std::size_t> sent = answer_of(teste_impressora);
    if (c.followed) {
      ASSERT_TRUE(sent.ok()) << sent.error();
      EXPECT_EQ(read_file(victim).size(), 80u);
    } else {
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error(), send_failed(port.string()));
      EXPECT_EQ(read_file(victim), "victim");
    }
    EXPECT_EQ(tree_of(targets), targets_before);
    EXPECT_FALSE(fs::exists(copy_source()));
  }
}

// --- a spooler's FIFO ---

// Comes to the FIFO `path` after `delay` and reads until the writer has
// gone, or until finish() is called while no writer has come.
class LateFifoReader {
 public:
  LateFifoReader(const fs::path& path, std::chrono::milliseconds delay) {
    if (pipe2(stop_, O_CLOEXEC) != 0) return;
    reader_ = std::thread([this, path, delay] {
      pollfd wait_stop{stop_[0], POLLIN, 0};
      if (poll(&wait_stop, 1, static_cast<int>(delay.count())) != 0) return;
      int fifo = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fifo < 0) return;
      for (;;) {
        // Until a writer has come, the FIFO shows nothing to poll.
        pollfd ready[2] = {{fifo, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) break;
        if (ready[0].revents != 0) {
          char buffer[4096];
          ssize_t n = ::read(fifo, buffer, sizeof buffer);
          if (n > 0) {
            got_.append(buffer, static_cast<std::size_t>(n));
            continue;
          }
          if (n == 0 || errno != EAGAIN) break;  // the writer has gone
        }
        if (ready[1].revents != 0) break;
      }
      ::close(fifo);
    });
  }
  ~LateFifoReader() { finish(); }
  LateFifoReader(const LateFifoReader&) = delete;
  LateFifoReader& operator=(const LateFifoReader&) = delete;

  // Waits for the reader's end and gives what it read.
  const std::string& finish() {
    if (reader_.joinable()) {
      char one = 1;
      if (::write(stop_[1], &one, 1) != 1) ADD_FAILURE() << "the reader could not be stopped";
      reader_.join();
    }
    for (int& fd : stop_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    return got_;
  }

 private:
  int stop_[2] = {-1, -1};
  std::thread reader_;
  std::string got_;
};

TEST_F(PrinterPortJudgement, AFifoSetByHandIsWaitedForUntilItsReaderComes) {
  const fs::path fifo = tmp() / "spooler.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(device_root_ / "dev");
  fs::create_symlink(fifo, device_root_ / "dev/ttyS2");
  const struct {
    const char* name;
    std::string port;
    bool reader;  // one comes 2 s after the send began
    std::chrono::milliseconds bound;
    bool printed;
  } cases[] = {
      {"a reader that comes 2 s later", fifo.string(), true, 10000ms, true},
      {"no reader", fifo.string(), false, 1000ms, false},
      {"a device port to the FIFO, a reader that comes 2 s later", "\\\\.\\COM3", true, 10000ms,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_printer_state();
    platform::set_port_time_limits({c.bound, 300ms});
    StderrCapture log(log_file());
    ASSERT_TRUE(configurar_impressora(c.port).ok());
    std::optional<LateFifoReader> reader;
    if (c.reader) reader.emplace(fifo, 2000ms);
    Result<std::size_t> sent = answer_of(teste_impressora);
    const std::string got = reader ? reader->finish() : "";
    log.restore();
    if (c.printed) {
      ASSERT_TRUE(sent.ok()) << sent.error();
      EXPECT_EQ(got.size(), *sent);
      EXPECT_EQ(got.substr(0, 3), std::string("\x1b\x40\n"));
      EXPECT_EQ(count_of(log.text(), "] Escritos 80 bytes para " + c.port + "\n"), 1);
    } else {
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error(), send_failed(c.port));
      EXPECT_EQ(got, "");
    }
    EXPECT_EQ(kind_at(fifo), "fifo");
    EXPECT_FALSE(fs::exists(copy_source()));
  }
}

}  // namespace
}  // namespace somarel::printer
