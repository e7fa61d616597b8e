// The settings record: the file forms read and written, and the five
// commands through the router.
#include <gtest/gtest.h>

#include "hostile_files.h"
#include "main/router.h"
#include "plugins/app/app_state.h"
#include "temp_folder.h"

namespace somarel::app {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

constexpr const char* kDefaultJson =
    R"({"loja":"Lumeira","pdv_nome":"PDV-01","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})";

TEST(FoundationSettings, FileFormsAsRead) {
  struct Case {
    const char* name;
    std::string file;  // empty: no file
    const char* expected;
  } cases[] = {
      {"no file", "", kDefaultJson},
      {"object with extra members",
       R"({"SUPABASE_ANON_KEY":"a","loja":"Ortelha","pdv_nome":"P","operador_default":"Ana","turno_default":"manha","sync_automatico":false,"auto_open_printer":true,"x":[1,{}]})",
       R"({"loja":"Ortelha","pdv_nome":"P","operador_default":"Ana","turno_default":"manha","sync_automatico":false,"auto_open_printer":true})"},
      {"loja_fixa set",
       R"({"loja":"L","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false,"loja_fixa":true})",
       R"({"loja":"L","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false,"loja_fixa":true})"},
      {"array of seven, last null", R"(["L","P","o","t",false,true,null])",
       R"({"loja":"L","pdv_nome":"P","operador_default":"o","turno_default":"t","sync_automatico":false,"auto_open_printer":true})"},
      {"boolean as text",
       R"({"loja":"L","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":"true","auto_open_printer":false})",
       kDefaultJson},
      {"loja twice",
       R"({"loja":"L","loja":"M","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})",
       kDefaultJson},
      {"missing pdv_nome",
       R"({"loja":"L","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})",
       kDefaultJson},
      {"array of six", R"(["L","P","o","t",false,true])", kDefaultJson},
      {"byte-order mark",
       "\xEF\xBB\xBF" R"({"loja":"L","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})",
       kDefaultJson},
      {"not UTF-8",
       "{\"loja\":\"L\xff\",\"pdv_nome\":\"P\",\"operador_default\":\"\",\"turno_default\":\"\",\"sync_automatico\":true,\"auto_open_printer\":false}",
       kDefaultJson},
      {"text after the value",
       R"({"loja":"L","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false} x)",
       kDefaultJson},
      {"a number", "42", kDefaultJson},
      {"NUL bytes and text after the value",
       std::string(R"({"loja":"L","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})") +
           std::string(3, '\0') + "garbage",
       kDefaultJson},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    if (!c.file.empty()) folder.write("config.json", c.file);
    AppConfig config = load_app_config(folder.path() / "config.json");
    EXPECT_EQ(app_config_json(config), c.expected) << c.name;
    if (c.file.empty()) {
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "config.json"));
    }
  }
}

class FoundationSettingsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.config_path = folder_.path() / "config.json";
    state_.app_config = load_app_config(state_.config_path);
  }
  router::Answer call(const char* name, const char* args) {
    router::Answer answer;
    router::Payload payload{false, json::Value::parse(args)};
    EXPECT_TRUE(router::invoke_handler({nullptr, nullptr, &state_}, name, payload, answer)) << name;
    return answer;
  }
  TempFolder folder_;
  AppState state_;
};

TEST_F(FoundationSettingsCommands, SaveWritesThePrettyRecordAlone) {
  folder_.write("config.json",
                R"({"SUPABASE_ANON_KEY":"k1","SUPABASE_SERVICE_KEY":"k2","loja":"L","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})");
  state_.app_config = load_app_config(state_.config_path);
  auto answer = call("set_loja", R"({"loja":"São \"Jo\\ão\"\n"})");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "null");
  EXPECT_EQ(folder_.read("config.json"),
            "{\n"
            "  \"loja\": \"São \\\"Jo\\\\ão\\\"\\n\",\n"
            "  \"pdv_nome\": \"P\",\n"
            "  \"operador_default\": \"\",\n"
            "  \"turno_default\": \"\",\n"
            "  \"sync_automatico\": true,\n"
            "  \"auto_open_printer\": false\n"
            "}");
  EXPECT_EQ(call("get_loja", "{}").text, "\"São \\\"Jo\\\\ão\\\"\\n\"");
  // Read back unchanged at the next start.
  EXPECT_EQ(load_app_config(state_.config_path).loja, "São \"Jo\\ão\"\n");
}

