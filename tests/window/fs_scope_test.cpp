// The file-access scope: every path is made canonical before the check, so
// "..", deeper folders and links out of the application folders are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/fs_scope.h"
#include "shell/plugin_fs.h"

using namespace somarel::shell;
namespace fs = std::filesystem;

namespace {

class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/somarel-fs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    folders = {root / "config" / "id", root / "data" / "id", root / "data" / "id",
               root / "cache" / "id", root / "data" / "id" / "logs"};
    fs::create_directories(folders.data);
    auto s = resolve_scope(default_permissions().fs_scope, folders);
    ASSERT_TRUE(s.ok()) << s.error();
    scope = *s;
    std::ofstream(root / "secret.txt") << "secret";
  }
  void TearDown() override { fs::remove_all(root); }

  somarel::Result<somarel::json::Value> run(const std::string& cmd, somarel::json::Value args) {
    return run_fs_command(scope, cmd, args);
  }

  fs::path root;
  AppFolders folders;
  FsScope scope;
};

TEST_F(FsScopeTest, PathsInsideTheFoldersPassOthersAreRefused) {
  const std::string data = folders.data.string();
  fs::create_directories(folders.data / "sub");
  fs::create_symlink(root, folders.data / "out");
  std::ofstream(folders.data / "sub" / "deeper.txt") << "x";
  fs::create_symlink(folders.data / "sub" / "deeper.txt", folders.data / "in");
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {data, true},
      {data + "/a.txt", true},
      {data + "/./a.txt", true},
      {data + "/sub/../a.txt", true},
      {folders.config.string() + "/x", true},  // need not exist yet
      {folders.cache.string() + "/x", true},
      {data + "/../secret.txt", false},
      {data + "/sub/../../secret.txt", false},
      {data + "/nope/../../secret.txt", false},
      {data + "/sub/deeper.txt", false},       // "/*" is one level only
      {data + "/out/secret.txt", false},       // a link out
      {data + "/in", false},                   // a link to a deeper file
      {root.string() + "/secret.txt", false},
      {"a.txt", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(check_path(scope, c.path).ok(), c.allowed) << c.path;
}

TEST_F(FsScopeTest, BrokenLinkIsRefusedSoNothingIsCreatedOutside) {
  fs::create_symlink(root / "created-outside.txt", folders.data / "dangling");
  auto r = run("write_text_file", {{"path", (folders.data / "dangling").string()}, {"data", "x"}});
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(fs::exists(root / "created-outside.txt"));
}

TEST_F(FsScopeTest, CommandsWorkInsideTheScope) {
  const std::string a = (folders.data / "a.bin").string();
  const std::string b = (folders.data / "b.bin").string();
  ASSERT_TRUE(run("write_file", {{"path", a}, {"data", {0, 1, 255}}}).ok());
  auto bytes = run("read_file", {{"path", a}});
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, somarel::json::Value({0, 1, 255}));
  ASSERT_TRUE(run("copy_file", {{"fromPath", a}, {"toPath", b}}).ok());
  ASSERT_TRUE(run("remove", {{"path", a}}).ok());
  EXPECT_EQ(*run("exists", {{"path", a}}), false);
  ASSERT_TRUE(run("rename", {{"oldPath", b}, {"newPath", a}}).ok());
  auto st = run("stat", {{"path", a}});
  ASSERT_TRUE(st.ok());
  EXPECT_EQ((*st)["size"], 3);
  EXPECT_EQ((*st)["isFile"], true);
  ASSERT_TRUE(run("mkdir", {{"path", (folders.data / "d").string()}}).ok());
  auto list = run("read_dir", {{"path", folders.data.string()}});
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]["name"], "a.bin");
  EXPECT_EQ((*list)[1]["isDirectory"], true);
  ASSERT_TRUE(run("write_text_file", {{"path", a}, {"data", "oi"}, {"options", {{"append", true}}}}).ok());
  EXPECT_EQ(fs::file_size(a), 5u);
  EXPECT_FALSE(run("read_text_file", {{"path", a}}).ok()) << "bytes 0,1,255 are not UTF-8";
}

TEST_F(FsScopeTest, RefusedAndUnsupportedCommandsTouchNothing) {
  auto out = run("write_text_file", {{"path", (folders.data / ".." / "x.txt").string()}, {"data", "x"}});
  EXPECT_FALSE(out.ok());
  EXPECT_FALSE(fs::exists(folders.data.parent_path() / "x.txt"));
  auto rename = run("rename", {{"oldPath", (root / "secret.txt").string()},
                               {"newPath", (folders.data / "s.txt").string()}});
  EXPECT_FALSE(rename.ok());
  EXPECT_TRUE(fs::exists(root / "secret.txt"));
  for (const char* cmd : {"watch", "open", "truncate", "scope-app-index", "lstat"}) {
    auto r = run(cmd, {{"path", (folders.data / "a").string()}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string("plugin:fs|") + cmd + " is not supported by this program");
  }
  EXPECT_FALSE(run("write_file", {{"path", (folders.data / "a").string()}, {"data", {256}}}).ok());
}

}  // namespace
