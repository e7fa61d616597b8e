// The settings record: the file forms read and written, and the five
// commands through the router.
#include <gtest/gtest.h>

#include "main/router.h"
#include "plugins/app/app_state.h"
#include "temp_folder.h"

namespace somarel::app {
namespace {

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

TEST(FoundationRouter, UnknownNamesAreNotHandled) {
  for (const char* name : {"SB_ONLINE", "sb_online ", "sb_onlin", "", "plugin:dialog|message"}) {
    router::Answer answer{true, "untouched"};
    EXPECT_FALSE(router::invoke_handler({}, name, router::Payload{false, json::Value::object()}, answer));
    EXPECT_EQ(answer.text, "untouched");
  }
  EXPECT_EQ(router::not_found_text("sb_online "), "Command sb_online  not found");
}

}  // namespace
}  // namespace somarel::app
