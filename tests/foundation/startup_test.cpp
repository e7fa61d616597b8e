// Start-up as a user meets it: the real start-up of the test driver (the same
// steps 1 to 9 as the program) with HOME pointed at a temporary folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <vector>

#include "main/installation.h"
#include "main/startup.h"
#include "temp_folder.h"

namespace somarel::startup {
namespace {

using testing::TempFolder;

struct DriverRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the driver with HOME=home and no XDG_DATA_HOME, from `cwd`.
DriverRun run_driver(const std::filesystem::path& home, const std::filesystem::path& installation,
               const std::string& args, const std::filesystem::path& cwd) {
  TempFolder capture;
  std::string command = "cd '" + cwd.string() + "' && env -u XDG_DATA_HOME HOME='" + home.string() +
                        "' '" SOMAREL_INVOKE "' --installation '" + installation.string() + "' " + args +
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
  };
  for (const auto& c : cases) {
    TempFolder folder;
    if (!c.file.empty()) folder.write("config.json", c.file);
    KeyPair keys = load_api_keys(folder.path() / "config.json", installation);
    EXPECT_EQ(keys.anon_key, c.anon) << c.name;
    EXPECT_EQ(keys.service_key, c.service) << c.name;
  }
}

}  // namespace
}  // namespace somarel::startup
