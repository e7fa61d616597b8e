// The file-access scope on real files: paths are matched as text, and every
// call reaches its path beneath the scope folder through no link, so links
// placed at or inside the scope folders, or swapped in while calls run, never
// reach the folder outside; after every case that folder is compared byte
// for byte and the plug-in must still answer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <thread>

#include "shell/fs_scope.h"
#include "shell/plugin_fs.h"

using namespace somarel::shell;
using somarel::json::Value;
namespace fs = std::filesystem;

namespace {

// Whole file as raw bytes. It records the outside files and checks what the plug-in wrote.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry under `dir` (links not followed): its kind and its bytes or target.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keys are paths relative to dir. Two snapshots of the same folder are equal exactly when the
  // same entries hold the same kind and contents.
  std::map<std::string, std::string> out;
  // recursive_directory_iterator does not descend through directory links by default. A link is
  // recorded by its target text and never entered.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    const std::string key = fs::relative(e.path(), dir).string();
    // is_symlink is tested first because directory_entry::is_directory follows links. In the other
    // order a link to a folder would be recorded as "folder".
    if (e.is_symlink()) out[key] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) out[key] = "folder";
    else out[key] = "file " + slurp(e.path());
  }
  return out;
}

// The same application folder name "id" is used under each home. local_data shares data, and log
// sits inside data, so the log folder is a folder within the data folder; the cases that link the
// log folder rely on this.
AppFolders folders_under(const fs::path& config_home, const fs::path& data_home,
                         const fs::path& cache_home) {
  AppFolders f;
  f.config_home = config_home;
  f.data_home = data_home;
  f.cache_home = cache_home;
  f.config = config_home / "id";
  f.data = data_home / "id";
  f.local_data = f.data;
  f.cache = cache_home / "id";
  f.log = f.data / "logs";
  return f;
}

class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer. tmpl.data() is
    // that buffer, and afterwards tmpl holds the created path.
    std::string tmpl = (fs::temp_directory_path() / "somarel-fs-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    // All three homes sit under root, beside outside. A path that climbs one or two levels out of
    // the scope therefore lands on the folder the test watches.
    folders = folders_under(root / "config", root / "data", root / "cache");
    data = folders.data.string();
    logs = folders.log.string();
    // Only the data folder is made. Config, cache and logs stay missing, so cases can show that
    // paths need not exist yet.
    fs::create_directories(folders.data);
    outside = root / "outside";
    fs::create_directories(outside / "deep");
    std::ofstream(outside / "secret.txt") << "secret";
    std::ofstream(outside / "deep" / "keep.txt") << "keep";
    // The reference every case is compared against. It is taken once, so a change made to outside
    // by any case shows up.
    outside_before = snapshot(outside);
    // The scope under test is the default permissions' file scope, resolved against these
    // temporary folders.
    auto s = resolve_scope(default_permissions().fs_scope, folders);
    ASSERT_TRUE(s.ok()) << s.error();
    scope = *s;
  }
  // remove_all deletes links without following them, so a link to outside left by a case does not
  // take the outside files with it.
  void TearDown() override { fs::remove_all(root); }

  somarel::Result<Value> run(const std::string& cmd, const Value& args) {
    return run_fs_command(scope, cmd, args);
  }

  // The data folder emptied again between cases (std's remove_all does not
  // follow links).
  void reset_data() {
    // The whole data home is removed, not only the id folder. This also clears a case that
    // replaced the id folder itself with a link.
    fs::remove_all(root / "data");
    fs::create_directories(folders.data);
  }

  // Nothing outside changed, and the plug-in still writes and reads (in a
  // data folder set right again).
  void expect_outside_intact_and_answering(const std::string& what) {
    // Compared before the data folder is reset, so the check sees exactly what the refused call
    // left.
    EXPECT_EQ(snapshot(outside), outside_before) << what;
    reset_data();
    const std::string ping = data + "/ping.txt";
    // A write followed by a read shows that a refused or racing call did not leave the plug-in
    // unable to work in the scope.
    auto w = run("write_text_file", {{"path", ping}, {"data", "ok"}});
    ASSERT_TRUE(w.ok()) << what << ": " << w.error();
    auto r = run("read_text_file", {{"path", ping}});
    ASSERT_TRUE(r.ok()) << what << ": " << r.error();
    EXPECT_EQ(*r, "ok") << what;
  }

  fs::path root, outside;
  AppFolders folders;
  std::string data, logs;
  FsScope scope;
  std::map<std::string, std::string> outside_before;
};

