// Reliability on a real file: a saving process killed in the middle of a
// burst loses no answered save and leaves a sound file; two processes saving
// the same closing are each answered as the row they made; a second process
// on the same data folder waits for the busy timeout, answers "database is
// locked", and loses nothing.
//
// Children are forked before the parent opens any connection of its own, so
// no SQLite handle or lock state ever crosses a fork.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/storage/read_closings.h"
#include "plugins/storage/save_closing.h"
#include "plugins/storage/storage_commands.h"
#include "store_fixture.h"

namespace somarel::storage {
namespace {

using testing::page_estado;
using testing::RawDb;
using testing::TempDir;

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) _exit(3);
    done += static_cast<size_t>(n);
  }
}

// A child process that reports through a pipe: `child(report_fd)` runs in
// it and never returns; `reports` reads what it writes. The pid, or -1 when
// no child could be made.
struct Reporting {
  pid_t pid = -1;
  FILE* reports = nullptr;
};
template <class Child>
Reporting fork_reporting(Child child) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child(fds[1]);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {};
  }
  return {pid, fdopen(fds[0], "r")};
}

// The child: saves in a loop and reports each answered save as one line
// "uuid fechamento". Each operator is saved twice (insert, then update of
// the same uuid with a larger amount). Bounded; normally killed long before.
[[noreturn]] void save_in_a_loop(const std::filesystem::path& data_dir, int round, int report_fd) {
  auto db = open_store(data_dir);
  if (!db.ok()) _exit(2);
  for (int i = 0; i < 20000; ++i) {
    const std::string key = std::to_string(round) + "-" + std::to_string(i / 2);
    json::Value estado = page_estado("uuid-" + key, "op-" + key);
    estado["fechamento"] = i;
    auto saved = salvar_fechamento(**db, estado);
    if (!saved.ok()) _exit(4);
    // One short write per answer: a pipe never splits it.
    write_all(report_fd, saved->uuid + " " + std::to_string(i) + "\n");
  }
  _exit(0);
}

TEST(StorageDurability, KilledMidBurstKeepsEveryAnsweredSaveAndASoundFile) {
  TempDir dir;
  std::mt19937 random(std::random_device{}());
  std::map<std::string, int> answered;  // uuid -> last answered amount
  for (int round = 0; round < 6; ++round) {
    const auto [child, reports] =
        fork_reporting([&](int report_fd) { save_in_a_loop(dir.path(), round, report_fd); });
    ASSERT_GE(child, 0);
    ASSERT_NE(reports, nullptr);
    const int kill_after = std::uniform_int_distribution<int>(5, 300)(random);
    char line[256];
    int seen = 0;
    bool killed = false;
    while (std::fgets(line, sizeof line, reports) != nullptr) {
      char uuid[128];
      int amount = 0;
      ASSERT_EQ(std::sscanf(line, "%127s %d", uuid, &amount), 2) << line;
      answered[uuid] = amount;
      if (!killed && ++seen == kill_after) {
        // Land somewhere inside one of the next saves.
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        kill(child, SIGKILL);
        killed = true;  // keep reading: lines already in the pipe were answered
      }
    }
    std::fclose(reports);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    // Reopen as the next start would, then check the file and every answer.
    auto db = open_store(dir.path());
    ASSERT_TRUE(db.ok()) << db.error();
    RawDb raw(dir.path() / "fechamento.db");
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
    for (const auto& [uuid, amount] : answered) {
      const std::string stored =
          raw.scalar("SELECT CAST(fechamento AS INTEGER) FROM fechamentos WHERE uuid = '" + uuid + "'");
      ASSERT_NE(stored, "<none>") << "answered save lost: " << uuid;
      // The row may be newer than its last answer (saved, killed before
      // reporting), never older.
      EXPECT_GE(std::stoi(stored), amount) << uuid;
    }
  }
  EXPECT_GT(answered.size(), 6u);
}

// The child of the race below: saves one closing (the same shop, date,
// operator and shift for both children) `saves` times under uuids of its
// own, and reports each answer as one line "ok ID UUID" or "err TEXT".
[[noreturn]] void save_one_closing(const std::filesystem::path& data_dir, const std::string& copy,
                                   int saves, int report_fd) {
  auto db = open_store(data_dir);
  if (!db.ok()) _exit(2);
  for (int i = 0; i < saves; ++i) {
    json::Value estado = page_estado(copy + "-" + std::to_string(i));
    estado["fechamento"] = i;
    auto saved = salvar_fechamento(**db, estado);
    write_all(report_fd, saved.ok() ? "ok " + std::to_string(saved->id) + " " + saved->uuid + "\n"
                                    : "err " + saved.error() + "\n");
  }
  _exit(0);
}