TEST_F(FoundationSettingsCommands, SetConfigAndLojaFixa) {
  auto with = call("set_config",
                   R"({"cfg":{"loja":"Ortelha","pdv_nome":"P2","operador_default":"Ana","turno_default":"tarde","sync_automatico":false,"auto_open_printer":true,"loja_fixa":true}})");
  ASSERT_TRUE(with.ok) << with.text;
  EXPECT_EQ(call("get_config", "{}").text,
            R"({"loja":"Ortelha","pdv_nome":"P2","operador_default":"Ana","turno_default":"tarde","sync_automatico":false,"auto_open_printer":true,"loja_fixa":true})");
  EXPECT_NE(folder_.read("config.json").find("\"auto_open_printer\": true,\n  \"loja_fixa\": true\n}"), std::string::npos);
  EXPECT_EQ(call("get_loja_fixa", "{}").text, "null");

  auto without = call("set_config", R"({"cfg":["L","P","","",true,false,null]})");
  ASSERT_TRUE(without.ok) << without.text;
  EXPECT_EQ(folder_.read("config.json").find("loja_fixa"), std::string::npos);
  EXPECT_EQ(call("get_config", "{}").text.find("loja_fixa"), std::string::npos);
}

TEST_F(FoundationSettingsCommands, InvalidCfgChangesNothing) {
  struct Case {
    const char* args;
    const char* cause;
  } cases[] = {
      {R"({"cfg":{"loja":"L","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false}})",
       "missing field `pdv_nome`"},
      {R"({"cfg":["L","P","","",true,false]})", "invalid length 6, expected struct AppConfig with 7 elements"},
      {R"({"cfg":5})", "invalid type: integer `5`, expected struct AppConfig"},
      {R"({})", "command set_config missing required key cfg"},
  };
  for (const auto& c : cases) {
    auto answer = call("set_config", c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, std::string("invalid args `cfg` for command `set_config`: ") + c.cause) << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(state_.config_path));
  EXPECT_EQ(call("get_config", "{}").text, kDefaultJson);
}