TEST_F(FsScopeTest, PathsAreMatchedAsTextWithinOneLevel) {
  fs::create_directories(folders.data / "sub");
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {data, true},
      {data + "/a.txt", true},
      {data + "/./a.txt", true},
      {data + "/sub/../a.txt", true},
      {data + "//a.txt/", true},
      {folders.config.string() + "/x", true},  // need not exist yet
      {folders.cache.string() + "/x", true},
      {logs + "/x", true},
      {data + "/../secret.txt", false},
      {data + "/sub/../../secret.txt", false},
      {data + "/nope/../../secret.txt", false},
      {data + "/sub/deeper.txt", false},  // "/*" is one level only
      {root.string() + "/secret.txt", false},
      {"a.txt", false},
      {"", false},
  };
  // Only locate's verdict is checked and no file is touched. That is why config and cache paths
  // need not exist.
  for (const Case& c : cases) EXPECT_EQ(locate(scope, c.path).ok(), c.allowed) << c.path;
  // A match splits into three parts: the real base it starts from, the folder path below that
  // base, and the final name. The log folder lies under the data home, so for logs/x the base is
  // root/data, the folder is id/logs and the name is x.
  auto found = locate(scope, logs + "/x");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->base, root / "data");
  EXPECT_EQ(found->folder, fs::path("id/logs"));
  EXPECT_EQ(found->name, "x");
}

