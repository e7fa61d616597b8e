// The settings record: the file forms read and written, and the five
// commands through the router.
#include <gtest/gtest.h>

#include "hostile_files.h"
#include "json/json_text_members.h"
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

TEST_F(FoundationSettingsCommands, SaveWritesThePrettyRecord) {
  auto answer = call("set_loja", R"({"loja":"São \"Jo\\ão\"\n"})");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "null");
  EXPECT_EQ(folder_.read("config.json"),
            "{\n"
            "  \"loja\": \"São \\\"Jo\\\\ão\\\"\\n\",\n"
            "  \"pdv_nome\": \"PDV-01\",\n"
            "  \"operador_default\": \"\",\n"
            "  \"turno_default\": \"\",\n"
            "  \"sync_automatico\": true,\n"
            "  \"auto_open_printer\": false\n"
            "}");
  EXPECT_EQ(call("get_loja", "{}").text, "\"São \\\"Jo\\\\ão\\\"\\n\"");
  // Read back unchanged at the next start.
  EXPECT_EQ(load_app_config(state_.config_path).loja, "São \"Jo\\ão\"\n");
}

// A save rewrites the settings fields and keeps every other member of the
// file as it stood there (the key pair above all: without it the hosted
// database would fall back to the installation's pair), and the file's mode.
TEST(FoundationSettingsSave, KeepsTheFilesOtherMembers) {
  const std::string kFormer =
      "{\"SUPABASE_ANON_KEY\": \"k1\",\n"
      "  \"loja\":\"Velha\",\"pdv_nome\":\"P\",\"operador_default\":\"\",\"turno_default\":\"\",\n"
      "  \"sync_automatico\":true,\"auto_open_printer\":false,\"loja_fixa\":true,\n"
      "  \"nota\" :  {\"a\": [1.50, \"\\u00e9\"]},\n"
      "  \"SUPABASE_SERVICE_KEY\":\"k2\"}\n";
  const char* kKept =
      "  \"SUPABASE_ANON_KEY\": \"k1\",\n"
      "  \"nota\": {\"a\": [1.50, \"\\u00e9\"]},\n"
      "  \"SUPABASE_SERVICE_KEY\": \"k2\"\n"
      "}";
  struct Case {
    const char* command;
    const char* args;
    const char* fields;  // the settings lines the save writes
  } cases[] = {
      {"set_loja", R"({"loja":"Ortelha"})",
       "{\n  \"loja\": \"Ortelha\",\n  \"pdv_nome\": \"P\",\n  \"operador_default\": \"\",\n"
       "  \"turno_default\": \"\",\n  \"sync_automatico\": true,\n  \"auto_open_printer\": false,\n"
       "  \"loja_fixa\": true,\n"},
      {"set_config", R"({"cfg":["Nova","P2","Ana","tarde",false,true,null]})",
       "{\n  \"loja\": \"Nova\",\n  \"pdv_nome\": \"P2\",\n  \"operador_default\": \"Ana\",\n"
       "  \"turno_default\": \"tarde\",\n  \"sync_automatico\": false,\n  \"auto_open_printer\": true,\n"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.write("config.json", kFormer);
    std::filesystem::permissions(folder.path() / "config.json", std::filesystem::perms(0640));
    AppState state;
    state.config_path = folder.path() / "config.json";
    state.app_config = load_app_config(state.config_path);
    router::Answer answer;
    router::Payload payload{false, json::Value::parse(c.args)};
    ASSERT_TRUE(router::invoke_handler({nullptr, nullptr, &state}, c.command, payload, answer));
    ASSERT_TRUE(answer.ok) << c.command << ": " << answer.text;
    EXPECT_EQ(folder.read("config.json"), std::string(c.fields) + kKept) << c.command;
    EXPECT_EQ(std::filesystem::status(state.config_path).permissions(), std::filesystem::perms(0640))
        << c.command;
    // What the next start reads: the new settings, and the same key pair.
    EXPECT_EQ(load_app_config(state.config_path).loja, state.app_config.loja) << c.command;
    EXPECT_EQ(json::read_text_members(folder.read("config.json"),
                                      std::array<std::string_view, 2>{"SUPABASE_ANON_KEY",
                                                                      "SUPABASE_SERVICE_KEY"}),
              (std::vector<std::string>{"k1", "k2"}))
        << c.command;
  }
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

// A link at config.json is followed to a regular file (a settings file kept
// elsewhere); a link to anything else is one of the hostile nodes below.
TEST(FoundationSettingsLinks, LinkToARegularFileIsRead) {
  namespace fs = std::filesystem;
  const char* kRecord = R"(["L","P","o","t",false,true,null])";
  struct Case {
    const char* name;
    std::function<bool(const fs::path& config, const fs::path& elsewhere)> make;
  } cases[] = {
      {"absolute link",
       [](const fs::path& config, const fs::path& elsewhere) {
         return testing::make_link(config, elsewhere / "real.json");
       }},
      {"relative link through a second link",
       [](const fs::path& config, const fs::path& elsewhere) {
         return testing::make_link(elsewhere / "hop.json", "real.json") &&
                testing::make_link(config, fs::relative(elsewhere / "hop.json", config.parent_path()));
       }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    TempFolder elsewhere;
    elsewhere.write("real.json", kRecord);
    ASSERT_TRUE(c.make(folder.path() / "config.json", elsewhere.path())) << c.name;
    EXPECT_EQ(app_config_json(load_app_config(folder.path() / "config.json")),
              R"({"loja":"L","pdv_nome":"P","operador_default":"o","turno_default":"t","sync_automatico":false,"auto_open_printer":true})")
        << c.name;
  }
}

TEST(FoundationSettingsHostile, LoadTakesTheDefaultsWithoutWaiting) {
  testing::PseudoTerminal pty;
  const auto nodes = testing::hostile_nodes(pty);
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
// config.json (or under the data folder, or where a link there leads) and
// says which file the save writes, or what it answers. Every row: the answer
// comes within 10 s; the former file is never written into; a successful
// save leaves a regular file at the written name holding the record (and
// the former file's key pair, when it had one) with its former mode, and
// everything else as it was (a link at config.json to a regular file
// included); a failed one leaves both folders byte for byte as they were;
// no temporary file stays behind.
TEST(FoundationSettingsHostile, SaveReplacesOrFailsCleanly) {
  namespace fs = std::filesystem;
  const char* kRecord =
      R"({"cfg":{"loja":"Nova","pdv_nome":"P9","operador_default":"Ana","turno_default":"noite","sync_automatico":false,"auto_open_printer":true}})";
  const std::string kSavedText =
      "{\n  \"loja\": \"Nova\",\n  \"pdv_nome\": \"P9\",\n  \"operador_default\": \"Ana\",\n"
      "  \"turno_default\": \"noite\",\n  \"sync_automatico\": false,\n  \"auto_open_printer\": true";
  const std::string kKeys = ",\n  \"SUPABASE_ANON_KEY\": \"k1\",\n  \"SUPABASE_SERVICE_KEY\": \"k2\"";
  const std::string kFormer =
      R"({"SUPABASE_ANON_KEY":"k1","SUPABASE_SERVICE_KEY":"k2","loja":"Velha","pdv_nome":"P","operador_default":"","turno_default":"","sync_automatico":true,"auto_open_printer":false})";
  constexpr const char* kAtConfig = "data/config.json";
  constexpr const char* kAtTarget = "outside/target.json";
  // Folders to put back to writable before the temporary folder goes.
  std::vector<fs::path> locked;

  testing::PseudoTerminal pty;
  // `data` is the data folder, `outside` a folder beside it with target.json
  // (holding kFormer).
  struct Case {
    const char* name;
    std::function<bool(const fs::path& data, const fs::path& outside, std::vector<testing::Mount>&)> prepare;
    const char* written;  // the file the record goes to, under the test's folder
    bool keys_kept;       // the written file keeps kFormer's key pair
    const char* error;    // instead of `written`: what the save answers
  } cases[] = {
      {"no file", [](auto&, auto&, auto&) { return true; }, kAtConfig, false, nullptr},
      {"former record with keys, mode 0640",
       [&](const fs::path& data, auto&, auto&) {
         std::ofstream(data / "config.json") << kFormer;
         fs::permissions(data / "config.json", fs::perms(0640));
         return true;
       },
       kAtConfig, true, nullptr},
      {"link to a file outside, mode 0600",
       [](const fs::path& data, const fs::path& outside, auto&) {
         fs::permissions(outside / "target.json", fs::perms(0600));
         return testing::make_link(data / "config.json", outside / "target.json");
       },
       kAtTarget, true, nullptr},
      {"relative link to a file outside",
       [](const fs::path& data, auto&, auto&) {
         return testing::make_link(data / "config.json", "../outside/target.json");
       },
       kAtTarget, true, nullptr},
      {"link to a file in a folder without write permission",
       [&locked](const fs::path& data, const fs::path& outside, auto&) {
         // The permission bits do not hold root back.
         if (::geteuid() == 0) return false;
         fs::permissions(outside, fs::perms(0555));
         locked.push_back(outside);
         return testing::make_link(data / "config.json", outside / "target.json");
       },
       nullptr, false, "Permission denied (os error 13)"},
      {"link to a file on a read-only file system",
       [&](const fs::path& data, const fs::path& outside, std::vector<testing::Mount>& mounts) {
         mounts.push_back(testing::Mount::tmpfs(outside, "1m"));
         if (!mounts.back().mounted()) return false;
         std::ofstream(outside / "target.json") << kFormer;
         return mounts.back().make_read_only() &&
                testing::make_link(data / "config.json", outside / "target.json");
       },
       nullptr, false, "Read-only file system (os error 30)"},
      {"hard link to a file outside",
       [](const fs::path& data, const fs::path& outside, auto&) {
         return ::link((outside / "target.json").c_str(), (data / "config.json").c_str()) == 0;
       },
       kAtConfig, true, nullptr},
      {"dangling link pointing outside",
       [](const fs::path& data, const fs::path& outside, auto&) {
         return testing::make_link(data / "config.json", outside / "new.json");
       },
       kAtConfig, false, nullptr},
      {"link to a FIFO outside",
       [](const fs::path& data, const fs::path& outside, auto&) {
         return testing::make_fifo(outside / "pipe") && testing::make_link(data / "config.json", outside / "pipe");
       },
       kAtConfig, false, nullptr},
      {"link to a folder outside",
       [](const fs::path& data, const fs::path& outside, auto&) {
         return testing::make_link(data / "config.json", outside);
       },
       kAtConfig, false, nullptr},
      {"FIFO", [](const fs::path& data, auto&, auto&) { return testing::make_fifo(data / "config.json"); },
       kAtConfig, false, nullptr},
      {"device node like /dev/null",
       [](const fs::path& data, auto&, auto&) {
         return testing::make_device_like(data / "config.json", "/dev/null");
       },
       kAtConfig, false, nullptr},
      {"pseudo-terminal node",
       [&pty](const fs::path& data, auto&, auto&) {
         return testing::make_device_like(data / "config.json", pty.slave());
       },
       kAtConfig, false, nullptr},
      {"folder with a file in it",
       [](const fs::path& data, auto&, auto&) {
         fs::create_directory(data / "config.json");
         std::ofstream(data / "config.json" / "keep") << "x";
         return true;
       },
       nullptr, false, "Is a directory (os error 21)"},
      {"file of outside bound over config.json",
       [](const fs::path& data, const fs::path& outside, std::vector<testing::Mount>& mounts) {
         std::ofstream(data / "config.json") << "";
         mounts.push_back(testing::Mount::bind(outside / "target.json", data / "config.json"));
         return mounts.back().mounted();
       },
       nullptr, false, "Device or resource busy (os error 16)"},
      {"read-only file system",
       [&](const fs::path& data, auto&, std::vector<testing::Mount>& mounts) {
         mounts.push_back(testing::Mount::tmpfs(data, "1m"));
         if (!mounts.back().mounted()) return false;
         std::ofstream(data / "config.json") << kFormer;
         return mounts.back().make_read_only();
       },
       nullptr, false, "Read-only file system (os error 30)"},
      {"full disk",
       [&](const fs::path& data, auto&, std::vector<testing::Mount>& mounts) {
         mounts.push_back(testing::Mount::tmpfs(data, "64k"));
         if (!mounts.back().mounted()) return false;
         std::ofstream(data / "config.json") << kFormer;
         testing::fill_up(data);
         return true;
       },
       nullptr, false, "No space left on device (os error 28)"},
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
    const fs::path written = folder.path() / (c.written ? c.written : kAtConfig);
    struct stat former;
    const bool had_file = ::lstat(written.c_str(), &former) == 0 && S_ISREG(former.st_mode);
    // A reader that has the former file open: a save never writes into it,
    // so neither that reader nor a crash mid-save ever meets a cut record.
    std::ifstream held, copy;
    if (had_file) {
      held.open(written, std::ios::binary);
      copy.open(written, std::ios::binary);
    }
    const std::string held_text = had_file ? testing::rest_of(copy) : "";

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
    auto outside_after = testing::snapshot(outside);
    if (c.error == nullptr) {
      EXPECT_TRUE(answer->ok) << c.name << ": " << answer->text;
      struct stat now;
      EXPECT_TRUE(::lstat(written.c_str(), &now) == 0 && S_ISREG(now.st_mode)) << c.name;
      EXPECT_EQ(folder.read(c.written), kSavedText + (c.keys_kept ? kKeys : "") + "\n}") << c.name;
      if (had_file) {
        EXPECT_EQ(now.st_mode & 0777, former.st_mode & 0777) << c.name;
      }
      // Everything but the written file stands as it was.
      auto data_expected = data_before;
      auto outside_expected = outside_before;
      const std::string name = written.filename().string();
      auto [after, expected] = written.parent_path() == data ? std::tie(data_after, data_expected)
                                                              : std::tie(outside_after, outside_expected);
      after.erase(name);
      expected.erase(name);
      EXPECT_EQ(data_after, data_expected) << c.name;
      EXPECT_EQ(outside_after, outside_expected) << c.name;
    } else {
      EXPECT_FALSE(answer->ok) << c.name;
      EXPECT_EQ(answer->text, c.error) << c.name;
      EXPECT_EQ(data_after, data_before) << c.name;
      EXPECT_EQ(outside_after, outside_before) << c.name;
      // The record in memory keeps the new values for the run.
      EXPECT_EQ(call_within(state, "get_loja", "{}")->text, "\"Nova\"") << c.name;
    }
    for (const fs::path& at : locked) fs::permissions(at, fs::perms(0755));
    locked.clear();
  }
}

}  // namespace
}  // namespace somarel::app