TEST_F(FoundationSettingsCommands, SaveFailureAnswersTheSystemText) {
  state_.config_path = folder_.path() / "missing-folder" / "config.json";
  auto answer = call("set_loja", R"({"loja":"Nova"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "No such file or directory (os error 2)");
  // The record in memory keeps the new value.
  EXPECT_EQ(call("get_loja", "{}").text, "\"Nova\"");
}

TEST_F(FoundationSettingsCommands, BrokenLockAnswersLockError) {
  state_.lock_broken = true;
  EXPECT_EQ(call("get_loja", "{}").text, "lock error");
  EXPECT_EQ(call("set_loja", R"({"loja":"x"})").text, "lock error");
  EXPECT_EQ(call("get_loja_fixa", "{}").text, "null");
  EXPECT_FALSE(std::filesystem::exists(state_.config_path));
}

// One settings command through the router on `state`; nothing when it has
// not answered within 10 s.
std::optional<router::Answer> call_within(std::shared_ptr<AppState> state, std::string name,
                                          std::string args) {
  return testing::within(10s, [state, name, args] {
    router::Answer answer;
    router::Payload payload{false, json::Value::parse(args)};
    router::invoke_handler({nullptr, nullptr, state.get()}, name, payload, answer);
    return answer;
  });
}

TEST(FoundationSettingsHostile, LoadTakesTheDefaultsWithoutWaiting) {
  testing::PseudoTerminal pty;
  auto nodes = testing::hostile_nodes(pty);
  // A link to a valid record of ours elsewhere: still not followed.
  nodes.push_back({"link to a valid record", [](const std::filesystem::path& at) {
                     std::ofstream(at.string() + ".real") << R"(["L","P","o","t",false,true,null])";
                     return testing::make_link(at, at.string() + ".real");
                   }});
  for (const auto& node : nodes) {
    TempFolder folder;
    const auto path = folder.path() / "config.json";
    if (!node.make(path)) {
      std::printf("skipped (not permitted here): %s\n", node.name);
      continue;
    }
    const auto before = testing::snapshot(folder.path());
    auto config = testing::within(10s, [path] { return load_app_config(path); });
    if (!config) {
      ADD_FAILURE() << node.name << ": the load did not come back";
      continue;
    }
    EXPECT_EQ(app_config_json(*config), kDefaultJson) << node.name;
    EXPECT_EQ(testing::snapshot(folder.path()), before) << node.name;
  }
}

// The save where the disk is hostile: each row puts something at
// config.json (or under the data folder) and says what the save answers. Every row: the answer comes within 10 s; the former file is never
// written into; a successful save leaves a regular file holding exactly the
// record and everything else as it was; a failed one leaves the data folder
// byte for byte as it was; no temporary file stays behind; nothing outside
// the data folder changes.
TEST(FoundationSettingsHostile, SaveReplacesOrFailsCleanly) {
  namespace fs = std::filesystem;
  const char* kRecord =
      R"({"cfg":{"loja":"Nova","pdv_nome":"P9","operador_default":"Ana","turno_default":"noite","sync_automatico":false,"auto_open_printer":true}})";
  AppConfig saved;
  saved.loja = "Nova";
  saved.pdv_nome = "P9";
  saved.operador_default = "Ana";
  saved.turno_default = "noite";
  saved.sync_automatico = false;
  saved.auto_open_printer = true;
  const std::string kSavedText = app_config_file_text(saved);
  const std::string kFormer =
      R"({"SUPABASE_ANON_KEY":"k1","SUPABASE_SERVICE_KEY":"k2","loja":"Velha","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})";

  testing::PseudoTerminal pty;
  // `data` is the data folder, `outside` a folder beside it with target.json.
  struct Case {
    const char* name;
    std::function<bool(const fs::path& data, const fs::path& outside, std::vector<testing::Mount>&)> prepare;
    const char* error;  // nullptr: the save succeeds
  } cases[] = {
      {"no file", [](auto&, auto&, auto&) { return true; }, nullptr},
      {"former record with keys, mode 0640",
       [&](const fs::path& data, auto&, auto&) {
         std::ofstream(data / "config.json") << kFormer;
         fs::permissions(data / "config.json", fs::perms(0640));
         return true;
       },
       nullptr},
      {"link to a file outside",
       [](const fs::path& data, const fs::path& outside, auto&) {
         return testing::make_link(data / "config.json", outside / "target.json");
       },
       nullptr},
      {"hard link to a file outside",
       [](const fs::path& data, const fs::path& outside, auto&) {
         return ::link((outside / "target.json").c_str(), (data / "config.json").c_str()) == 0;
       },
       nullptr},
      {"dangling link pointing outside",
       [](const fs::path& data, const fs::path& outside, auto&) {
         return testing::make_link(data / "config.json", outside / "new.json");
       },
       nullptr},
      {"FIFO", [](const fs::path& data, auto&, auto&) { return testing::make_fifo(data / "config.json"); },
       nullptr},
      {"device node like /dev/null",
       [](const fs::path& data, auto&, auto&) {
         return testing::make_device_like(data / "config.json", "/dev/null");
       },
       nullptr},
      {"pseudo-terminal node",
       [&pty](const fs::path& data, auto&, auto&) {
         return testing::make_device_like(data / "config.json", pty.slave());
       },
       nullptr},
      {"folder with a file in it",
       [](const fs::path& data, auto&, auto&) {
         fs::create_directory(data / "config.json");
         std::ofstream(data / "config.json" / "keep") << "x";
         return true;
       },
       "Is a directory (os error 21)"},
      {"file of outside bound over config.json",
       [](const fs::path& data, const fs::path& outside, std::vector<testing::Mount>& mounts) {
         std::ofstream(data / "config.json") << "";
         mounts.push_back(testing::Mount::bind(outside / "target.json", data / "config.json"));
         return mounts.back().mounted();
       },
       "Device or resource busy (os error 16)"},
      {"read-only file system",
       [&](const fs::path& data, auto&, std::vector<testing::Mount>& mounts) {
         mounts.push_back(testing::Mount::tmpfs(data, "1m"));
         if (!mounts.back().mounted()) return false;
         std::ofstream(data / "config.json") << kFormer;
         return mounts.back().make_read_only();
       },
       "Read-only file system (os error 30)"},
      {"full disk",
       [&](const fs::path& data, auto&, std::vector<testing::Mount>& mounts) {
         mounts.push_back(testing::Mount::tmpfs(data, "64k"));
         if (!mounts.back().mounted()) return false;
         std::ofstream(data / "config.json") << kFormer;
         testing::fill_up(data);
         return true;
       },
       "No space left on device (os error 28)"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    const fs::path outside = folder.path() / "outside";
    fs::create_directories(data);
    fs::create_directories(outside);
    std::ofstream(outside / "target.json") << kFormer;
    std::vector<testing::Mount> mounts;
    if (!c.prepare(data, outside, mounts)) {
      std::printf("skipped (not permitted here): %s\n", c.name);
      continue;
    }
    const auto data_before = testing::snapshot(data);
    const auto outside_before = testing::snapshot(outside);
    struct stat former;
    const bool had_file = ::lstat((data / "config.json").c_str(), &former) == 0 && S_ISREG(former.st_mode);
    // A reader that has the former file open: a save never writes into it,
    // so neither that reader nor a crash mid-save ever meets a cut record.
    std::ifstream held;
    if (had_file) held.open(data / "config.json", std::ios::binary);
    const std::string held_text = had_file ? folder.read("data/config.json") : "";

    auto state = std::make_shared<AppState>();
    state->config_path = data / "config.json";
    auto answer = call_within(state, "set_config", kRecord);
    if (!answer) {
      ADD_FAILURE() << c.name << ": the save did not come back";
      continue;
    }
    if (had_file) {
      EXPECT_EQ(testing::rest_of(held), held_text) << c.name;
    }

    auto data_after = testing::snapshot(data);
    if (c.error == nullptr) {
      EXPECT_TRUE(answer->ok) << c.name << ": " << answer->text;
      struct stat now;
      EXPECT_TRUE(::lstat((data / "config.json").c_str(), &now) == 0 && S_ISREG(now.st_mode)) << c.name;
      EXPECT_EQ(folder.read("data/config.json"), kSavedText) << c.name;
      if (had_file) {
        EXPECT_EQ(now.st_mode & 0777, former.st_mode & 0777) << c.name;
      }
      data_after.erase("config.json");
      auto expected = data_before;
      expected.erase("config.json");
      EXPECT_EQ(data_after, expected) << c.name;
    } else {
      EXPECT_FALSE(answer->ok) << c.name;
      EXPECT_EQ(answer->text, c.error) << c.name;
      EXPECT_EQ(data_after, data_before) << c.name;
      // The record in memory keeps the new values for the run.
      EXPECT_EQ(call_within(state, "get_loja", "{}")->text, "\"Nova\"") << c.name;
    }
    EXPECT_EQ(testing::snapshot(outside), outside_before) << c.name;
  }
}

}  // namespace
}  // namespace somarel::app