// Each case is refused with its text and leaves the outside folder as it was.
TEST_F(FsScopeTest, EscapesAreRefusedAndTouchNothingOutside) {
  const std::string secret = (outside / "secret.txt").string();
  // Returns a deferred setup. The link is then made after reset_data inside the loop, not when the
  // case table is built.
  auto link = [](const fs::path& target, const std::string& at) {
    return [=] { fs::create_symlink(target, at); };
  };
  // A 300-character single name and a path of at least 5000 bytes are both expected to be refused
  // as too long. The exact limits are not asserted.
  const std::string long_name(300, 'a');
  // The char array keeps the NUL inside the literal. sizeof minus one then takes every byte except
  // the final terminator, so the embedded NUL reaches the path.
  static const char kNulPath[] = "/a\0/../../../outside/secret.txt";
  // Appending "/a" until the size reaches 5000 gives a path made only of short, valid names, so
  // only its total length can cause the refusal.
  std::string long_path = data;
  while (long_path.size() < 5000) long_path += "/a";
  struct Case {
    std::string what;
    std::function<void()> setup;
    std::string command;
    Value args;
    std::string error_start;
  };
  // Two error prefixes tell the ways out apart. The first is a link met on the way to the name;
  // the second is a path that, as text, lies outside the scope.
  const std::string folder_link = "forbidden path (link): ";
  const std::string outside_scope = "forbidden path: ";
  // Writes two levels below a linked folder, such as outdir/secret.txt or logs/deep/keep.txt, are
  // already outside the one-level scope as text, so they expect the plain prefix. A link that
  // stays inside the data folder is still refused as a link. A hard link, a second name of an
  // outside file, has its own prefix.
  const std::vector<Case> cases = {
      // The log folder is a link to the outside folder.
      {"write through logs", link(outside, logs), "write_text_file", {{"path", logs + "/new.txt"}, {"data", "x"}}, folder_link},
      {"overwrite through logs", link(outside, logs), "write_file", {{"path", logs + "/secret.txt"}, {"data", {120}}}, folder_link},
      {"read through logs", link(outside, logs), "read_text_file", {{"path", logs + "/secret.txt"}}, folder_link},
      {"list through logs", link(outside, logs), "read_dir", {{"path", logs}}, folder_link},
      {"stat through logs", link(outside, logs), "stat", {{"path", logs + "/secret.txt"}}, folder_link},
      {"exists through logs", link(outside, logs), "exists", {{"path", logs + "/secret.txt"}}, folder_link},
      {"remove through logs", link(outside, logs), "remove", {{"path", logs + "/secret.txt"}}, folder_link},
      {"remove all through logs", link(outside, logs), "remove", {{"path", logs + "/deep"}, {"options", {{"recursive", true}}}}, folder_link},
      {"mkdir through logs", link(outside, logs), "mkdir", {{"path", logs + "/made"}}, folder_link},
      {"rename out of logs", link(outside, logs), "rename", {{"oldPath", logs + "/secret.txt"}, {"newPath", data + "/s.txt"}}, folder_link},
      {"rename into logs", [&] { link(outside, logs)(); std::ofstream(data + "/a.txt") << "a"; }, "rename", {{"oldPath", data + "/a.txt"}, {"newPath", logs + "/secret.txt"}}, folder_link},
      {"copy out of logs", link(outside, logs), "copy_file", {{"fromPath", logs + "/secret.txt"}, {"toPath", data + "/c.txt"}}, folder_link},
      // The application's folder itself is a link.
      {"write through the data folder", [&] { fs::remove_all(folders.data); link(outside, data)(); }, "write_text_file", {{"path", data + "/secret.txt"}, {"data", "x"}}, folder_link},
      {"list the linked data folder", [&] { fs::remove_all(folders.data); link(outside, data)(); }, "read_dir", {{"path", data}}, folder_link},
      // Links inside the data folder.
      {"read a link to a file outside", link(secret, data + "/out"), "read_text_file", {{"path", data + "/out"}}, folder_link},
      {"write a link to a file outside", link(secret, data + "/out"), "write_text_file", {{"path", data + "/out"}, {"data", "x"}}, folder_link},
      {"append to a link outside", link(secret, data + "/out"), "write_text_file", {{"path", data + "/out"}, {"data", "x"}, {"options", {{"append", true}}}}, folder_link},
      {"write a dangling link", link(outside / "created.txt", data + "/dangling"), "write_text_file", {{"path", data + "/dangling"}, {"data", "x"}}, folder_link},
      {"copy from a link", link(secret, data + "/out"), "copy_file", {{"fromPath", data + "/out"}, {"toPath", data + "/c.txt"}}, folder_link},
      {"copy onto a link", [&] { link(secret, data + "/out")(); std::ofstream(data + "/a.txt") << "a"; }, "copy_file", {{"fromPath", data + "/a.txt"}, {"toPath", data + "/out"}}, folder_link},
      {"stat a link", link(secret, data + "/out"), "stat", {{"path", data + "/out"}}, folder_link},
      {"mkdir over a link", link(outside / "made", data + "/dangling"), "mkdir", {{"path", data + "/dangling"}, {"options", {{"recursive", true}}}}, folder_link},
      {"list a link to a folder", link(outside, data + "/outdir"), "read_dir", {{"path", data + "/outdir"}}, folder_link},
      {"a link that stays inside", [&] { std::ofstream(data + "/a.txt") << "a"; link(data + "/a.txt", data + "/in")(); }, "read_text_file", {{"path", data + "/in"}}, folder_link},
      {"write below a link to a folder", link(outside, data + "/outdir"), "write_text_file", {{"path", data + "/outdir/secret.txt"}, {"data", "x"}}, outside_scope},
      {"logs below a linked logs", link(outside, logs), "write_text_file", {{"path", logs + "/deep/keep.txt"}, {"data", "x"}}, outside_scope},
      // A second name of a file outside.
      {"read a hard link", [&] { fs::create_hard_link(secret, data + "/hard"); }, "read_text_file", {{"path", data + "/hard"}}, "forbidden path (hard link): "},
      {"write a hard link", [&] { fs::create_hard_link(secret, data + "/hard"); }, "write_text_file", {{"path", data + "/hard"}, {"data", "x"}}, "forbidden path (hard link): "},
      {"copy onto a hard link", [&] { fs::create_hard_link(secret, data + "/hard"); std::ofstream(data + "/a.txt") << "a"; }, "copy_file", {{"fromPath", data + "/a.txt"}, {"toPath", data + "/hard"}}, "forbidden path (hard link): "},
      // Paths that leave the scope as text.
      {"dot-dot", nullptr, "write_text_file", {{"path", data + "/../../outside/secret.txt"}, {"data", "x"}}, outside_scope},
      {"dot-dot below a folder", [&] { fs::create_directories(folders.data / "sub"); }, "write_text_file", {{"path", data + "/sub/../../../outside/secret.txt"}, {"data", "x"}}, outside_scope},
      {"absolute path outside", nullptr, "write_text_file", {{"path", secret}, {"data", "x"}}, outside_scope},
      {"remove outside", nullptr, "remove", {{"path", outside.string()}, {"options", {{"recursive", true}}}}, outside_scope},
      {"rename to outside", [&] { std::ofstream(data + "/a.txt") << "a"; }, "rename", {{"oldPath", data + "/a.txt"}, {"newPath", secret}}, outside_scope},
      {"rename from outside", nullptr, "rename", {{"oldPath", secret}, {"newPath", data + "/s.txt"}}, outside_scope},
      {"relative path", nullptr, "write_text_file", {{"path", "outside/secret.txt"}, {"data", "x"}}, "path must be absolute: "},
      {"NUL byte", nullptr, "write_text_file", {{"path", data + std::string(kNulPath, sizeof kNulPath - 1)}, {"data", "x"}}, "path holds a NUL byte"},
      {"very long name", nullptr, "write_text_file", {{"path", data + "/" + long_name}, {"data", "x"}}, "path is too long"},
      {"very long path", nullptr, "write_text_file", {{"path", long_path}, {"data", "x"}}, "path is too long"},
      // Files that would hold a call up.
      {"read a FIFO", [&] { ASSERT_EQ(mkfifo((data + "/fifo").c_str(), 0600), 0); }, "read_text_file", {{"path", data + "/fifo"}}, "cannot read " + data + "/fifo: not a regular file"},
      {"write a FIFO", [&] { ASSERT_EQ(mkfifo((data + "/fifo").c_str(), 0600), 0); }, "write_text_file", {{"path", data + "/fifo"}, {"data", "x"}}, "cannot open " + data + "/fifo for writing"},
  };
  // Each case starts from an empty data folder, so links or files from the previous case cannot
  // change its outcome.
  for (const Case& c : cases) {
    reset_data();
    // Cases that need no files carry a null setup, which is skipped.
    if (c.setup) c.setup();
    auto r = run(c.command, c.args);
    ASSERT_FALSE(r.ok()) << c.what;
    // rfind with position 0 can only match at index 0. This checks that the error begins with the
    // expected prefix.
    EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << c.what << ": " << r.error();
    // Run after every case, including those whose setup placed a link. A refusal that still wrote,
    // removed or created something outside fails here.
    expect_outside_intact_and_answering(c.what);
  }
}

