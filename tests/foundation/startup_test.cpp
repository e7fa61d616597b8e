// Start-up as a user meets it: the test driver's start-up, the program's
// own, with HOME pointed at a temporary folder.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "hostile_files.h"
#include "main/installation.h"
#include "main/startup.h"
#include "plugins/app/app_state.h"
#include "temp_folder.h"

namespace somarel::startup {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// Bounds every run of the driver: a start-up that hangs is killed and shows
// as exit status 124; a runaway read stops at the memory limit (not under
// the sanitizers, whose shadow memory alone is larger than any such limit).
#ifdef SOMAREL_SANITIZED
#define SOMAREL_DRIVER_MEMORY_LIMIT ""
#else
#define SOMAREL_DRIVER_MEMORY_LIMIT "ulimit -v 4000000; "
#endif
constexpr const char* kDriverBound = SOMAREL_DRIVER_MEMORY_LIMIT "timeout -k 5 30 ";
// A run of thousands of saves, each synced to disk, is bounded by what they
// may take together on a slow disk shared with other tests, not by one start.
constexpr const char* kManySavesBound = SOMAREL_DRIVER_MEMORY_LIMIT "timeout -k 5 300 ";

struct DriverRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the driver with HOME=home and no XDG_DATA_HOME, from `cwd`.
DriverRun run_driver(const std::filesystem::path& home, const std::filesystem::path& installation,
               const std::string& args, const std::filesystem::path& cwd) {
  TempFolder capture;
  std::string command = "cd '" + cwd.string() + "' && " + std::string(kDriverBound) +
                        "env -u XDG_DATA_HOME HOME='" + home.string() + "' '" SOMAREL_INVOKE "' --installation '" + installation.string() + "' " + args +
                        " >'" + (capture.path() / "out").string() + "' 2>'" +
                        (capture.path() / "err").string() + "'";
  int raw = std::system(command.c_str());
  DriverRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = capture.read("out");
  run.err = capture.read("err");
  return run;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FoundationStartup, SixLinesAndTheDataFolder) {
  TempFolder home;
  home.write("installation.json", R"({"base_url":"http://127.0.0.1:9","anon_key":"anon-1","service_key":"service-1"})");
  DriverRun run = run_driver(home.path(), home.path() / "installation.json", "get_loja", home.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\"Lumeira\"\n");

  auto data_dir = home.path() / ".local" / "share" / "Somarel";
  EXPECT_TRUE(std::filesystem::is_directory(data_dir));
  EXPECT_TRUE(std::filesystem::exists(data_dir / "fechamento.db"));
  EXPECT_FALSE(std::filesystem::exists(data_dir / "config.json"));

  auto lines = lines_of(run.err);
  ASSERT_EQ(lines.size(), 6u) << run.err;
  const std::string stamp = R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z INFO  )";
  const std::string expected[] = {
      stamp + R"(somarel\] === Somarel \(WebKitGTK\) ===)",
      stamp + R"(somarel\] Data dir: )" + data_dir.string(),
      stamp + R"(somarel\] Supabase: keys carregadas .*instala.*)",
      stamp + R"(somarel::plugins::storage\] SQLite ready: )" + (data_dir / "fechamento.db").string(),
      stamp + R"(somarel::plugins::printer\] Printer plugin ready\. Use detectar_impressora\(\) ou configure manualmente\.)",
      stamp + R"(somarel\] Plugins inicializados: storage, supabase, printer)",
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
  }
  EXPECT_EQ(run.err.find("anon-1"), std::string::npos);
  EXPECT_EQ(run.err.find("service-1"), std::string::npos);

  // A second start on the existing folder logs the same lines.
  DriverRun again = run_driver(home.path(), home.path() / "installation.json", "get_loja", home.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(lines_of(again.err).size(), 6u);
}

TEST(FoundationStartup, KeyLineNamesTheSettingsFile) {
  TempFolder home;
  home.write("installation.json", R"({"base_url":"http://127.0.0.1:9","anon_key":"a","service_key":"s"})");
  auto data_dir = home.path() / ".local" / "share" / "Somarel";
  std::filesystem::create_directories(data_dir);
  std::ofstream(data_dir / "config.json") << R"({"SUPABASE_ANON_KEY":"file-anon","SUPABASE_SERVICE_KEY":"file-service"})";
  DriverRun run = run_driver(home.path(), home.path() / "installation.json", "get_loja", home.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Supabase: keys carregadas de config.json"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("file-anon"), std::string::npos);
}

TEST(FoundationStartup, NoInstallationKeysStartsAndSaysSo) {
  TempFolder home;
  DriverRun run = run_driver(home.path(), home.path() / "absent.json", "get_loja_fixa", home.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "null\n");
  EXPECT_NE(run.err.find("Supabase: keys carregadas: nenhuma"), std::string::npos) << run.err;
}

TEST(FoundationStartup, FileInTheWayOfTheDataFolderIsFatal) {
  TempFolder home;
  std::filesystem::create_directories(home.path() / ".local" / "share");
  std::ofstream(home.path() / ".local" / "share" / "Somarel") << "not a folder";
  DriverRun run = run_driver(home.path(), home.path() / "absent.json", "get_loja", home.path());
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.err.find("não foi possível criar diretório de dados: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("SQLite ready"), std::string::npos);
}

TEST(FoundationStartup, KeyPairCases) {
  Installation installation{"https://x", "inst-anon", "inst-service"};
  struct Case {
    const char* name;
    std::string file;  // empty: no file
    const char* anon;
    const char* service;
  } cases[] = {
      {"no file", "", "inst-anon", "inst-service"},
      {"both", R"({"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s"})", "a", "s"},
      {"blanks kept", R"({"SUPABASE_ANON_KEY":" a ","SUPABASE_SERVICE_KEY":"\ts"})", " a ", "\ts"},
      {"only anon", R"({"SUPABASE_ANON_KEY":"a"})", "inst-anon", "inst-service"},
      {"only service", R"({"SUPABASE_SERVICE_KEY":"s"})", "inst-anon", "inst-service"},
      {"one empty", R"({"SUPABASE_ANON_KEY":"","SUPABASE_SERVICE_KEY":"s"})", "inst-anon", "inst-service"},
      {"one a number", R"({"SUPABASE_ANON_KEY":5,"SUPABASE_SERVICE_KEY":"s"})", "inst-anon", "inst-service"},
      {"nested", R"({"x":{"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s"}})", "inst-anon", "inst-service"},
      {"byte-order mark", "\xEF\xBB\xBF" R"({"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s"})", "inst-anon", "inst-service"},
      {"array", R"([{"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s"}])", "inst-anon", "inst-service"},
      {"text after", R"({"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s"} x)", "inst-anon", "inst-service"},
      {"not UTF-8", "{\"SUPABASE_ANON_KEY\":\"a\xff\",\"SUPABASE_SERVICE_KEY\":\"s\"}", "inst-anon", "inst-service"},
      {"NUL bytes and text after",
       std::string(R"({"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s"})") + std::string(4, '\0') + "}{x",
       "inst-anon", "inst-service"},
      {"NUL inside the object",
       std::string(R"({"SUPABASE_ANON_KEY":"a",)") + '\0' + R"("SUPABASE_SERVICE_KEY":"s"})", "inst-anon",
       "inst-service"},
      {"repeated entry, the last a number", R"({"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s","SUPABASE_ANON_KEY":1})",
       "inst-anon", "inst-service"},
      {"repeated entry, the last a text", R"({"SUPABASE_ANON_KEY":1,"SUPABASE_SERVICE_KEY":"s","SUPABASE_ANON_KEY":"b"})",
       "b", "s"},
      {"deeply nested other member",
       R"({"x":)" + std::string(300, '[') + std::string(300, ']') + R"(,"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s"})",
       "a", "s"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    if (!c.file.empty()) folder.write("config.json", c.file);
    KeyPair keys = load_api_keys(app::read_config_file(folder.path() / "config.json"), installation);
    EXPECT_EQ(keys.anon_key, c.anon) << c.name;
    EXPECT_EQ(keys.service_key, c.service) << c.name;
  }
}

TEST(FoundationStartup, KeysAndInstallationOnHostileNodes) {
  const Installation installation{"https://x", "inst-anon", "inst-service"};
  testing::PseudoTerminal pty;
  for (const auto& node : testing::hostile_nodes(pty)) {
    TempFolder folder;
    const auto config = folder.path() / "config.json";
    const auto installation_file = folder.path() / "installation.json";
    if (!node.make(config) || !node.make(installation_file)) {
      std::printf("skipped (not permitted here): %s\n", node.name);
      continue;
    }
    const auto before = testing::snapshot(folder.path());
    auto keys = testing::within(10s, [config, installation] {
      return load_api_keys(app::read_config_file(config), installation);
    });
    if (!keys) {
      ADD_FAILURE() << node.name << ": the key pair did not come back";
      continue;
    }
    EXPECT_EQ(keys->source, KeySource::Installation) << node.name;
    EXPECT_EQ(keys->anon_key, "inst-anon") << node.name;
    auto read = testing::within(10s, [installation_file] { return load_installation(installation_file); });
    if (!read) {
      ADD_FAILURE() << node.name << ": the installation did not come back";
      continue;
    }
    EXPECT_EQ(read->base_url, "") << node.name;
    EXPECT_FALSE(read->has_key_pair()) << node.name;
    EXPECT_EQ(testing::snapshot(folder.path()), before) << node.name;
  }
}

// Both files may be kept elsewhere: a link at either name is followed to a
// regular file, and through the driver's start-up the settings and the key
// pair come from the linked config.json.
TEST(FoundationStartup, LinksAtTheTwoNamesAreFollowed) {
  TempFolder home;
  const auto data_dir = home.path() / ".local" / "share" / "Somarel";
  std::filesystem::create_directories(data_dir);
  std::filesystem::create_directories(home.path() / "elsewhere");
  home.write("elsewhere/config.json",
             R"({"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s","loja":"Ortelha","pdv_nome":"P",)"
             R"("operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})");
  home.write("elsewhere/installation.json",
             R"({"base_url":"https://h.invalid/","anon_key":"ia","service_key":"is"})");
  ASSERT_TRUE(testing::make_link(data_dir / "config.json", home.path() / "elsewhere/config.json"));
  ASSERT_TRUE(testing::make_link(home.path() / "installation.json", "elsewhere/installation.json"));

  Installation installation = load_installation(home.path() / "installation.json");
  EXPECT_EQ(installation.base_url, "https://h.invalid");
  EXPECT_EQ(installation.anon_key, "ia");
  EXPECT_EQ(installation.service_key, "is");
  KeyPair keys = load_api_keys(app::read_config_file(data_dir / "config.json"), installation);
  EXPECT_EQ(keys.source, KeySource::SettingsFile);
  EXPECT_EQ(keys.anon_key, "a");
  EXPECT_EQ(keys.service_key, "s");

  DriverRun run = run_driver(home.path(), home.path() / "installation.json", "get_loja", home.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\"Ortelha\"\n");
  EXPECT_NE(run.err.find("Supabase: keys carregadas de config.json"), std::string::npos) << run.err;
}

// Start-up opens config.json once, for the key pair and the settings alike:
// two reads could take the halves from two files when another copy saves
// in between.
TEST(FoundationStartup, ConfigIsReadOnce) {
  TempFolder home;
  const auto data_dir = home.path() / ".local" / "share" / "Somarel";
  std::filesystem::create_directories(data_dir);
  std::ofstream(data_dir / "config.json") << R"({"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s"})";
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, data_dir.c_str(), IN_OPEN), 0);
  DriverRun run = run_driver(home.path(), home.path() / "absent.json", "get_loja", home.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The driver has ended, so every event of its run is queued.
  int opens = 0;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && std::string(event->name) == "config.json") ++opens;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(opens, 1);
}

TEST(FoundationStartup, InstallationFileForms) {
  struct Case {
    const char* name;
    std::string file;
    const char* base_url;
    const char* anon;
    const char* service;
  } cases[] = {
      {"all three", R"({"base_url":"https://h/","anon_key":"a","service_key":"s"})", "https://h", "a", "s"},
      {"other members and kinds", R"({"x":[1,{}],"base_url":"https://h//","anon_key":5,"service_key":"s"})",
       "https://h", "", "s"},
      {"NUL bytes and text after",
       std::string(R"({"base_url":"https://h","anon_key":"a","service_key":"s"})") + std::string(2, '\0') + "zz",
       "", "", ""},
      {"text after the value", R"({"base_url":"https://h","anon_key":"a","service_key":"s"} {})", "", "", ""},
      {"byte-order mark", "\xEF\xBB\xBF" R"({"base_url":"https://h","anon_key":"a","service_key":"s"})",
       "https://h", "a", "s"},
      {"two byte-order marks",
       "\xEF\xBB\xBF\xEF\xBB\xBF" R"({"base_url":"https://h","anon_key":"a","service_key":"s"})", "", "", ""},
      {"an array", R"([{"base_url":"https://h","anon_key":"a","service_key":"s"}])", "", "", ""},
      {"cut short", R"({"base_url":"https://h","anon_key":"a","serv)", "", "", ""},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    folder.write("installation.json", c.file);
    Installation installation = load_installation(folder.path() / "installation.json");
    EXPECT_EQ(installation.base_url, c.base_url) << c.name;
    EXPECT_EQ(installation.anon_key, c.anon) << c.name;
    EXPECT_EQ(installation.service_key, c.service) << c.name;
  }
}

// The whole start-up of the driver with something hostile at either name:
// it answers, with the default settings, and leaves the thing as it was.
TEST(FoundationStartup, StartsUpPastHostileFiles) {
  namespace fs = std::filesystem;
  testing::PseudoTerminal pty;
  auto nodes = testing::hostile_nodes(pty);
  // A read of /dev/zero never ends; only the driver, under its bounds,
  // meets it.
  nodes.push_back({"link to /dev/zero", [](const fs::path& at) { return testing::make_link(at, "/dev/zero"); }});
  nodes.push_back({"device node like /dev/zero",
                   [](const fs::path& at) { return testing::make_device_like(at, "/dev/zero"); }});
  for (const char* which : {"config.json", "installation.json"}) {
    for (const auto& node : nodes) {
      TempFolder home;
      const fs::path data_dir = home.path() / ".local" / "share" / "Somarel";
      fs::create_directories(data_dir);
      const bool at_config = std::string(which) == "config.json";
      const fs::path at = at_config ? data_dir / "config.json" : home.path() / "installation.json";
      if (!at_config) {
        std::ofstream(data_dir / "config.json")
            << R"({"SUPABASE_ANON_KEY":"fa","SUPABASE_SERVICE_KEY":"fs"})";
      } else {
        home.write("installation.json", R"({"base_url":"http://127.0.0.1:9","anon_key":"ia","service_key":"is"})");
      }
      if (!node.make(at)) {
        std::printf("skipped (not permitted here): %s at %s\n", node.name, which);
        continue;
      }
      const auto before = testing::snapshot(at.parent_path());
      DriverRun run = run_driver(home.path(), home.path() / "installation.json", "get_config", home.path());
      const std::string row = std::string(node.name) + " at " + which;
      if (run.status != 0) {
        ADD_FAILURE() << row << ": exit status " << run.status << ": " << run.err;
        continue;
      }
      EXPECT_EQ(run.out,
                R"({"loja":"Lumeira","pdv_nome":"PDV-01","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})"
                "\n")
          << row;
      // The other file still gives its keys; the hostile one gives none.
      EXPECT_NE(run.err.find(at_config ? "Supabase: keys carregadas da instalação"
                                       : "Supabase: keys carregadas de config.json"),
                std::string::npos)
          << row << ": " << run.err;
      auto after = testing::snapshot(at.parent_path());
      if (at_config) {
        // The store made its files; everything else stands as it was.
        for (auto it = after.begin(); it != after.end();) {
          it = it->first.starts_with("fechamento.db") && !before.count(it->first) ? after.erase(it) : ++it;
        }
      }
      EXPECT_EQ(after, before) << row;
    }
  }
}

// What a settings save cut short leaves in the data folder is removed at
// start: the program's own temporary files only (a save in flight holds its
// own locked, see the race below), whatever else stands at or near such a
// name stays as it was.
TEST(FoundationStartup, StaleSettingsTemporariesAreRemovedAtStart) {
  namespace fs = std::filesystem;
  const std::string temp = ".config.json.tmp-";
  struct Case {
    const char* name;
    std::string at;  // the name in the data folder
    bool removed;
    // Makes it at `at` (and whatever it needs in `elsewhere`); false when
    // the system does not permit it here.
    std::function<bool(const fs::path& at, const fs::path& elsewhere)> make;
  };
  auto own_file = [](mode_t mode) {
    return [mode](const fs::path& at, const fs::path&) {
      std::ofstream(at) << R"({"loja":"Meio)";  // a save cut off halfway
      return ::chmod(at.c_str(), mode) == 0;
    };
  };
  // Descriptors of files held locked as a running save holds its own.
  std::vector<int> held;
  const Case cases[] = {
      {"own file left by a killed save", temp + "0123456789ab", true, own_file(0644)},
      {"own file a running save holds locked", temp + "0123456789cd", false,
       [&held](const fs::path& at, const fs::path&) {
         std::ofstream(at) << R"({"loja":"Meio)";
         const int fd = ::open(at.c_str(), O_WRONLY | O_CLOEXEC);
         if (fd < 0) return false;
         held.push_back(fd);
         return ::flock(fd, LOCK_EX) == 0;
       }},
      // Only a file that opens can be locked to tell it from a save in
      // flight: without read permission only root, who opens it all the
      // same, removes it.
      {"own file without any permission", temp + "a1b2c3d4e5f6", ::geteuid() == 0, own_file(0)},
      {"own empty file", temp + "ffffffffffff", true,
       [](const fs::path& at, const fs::path&) { return std::ofstream(at).good(); }},
      {"another user's file", temp + "00000000beef", false,
       [](const fs::path& at, const fs::path&) {
         std::ofstream(at) << "theirs";
         return ::chown(at.c_str(), 65534, 65534) == 0;
       }},
      {"link to a file elsewhere", temp + "0000000000aa", false,
       [](const fs::path& at, const fs::path& elsewhere) {
         std::ofstream(elsewhere / "target") << "kept";
         return testing::make_link(at, elsewhere / "target");
       }},
      {"dangling link", temp + "0000000000bb", false,
       [](const fs::path& at, const fs::path& elsewhere) { return testing::make_link(at, elsewhere / "none"); }},
      {"folder", temp + "0000000000cc", false,
       [](const fs::path& at, const fs::path&) {
         fs::create_directory(at);
         return std::ofstream(at / "inside").good();
       }},
      {"FIFO", temp + "0000000000dd", false, [](const fs::path& at, const fs::path&) { return testing::make_fifo(at); }},
      {"too few digits", temp + "0123456789a", false, own_file(0644)},
      {"too many digits", temp + "0123456789abc", false, own_file(0644)},
      {"capital digits", temp + "0123456789AB", false, own_file(0644)},
      {"not hex", temp + "0123456789xz", false, own_file(0644)},
      {"without the leading dot", "config.json.tmp-0123456789ab", false, own_file(0644)},
      {"another file's temporary", ".fechamento.db.tmp-0123456789ab", false, own_file(0644)},
  };
  for (const Case& c : cases) {
    TempFolder home;
    TempFolder elsewhere;
    home.write("installation.json", R"({"base_url":"http://127.0.0.1:9","anon_key":"a","service_key":"s"})");
    const fs::path data_dir = home.path() / ".local" / "share" / "Somarel";
    fs::create_directories(data_dir);
    std::ofstream(data_dir / "config.json")
        << R"({"loja":"Antiga","pdv_nome":"PDV-02","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})";
    if (!c.make(data_dir / c.at, elsewhere.path())) {
      std::printf("skipped (not permitted here): %s\n", c.name);
      continue;
    }
    auto expected = testing::snapshot(data_dir);
    if (c.removed) expected.erase(c.at);
    const auto elsewhere_before = testing::snapshot(elsewhere.path());
    DriverRun run = run_driver(home.path(), home.path() / "installation.json", "get_loja", home.path());
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, "\"Antiga\"\n") << c.name;
    auto after = testing::snapshot(data_dir);
    std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("fechamento.db"); });
    EXPECT_EQ(after, expected) << c.name;
    EXPECT_EQ(testing::snapshot(elsewhere.path()), elsewhere_before) << c.name;
    for (int fd : held) ::close(fd);
    held.clear();
  }
}

// A save after such a start writes the settings and leaves no temporary.
TEST(FoundationStartup, SaveAfterRemovingAStaleTemporary) {
  TempFolder home;
  const auto data_dir = home.path() / ".local" / "share" / "Somarel";
  std::filesystem::create_directories(data_dir);
  std::ofstream(data_dir / ".config.json.tmp-0123456789ab") << "{";
  DriverRun run = run_driver(home.path(), home.path() / "absent.json",
                             "set_loja '{\"loja\":\"Nova\"}'", home.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> names = testing::names_in(data_dir);
  std::erase_if(names, [](const std::string& name) { return name.starts_with("fechamento.db"); });
  EXPECT_EQ(names, std::set<std::string>{"config.json"});
  DriverRun read = run_driver(home.path(), home.path() / "absent.json", "get_loja", home.path());
  EXPECT_EQ(read.out, "\"Nova\"\n") << read.err;
}

// A settings save in a child process, stopped as it writes its temporary
// file, the last step before the rename: the child's file-size limit stops
// that write, and the child then waits, still holding the temporary locked,
// until it is killed. `stopped()` is false when the save never got there.
class StoppedSave {
 public:
  explicit StoppedSave(const std::filesystem::path& config_path) {
    int report[2];
    if (::pipe(report) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(report[0]);
      report_fd_ = report[1];
      struct sigaction on_limit = {};
      on_limit.sa_handler = [](int) {
        (void)!::write(report_fd_, "s", 1);
        for (;;) ::pause();
      };
      ::sigaction(SIGXFSZ, &on_limit, nullptr);
      app::AppState state;
      state.config_path = config_path;
      state.app_config = app::load_app_config(config_path);
      state.app_config.loja = "Nova";
      // Well short of the record's text, which runs to some 200 bytes.
      const rlimit limit{64, 64};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      (void)app::write_app_config(state);
      ::_exit(3);  // the save ended, which it must not have
    }
    ::close(report[1]);
    if (pid_ < 0) {
      ::close(report[0]);
      return;
    }
    pollfd wait{report[0], POLLIN, 0};
    char got = 0;
    stopped_ = ::poll(&wait, 1, 10000) == 1 && ::read(report[0], &got, 1) == 1;
    ::close(report[0]);
  }
  ~StoppedSave() { kill(); }
  StoppedSave(const StoppedSave&) = delete;
  StoppedSave& operator=(const StoppedSave&) = delete;

  bool stopped() const { return stopped_; }
  // Kills the child (a save cut short) and waits for its end.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static inline int report_fd_ = -1;
  pid_t pid_ = -1;
  bool stopped_ = false;
};

// When config.json is a link, a save writes its temporary file beside the
// link's end, under that file's name; a start after a save cut short
// removes it there too, by the rule of the data folder: never one a running
// save holds locked, never a look-alike name, never through a link.
TEST(FoundationStartup, StaleTemporariesBesideALinkedConfigAreRemovedAtStart) {
  namespace fs = std::filesystem;
  const std::string kFormer =
      R"({"SUPABASE_ANON_KEY":"a","SUPABASE_SERVICE_KEY":"s","loja":"Antiga","pdv_nome":"PDV-02",)"
      R"("operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})";
  // How config.json in the data folder leads to kept/real.json under the
  // test's home; the start runs from the home, not from the data folder.
  struct LinkCase {
    const char* name;
    std::function<bool(const fs::path& config, const fs::path& kept)> make;
  } links[] = {
      {"absolute link",
       [](const fs::path& config, const fs::path& kept) { return testing::make_link(config, kept / "real.json"); }},
      {"relative link",
       [](const fs::path& config, const fs::path&) {
         return testing::make_link(config, "../../../kept/real.json");
       }},
      {"relative link through a second link",
       [](const fs::path& config, const fs::path& kept) {
         return testing::make_link(kept / "hop.json", "real.json") &&
                testing::make_link(config, "../../../kept/hop.json");
       }},
  };
  const std::regex kTemporary(R"(\.real\.json\.tmp-[0-9a-f]{12})");
  auto temporaries_in = [&](const std::map<std::string, std::string>& seen) {
    std::vector<std::string> names;
    for (const auto& [name, what] : seen)
      if (std::regex_match(name, kTemporary)) names.push_back(name);
    return names;
  };
  struct Situation {
    const char* name;
    bool save_killed;     // a save through the link killed before its rename
    bool save_in_flight;  // a save through the link stopped there, still running
    bool look_alikes;     // names near a temporary's, and a link at one
    bool read_only;       // the linked file's folder on a read-only file system
    bool removed;         // the one temporary of real.json goes at start
  } situations[] = {
      {"save killed before its rename", true, false, false, false, true},
      {"save in flight", false, true, false, false, false},
      {"look-alike names", false, false, true, false, false},
      {"save killed, folder read-only since", true, false, false, true, false},
  };
  for (const LinkCase& link : links) {
    for (const Situation& situation : situations) {
      const std::string row = std::string(link.name) + ", " + situation.name;
      TempFolder home;
      const fs::path data_dir = home.path() / ".local" / "share" / "Somarel";
      const fs::path kept = home.path() / "kept";
      fs::create_directories(data_dir);
      fs::create_directories(kept);
      testing::Mount mount;
      if (situation.read_only) {
        mount = testing::Mount::tmpfs(kept, "1m");
        if (!mount.mounted()) {
          std::printf("skipped (not permitted here): %s\n", row.c_str());
          continue;
        }
      }
      home.write("kept/real.json", kFormer);
      home.write("kept/other.json", "other");
      ASSERT_TRUE(link.make(data_dir / "config.json", kept)) << row;

      std::optional<StoppedSave> save;
      if (situation.save_killed || situation.save_in_flight) {
        save.emplace(data_dir / "config.json");
        ASSERT_TRUE(save->stopped()) << row;
        if (situation.save_killed) save->kill();
      }
      if (situation.look_alikes) {
        // Near the pattern but no temporary of real.json: never removed.
        for (const char* name : {".real.json.tmp-0123456789AB", ".real.json.tmp-0123456789abc",
                                 "real.json.tmp-0123456789ab", ".config.json.tmp-0123456789ab",
                                 ".hop.json.tmp-0123456789ab", ".other.json.tmp-0123456789ab"}) {
          home.write(std::string("kept/") + name, R"({"loja":"Meio)");
        }
        // The pattern's name on a link: neither it nor its end is touched.
        ASSERT_TRUE(testing::make_link(kept / ".real.json.tmp-0000000000aa", kept / "other.json")) << row;
      }
      if (situation.read_only) {
        ASSERT_TRUE(mount.make_read_only()) << row;
      }
      const auto before = testing::snapshot(kept);
      // One name of the pattern each row: the save's temporary, beside the
      // link's end and not in the data folder, or the link.
      const auto left = temporaries_in(before);
      ASSERT_EQ(left.size(), 1u) << row;
      EXPECT_EQ(testing::names_in(data_dir), std::set<std::string>{"config.json"}) << row;
      auto expected = before;
      if (situation.removed) expected.erase(left[0]);

      DriverRun run = run_driver(home.path(), home.path() / "absent.json", "get_loja", home.path());
      ASSERT_EQ(run.status, 0) << row << ": " << run.err;
      EXPECT_EQ(run.out, "\"Antiga\"\n") << row;
      EXPECT_EQ(testing::snapshot(kept), expected) << row;
      std::set<std::string> names = testing::names_in(data_dir);
      std::erase_if(names, [](const std::string& name) { return name.starts_with("fechamento.db"); });
      EXPECT_EQ(names, std::set<std::string>{"config.json"}) << row;
    }
  }
}

// Runs `command` with /bin/sh, apart from the test's own process; its exit
// status, or -1 when it did not exit.
int run_shell(const std::string& command) {
  pid_t pid = 0;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    return -1;
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A save in flight is never taken for one cut short: one copy saves the
// shop 3,000 times while 300 other copies start on the same data folder,
// each start clearing the stale temporaries. Every save answers ok, every
// start reads a whole record, and the last value is the one in the file.
TEST(FoundationStartup, SavesSurviveCopiesStartingOnTheSameFolder) {
  namespace fs = std::filesystem;
  constexpr int kSaves = 3000;
  constexpr int kStarts = 300;
  constexpr int kStarters = 3;
  TempFolder folder;
  const fs::path data = folder.path() / "data";
  const std::string program = "'" SOMAREL_INVOKE "' --installation '" + (folder.path() / "absent.json").string() +
                              "' --data-dir '" + data.string() + "' ";
  const std::string driver = kDriverBound + program;
  // The folder and the store exist before the race starts.
  ASSERT_EQ(run_shell(driver + "get_loja >/dev/null 2>&1"), 0);
  {
    std::ofstream lines(folder.path() / "saves");
    for (int i = 0; i < kSaves; ++i) lines << "set_loja {\"loja\":\"L-" << i << "\"}\n";
  }
  std::atomic<bool> saving = true;
  int saver_status = -1;
  std::thread saver([&] {
    saver_status = run_shell(kManySavesBound + program + "--stdin <'" + (folder.path() / "saves").string() + "' >'" +
                             (folder.path() / "answers").string() + "' 2>/dev/null");
    saving = false;
  });
  std::atomic<int> starts = 0;
  std::vector<std::thread> starters;
  for (int t = 0; t < kStarters; ++t) {
    starters.emplace_back([&, t] {
      const std::string out = (folder.path() / ("start-" + std::to_string(t))).string();
      for (int n; saving && (n = starts++) < kStarts;) {
        const int status = run_shell(driver + "get_loja >>'" + out + "' 2>/dev/null");
        EXPECT_EQ(status, 0) << "start " << n;
      }
    });
  }
  for (auto& starter : starters) starter.join();
  saver.join();
  ASSERT_EQ(saver_status, 0);

  // A positive control of the overlap: the starts ran while the saves did.
  std::printf("starts during the saves: %d\n", std::min(starts.load(), kStarts));
  EXPECT_GT(starts.load(), kStarters) << "no start overlapped the saves";
  const std::string answers = folder.read("answers");
  int answered_ok = 0, shown = 0;
  for (const std::string& line : lines_of(answers)) {
    if (line == "ok null") {
      ++answered_ok;
    } else if (++shown <= 5) {
      ADD_FAILURE() << "save answered: " << line;
    }
  }
  EXPECT_EQ(answered_ok, kSaves);
  EXPECT_EQ(app::load_app_config(data / "config.json").loja, "L-" + std::to_string(kSaves - 1));
  for (int t = 0; t < kStarters; ++t) {
    for (const std::string& line : lines_of(folder.read("start-" + std::to_string(t)))) {
      EXPECT_TRUE(std::regex_match(line, std::regex(R"re("(Lumeira|L-\d+)")re"))) << line;
    }
  }
  std::set<std::string> names = testing::names_in(data);
  std::erase_if(names, [](const std::string& name) { return name.starts_with("fechamento.db"); });
  EXPECT_EQ(names, std::set<std::string>{"config.json"});
}

TEST(FoundationStartup, DriverUsageErrorsStartNothing) {
  const char* cases[] = {
      "--help",
      "-h",
      "get_loja --help",
      "--data-dir DATA --help",
      "--data-dir DATA --frob get_loja",
      "--data-dir DATA get_loja --frob",
      "-x",
      "--data-dir",
      "--data-dir DATA",
      "--data-dir DATA get_loja '{x'",
      "--data-dir DATA --stdin get_loja",
      "--data-dir DATA get_loja '{}' extra",
      // A value that begins with "--" is the next option, not the value.
      "--data-dir --stdin get_loja",
      "--data-dir --stdin",
      "--data-dir -- get_loja",
      "--data-dir --bytes get_loja",
      "--data-dir --data-dir DATA get_loja",
      "--installation --data-dir DATA get_loja",
      "--data-dir DATA --installation --stdin",
      "--data-dir '' get_loja",
  };
  for (const char* args : cases) {
    TempFolder home;
    std::string line = std::regex_replace(args, std::regex("DATA"), (home.path() / "data").string());
    DriverRun run = run_driver(home.path(), home.path() / "absent.json", line, home.path());
    EXPECT_EQ(run.status, 2) << args << ": " << run.err;
    EXPECT_EQ(run.out, "") << args;
    EXPECT_NE(run.err.find("usage: somarel-invoke"), std::string::npos) << args << ": " << run.err;
    EXPECT_EQ(run.err.find("Somarel ("), std::string::npos) << args << ": started up";
    EXPECT_EQ(testing::names_in(home.path()), std::set<std::string>()) << args;
  }
}

// The positive control of the table above: a folder whose name begins with
// one "-" is a value, taken and created.
TEST(FoundationStartup, DriverTakesAValueWithOneDash) {
  TempFolder home;
  DriverRun run = run_driver(home.path(), home.path() / "absent.json", "--data-dir -dados get_loja", home.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\"Lumeira\"\n");
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "-dados"));
}

}  // namespace
}  // namespace somarel::startup