// Two copies of the program save the same closing at once, each with its
// own uuids: every save lands and is answered as the row it made, none as
// "Query returned no rows" (the other copy's save between this one's write
// and its look-up).
TEST(StorageTwoProcesses, SameClosingFromTwoCopiesIsAnsweredAsStored) {
  constexpr int kSaves = 2000;
  TempDir dir;
  struct Copy {
    std::string name;
    Reporting child;
    std::vector<std::string> answers;
  } copies[] = {{"a", {}, {}}, {"b", {}, {}}};
  for (Copy& copy : copies) {
    copy.child = fork_reporting(
        [&](int report_fd) { save_one_closing(dir.path(), copy.name, kSaves, report_fd); });
    ASSERT_GE(copy.child.pid, 0);
    ASSERT_NE(copy.child.reports, nullptr);
  }
  for (Copy& copy : copies) {
    char line[512];
    while (std::fgets(line, sizeof line, copy.child.reports) != nullptr) copy.answers.emplace_back(line);
    std::fclose(copy.child.reports);
    int status = 0;
    ASSERT_EQ(waitpid(copy.child.pid, &status, 0), copy.child.pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }

  RawDb raw(dir.path() / "fechamento.db");
  EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM fechamentos"), "1");
  const std::string id = raw.scalar("SELECT id FROM fechamentos");
  const std::string stored = raw.scalar("SELECT uuid || ' ' || CAST(fechamento AS INTEGER) FROM fechamentos");
  int failures = 0;
  for (const Copy& copy : copies) {
    ASSERT_EQ(copy.answers.size(), static_cast<size_t>(kSaves)) << copy.name;
    for (size_t i = 0; i < copy.answers.size(); ++i) {
      const std::string expected = "ok " + id + " " + copy.name + "-" + std::to_string(i) + "\n";
      if (copy.answers[i] != expected && ++failures <= 5) {
        ADD_FAILURE() << copy.name << " save " << i << " answered " << copy.answers[i];
      }
    }
  }
  EXPECT_EQ(failures, 0);
  // The row is the last save of one of the two.
  const std::string last = " " + std::to_string(kSaves - 1);
  EXPECT_TRUE(stored == "a-" + std::to_string(kSaves - 1) + last ||
              stored == "b-" + std::to_string(kSaves - 1) + last)
      << stored;
  EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
}

// Copies of the program starting at the same moment on a data folder
// without a store yet (a till's first start, opened twice): each one opens
// the store, none ends with "database is locked" while another creates it.
TEST(StorageTwoProcesses, CopiesStartingTogetherOnANewFolderAllOpenTheStore) {
  constexpr int kRounds = 30;
  constexpr int kCopies = 3;
  TempDir dir;
  std::vector<std::string> failures;
  for (int round = 0; round < kRounds; ++round) {
    const auto data_dir = dir.path() / ("round-" + std::to_string(round));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    Reporting copies[kCopies];
    for (Reporting& copy : copies) {
      copy = fork_reporting([&](int report_fd) {
        close(go[1]);
        char byte;
        // All copies are let go at once: the parent closes its end.
        (void)!read(go[0], &byte, 1);
        auto db = open_store(data_dir);
        write_all(report_fd, db.ok() ? std::string("ok") : db.error());
        _exit(0);
      });
      ASSERT_GE(copy.pid, 0);
      ASSERT_NE(copy.reports, nullptr);
    }
    close(go[0]);
    close(go[1]);
    for (Reporting& copy : copies) {
      char line[512] = {};
      const bool read_one = std::fgets(line, sizeof line, copy.reports) != nullptr;
      std::fclose(copy.reports);
      int status = 0;
      ASSERT_EQ(waitpid(copy.pid, &status, 0), copy.pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
      if (!read_one || std::string(line) != "ok") failures.push_back("round " + std::to_string(round) + ": " + line);
    }
  }
  EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST(StorageTwoProcesses, SecondCopyWaitsThenAnswersLockedAndLosesNothing) {
  TempDir dir;
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first copy of the program: saves, then keeps a write transaction
    // open until told to commit.
    close(to_parent[0]);
    close(to_child[1]);
    {
      auto db = open_store(dir.path());
      if (!db.ok() || !salvar_fechamento(**db, page_estado("first", "op1")).ok()) _exit(2);
      RawDb holder(dir.path() / "fechamento.db");
      if (!holder.exec("BEGIN IMMEDIATE").empty()) _exit(3);
      if (!holder.exec("UPDATE fechamentos SET fechamento = 77 WHERE uuid = 'first'").empty()) _exit(4);
      write_all(to_parent[1], "L");
      char go = 0;
      if (read(to_child[0], &go, 1) != 1) _exit(5);
      if (!holder.exec("COMMIT").empty()) _exit(6);
    }
    _exit(0);
  }
  close(to_parent[1]);
  close(to_child[0]);
  char ready = 0;
  ASSERT_EQ(read(to_parent[0], &ready, 1), 1);

  {
    // The second copy starts while the first holds the write lock.
    auto db = open_store(dir.path());
    ASSERT_TRUE(db.ok()) << db.error();
    auto blocked = salvar_fechamento(**db, page_estado("second", "op2"));
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), "SQLite error: database is locked");
    // Readers are not blocked by the writer in write-ahead-log mode.
    auto listed = listar_fechamentos(**db, "Lumeira", 50);
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->size(), 1u);

    write_all(to_child[1], "G");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    // The first copy's committed change is there, and the refused save
    // goes through once the lock is free.
    auto retried = salvar_fechamento(**db, page_estado("second", "op2"));
    ASSERT_TRUE(retried.ok()) << retried.error();
  }
  close(to_parent[0]);
  close(to_child[1]);
  RawDb raw(dir.path() / "fechamento.db");
  EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.scalar("SELECT group_concat(uuid || '=' || CAST(fechamento AS INTEGER), ',') FROM "
                       "(SELECT * FROM fechamentos ORDER BY id)"),
            "first=77,second=250");
}

}  // namespace
}  // namespace somarel::storage