// Removing and renaming take a link as it is: the link goes, what it names stays.
TEST_F(FsScopeTest, RemovesAndRenamesActOnTheLinkItself) {
  const Value recursive = {{"recursive", true}};
  struct Case {
    std::string what;
    std::function<void()> setup;
    std::string command;
    Value args;
    fs::path gone;
    fs::path kept_link = {};  // when set: the link that must be left
  };
  const std::vector<Case> cases = {
      {"remove all of a folder holding links",
       [&] {
         // Links at three depths point at the outside folder, at a file in it and at a folder in
         // it. A recursive remove that followed any of them would change outside, and the final
         // check would catch it.
         fs::create_directories(folders.data / "box" / "inner");
         fs::create_symlink(outside, folders.data / "box" / "to-folder");
         fs::create_symlink(outside / "secret.txt", folders.data / "box" / "to-file");
         fs::create_symlink(outside / "deep", folders.data / "box" / "inner" / "to-deep");
         std::ofstream(folders.data / "box" / "inner" / "own.txt") << "own";
       },
       "remove", {{"path", data + "/box"}, {"options", recursive}}, folders.data / "box"},
      {"remove all of a linked log folder", [&] { fs::create_symlink(outside, logs); },
       "remove", {{"path", logs}, {"options", recursive}}, folders.log},
      {"remove all of a linked data folder",
       [&] { fs::remove_all(folders.data); fs::create_symlink(outside, folders.data); },
       "remove", {{"path", data}, {"options", recursive}}, folders.data},
      {"remove a link", [&] { fs::create_symlink(outside / "secret.txt", folders.data / "out"); },
       "remove", {{"path", data + "/out"}}, folders.data / "out"},
      {"rename a link", [&] { fs::create_symlink(outside / "secret.txt", folders.data / "out"); },
       "rename", {{"oldPath", data + "/out"}, {"newPath", data + "/moved"}}, folders.data / "out",
       folders.data / "moved"},
  };
  for (const Case& c : cases) {
    reset_data();
    c.setup();
    auto r = run(c.command, c.args);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    // symlink_status does not follow links. This asks whether the name itself is gone, whatever
    // its target's state.
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.gone))) << c.what;
    if (!c.kept_link.empty()) {
      // rename moves the link itself. The new name must still be a link, not a copy of the file it
      // names.
      EXPECT_TRUE(fs::is_symlink(c.kept_link)) << c.what;
    }
    // An intact outside folder shows that removing or moving the link left its target alone.
    expect_outside_intact_and_answering(c.what);
  }
}

// A listing shows links as links, not as what they name.
TEST_F(FsScopeTest, ListingShowsLinksAsLinks) {
  fs::create_symlink(outside, folders.data / "l-folder");
  fs::create_symlink(outside / "secret.txt", folders.data / "l-file");
  // Both entries are links, one to a folder and one to a file. Neither may be reported with its
  // target's kind.
  auto list = run("read_dir", {{"path", data}});
  ASSERT_TRUE(list.ok()) << list.error();
  // Exactly two entries, since the data folder held nothing else after SetUp.
  ASSERT_EQ(list->size(), 2u);
  for (const Value& e : *list) {
    EXPECT_EQ(e["isSymlink"], true) << e.dump();
    EXPECT_EQ(e["isDirectory"], false) << e.dump();
    EXPECT_EQ(e["isFile"], false) << e.dump();
  }
}

// A bounded race: one thread keeps exchanging an entry of the scope with a
// link to the outside folder while the plug-in writes to it.
TEST_F(FsScopeTest, LinksSwappedInDuringWritesNeverLeadOutside) {
  struct Case {
    std::string what;
    fs::path swapped;  // exchanged with a link to outside
    fs::path link_target;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"the log folder", folders.log, outside, logs + "/secret.txt"},
      {"a file", folders.data / "f.txt", outside / "secret.txt", data + "/f.txt"},
  };
  // The writes are fixed in number. The swapper also stops on its own after kMaxSwaps attempts if
  // stop is never set.
  constexpr int kWrites = 1500;
  constexpr int kMaxSwaps = 2000000;
  for (const Case& c : cases) {
    reset_data();
    // The log case swaps a folder and the file case a file with its own contents, matching the
    // kind of the link target each is exchanged with.
    if (c.swapped == folders.log) fs::create_directories(c.swapped);
    else std::ofstream(c.swapped) << "own";
    const fs::path alt = folders.data / "alt";
    // alt is the link the swapper trades places with. After each exchange c.swapped is the link
    // and alt the real entry; the next exchange puts them back.
    fs::create_symlink(c.link_target, alt);
    std::atomic<bool> stop{false}, finished{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
      // RENAME_EXCHANGE swaps both names atomically. At every moment one of them is the real entry
      // and the other the link, so the written path is never missing.
      for (int i = 0; i < kMaxSwaps && !stop.load(); ++i)
        if (renameat2(AT_FDCWD, c.swapped.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
      finished = true;
    });
    while (swaps.load() == 0 && !finished.load()) std::this_thread::yield();
    int written = 0, refused = 0;
    for (int i = 0; i < kWrites; ++i) {
      // A write may land on the real entry or be refused. Both count; the only requirement is that
      // none reaches outside.
      auto r = run("write_text_file", {{"path", c.written}, {"data", "written " + std::to_string(i)}});
      if (r.ok()) {
        ++written;
        continue;
      }
      ++refused;
      // Any refusal must be the link refusal for this exact path. Any other error means the write
      // met the swap in a way the scope did not recognise.
      EXPECT_EQ(r.error(), "forbidden path (link): " + c.written);
    }
    stop = true;
    swapper.join();
    // At least one exchange must have succeeded, or the case never raced.
    EXPECT_GT(swaps.load(), 0) << c.what;
    EXPECT_EQ(written + refused, kWrites);
    expect_outside_intact_and_answering(c.what);
  }
}

// The same race against a recursive remove: a folder inside the one being
// removed is exchanged with a link to the outside folder.
TEST_F(FsScopeTest, LinksSwappedInDuringARecursiveRemoveAreNeverEntered) {
  // Many rounds are run because one attempt may miss the window. Each round rebuilds the tree from
  // scratch.
  constexpr int kRounds = 150;
  const fs::path box = folders.data / "box";
  for (int round = 0; round < kRounds; ++round) {
    reset_data();
    // Three nested folders, each with a file, give the remove several steps during which sub may
    // be swapped with alt.
    for (const char* name : {"sub", "sub/a", "sub/a/b"}) fs::create_directories(box / name);
    for (const char* name : {"sub/1.txt", "sub/a/2.txt", "sub/a/b/3.txt"}) std::ofstream(box / name) << "x";
    fs::create_symlink(outside, box / "alt");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      // Exchange failures are ignored. Once the remove has deleted sub or alt, the exchange simply
      // fails until the loop is stopped or capped.
      for (int i = 0; i < 100000 && !stop.load(); ++i)
        renameat2(AT_FDCWD, (box / "sub").c_str(), AT_FDCWD, (box / "alt").c_str(), RENAME_EXCHANGE);
    });
    auto r = run("remove", {{"path", box.string()}, {"options", {{"recursive", true}}}});
    stop = true;
    swapper.join();
    // The remove may fail when the tree changes under it. Only a failure that starts with the
    // cannot-remove prefix for the box is accepted.
    if (!r.ok()) {
      EXPECT_EQ(r.error().rfind("cannot remove " + box.string() + ": ", 0), 0u) << r.error();
    }
    // ASSERT stops at the first round that changed outside and names that round.
    ASSERT_EQ(snapshot(outside), outside_before) << "round " << round;
  }
  expect_outside_intact_and_answering("after the rounds");
}

// Links above the scope folder are the user's own: both spellings of the
// application folder reach it.
TEST_F(FsScopeTest, LinksAboveTheScopeFolderAreFollowed) {
  // data-link names the same data home by another path, and the scope is resolved with the link as
  // the data home.
  fs::create_symlink(root / "data", root / "data-link");
  auto s = resolve_scope(default_permissions().fs_scope,
                         folders_under(root / "config", root / "data-link", root / "cache"));
  ASSERT_TRUE(s.ok()) << s.error();
  // Both spellings must be accepted, because links above the scope folder are followed, unlike
  // links at or inside it.
  for (const fs::path& spelling : {root / "data-link" / "id" / "a.txt", root / "data" / "id" / "b.txt"}) {
    auto w = run_fs_command(*s, "write_text_file", {{"path", spelling.string()}, {"data", "oi"}});
    ASSERT_TRUE(w.ok()) << spelling << ": " << w.error();
  }
  // Read through the real path, so both writes are shown to have reached the one folder.
  EXPECT_EQ(slurp(folders.data / "a.txt"), "oi");
  EXPECT_EQ(slurp(folders.data / "b.txt"), "oi");
}

TEST_F(FsScopeTest, CommandsWorkInsideTheScope) {
  const std::string a = data + "/a.bin";
  const std::string b = data + "/b.bin";
  // Binary data travels as an array of byte values.
  ASSERT_TRUE(run("write_file", {{"path", a}, {"data", {0, 1, 255}}}).ok());
  auto bytes = run("read_file", {{"path", a}});
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, Value({0, 1, 255}));
  ASSERT_TRUE(run("copy_file", {{"fromPath", a}, {"toPath", b}}).ok());
  EXPECT_EQ(slurp(b), std::string("\x00\x01\xff", 3));
  // Copying a file onto itself is refused. The file keeps its three bytes instead of being
  // emptied.
  auto onto_itself = run("copy_file", {{"fromPath", a}, {"toPath", a}});
  EXPECT_FALSE(onto_itself.ok());
  EXPECT_EQ(fs::file_size(a), 3u) << "a copy onto itself keeps the file";
  ASSERT_TRUE(run("remove", {{"path", a}}).ok());
  // exists answers false for a missing entry instead of failing.
  EXPECT_EQ(*run("exists", {{"path", a}}), false);
  ASSERT_TRUE(run("rename", {{"oldPath", b}, {"newPath", a}}).ok());
  auto st = run("stat", {{"path", a}});
  ASSERT_TRUE(st.ok());
  EXPECT_EQ((*st)["size"], 3);
  EXPECT_EQ((*st)["isFile"], true);
  EXPECT_EQ((*st)["isSymlink"], false);
  auto folder = run("stat", {{"path", data}});
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ((*folder)["isDirectory"], true);
  ASSERT_TRUE(run("mkdir", {{"path", data + "/d"}}).ok());
  // mkdir without the recursive option fails on an existing folder with its own message.
  EXPECT_EQ(run("mkdir", {{"path", data + "/d"}}).error(), "cannot create folder " + data + "/d: it exists");
  auto list = run("read_dir", {{"path", data}});
  ASSERT_TRUE(list.ok());
  // Two entries after the rename, a.bin and the folder d. The test expects a.bin first.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]["name"], "a.bin");
  EXPECT_EQ((*list)[1]["isDirectory"], true);
  ASSERT_TRUE(run("write_text_file", {{"path", a}, {"data", "oi"}, {"options", {{"append", true}}}}).ok());
  // Append adds the two bytes of "oi" to the three already there: 3 + 2 = 5.
  EXPECT_EQ(fs::file_size(a), 5u);
  EXPECT_FALSE(run("read_text_file", {{"path", a}}).ok()) << "bytes 0,1,255 are not UTF-8";
  ASSERT_TRUE(run("write_text_file", {{"path", a}, {"data", "novo"}}).ok());
  EXPECT_EQ(slurp(a), "novo") << "a write without append replaces the file";
  // The scope folders themselves, made when missing.
  ASSERT_TRUE(run("mkdir", {{"path", logs}, {"options", {{"recursive", true}}}}).ok());
  // The log folder did not exist before the recursive mkdir. This write shows the folder it made
  // is inside the scope.
  ASSERT_TRUE(run("write_text_file", {{"path", logs + "/day.log"}, {"data", "x"}}).ok());
  ASSERT_TRUE(run("mkdir", {{"path", folders.config.string()}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_TRUE(fs::is_directory(folders.config));
  ASSERT_TRUE(run("remove", {{"path", data + "/d"}}).ok());
  // A second remove reports the missing entry instead of succeeding.
  EXPECT_EQ(run("remove", {{"path", data + "/d"}}).error(), "cannot remove " + data + "/d: no such file or folder");
}

TEST_F(FsScopeTest, UnsupportedCommandsAndBadDataTouchNothing) {
  // Unknown commands are refused by name with one fixed message, including names that look like
  // file commands.
  for (const char* cmd : {"watch", "open", "truncate", "scope-app-index", "lstat"}) {
    auto r = run(cmd, {{"path", data + "/a"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string("plugin:fs|") + cmd + " is not supported by this program");
  }
  // 256 does not fit in a byte. The whole write is refused and no file is created.
  EXPECT_FALSE(run("write_file", {{"path", data + "/a"}, {"data", {256}}}).ok());
  EXPECT_FALSE(fs::exists(folders.data / "a"));
}

}  // namespace
