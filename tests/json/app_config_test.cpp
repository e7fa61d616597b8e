/*
 * Tests the two readers of the app configuration. read_app_config_text parses JSON text and ends
 * each error with "at line L column C". read_app_config_value takes an already parsed json::Value
 * and reports the same faults with no position. Both accept either an object keyed by field name
 * or a seven-element array in field order, whose seventh element is the optional loja_fixa.
 */
#include <string>

#include <gtest/gtest.h>

#include "json/json_reader.h"
#include "plugins/app/app_config.h"

namespace somarel::app {
namespace {

// One-line object with the six required fields and no loja_fixa; later tests derive error columns
// from its length.
const char* kFull =
    R"({"loja":"Ortelha","pdv_nome":"PDV-02","operador_default":"Ana",)"
    R"("turno_default":"Noite","sync_automatico":false,"auto_open_printer":true})";

TEST(JsonAppConfig, ReadsTheFileForms) {
  // Blank lines and spaces around the object are skipped, and a missing loja_fixa leaves the
  // optional empty rather than false.
  Result<AppConfig> c = read_app_config_text(
      std::string("\n") + kFull + "  \n");
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->loja, "Ortelha");
  EXPECT_EQ(c->turno_default, "Noite");
  EXPECT_FALSE(c->sync_automatico);
  EXPECT_TRUE(c->auto_open_printer);
  EXPECT_FALSE(c->loja_fixa.has_value());

  // An unknown key is ignored, empty strings are accepted, and non-ASCII text comes through
  // unchanged.
  Result<AppConfig> keys = read_app_config_text(
      R"({"SUPABASE_ANON_KEY":"a","loja":"Ção","pdv_nome":"","operador_default":"",)"
      R"("turno_default":"","sync_automatico":true,"auto_open_printer":false,"loja_fixa":true})");
  ASSERT_TRUE(keys.ok()) << keys.error();
  EXPECT_EQ(keys->loja, "Ção");
  EXPECT_EQ(keys->loja_fixa, true);

  // In array form, elements map to fields by position, so "P" in second place is pdv_nome; a null
  // seventh element leaves loja_fixa empty.
  Result<AppConfig> array =
      read_app_config_text(R"(["L","P","O","T",true,false,null])");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->pdv_nome, "P");
  EXPECT_FALSE(array->loja_fixa.has_value());
}

TEST(JsonAppConfig, TextErrors) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{}", "missing field `loja` at line 1 column 2"},
      {R"({"loja":"a","loja":"b"})", "duplicate field `loja` at line 1 column 18"},
      {R"({"sync_automatico":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 25"},
      {R"({"loja_fixa":1})", "invalid type: integer `1`, expected a boolean at line 1 column 14"},
      {R"(["L","P","O","T",true,false])",
       "invalid length 6, expected struct AppConfig with 7 elements at line 1 column 28"},
      {R"(["L","P","O","T",true,false,null,1])", "trailing characters at line 1 column 34"},
      {"5", "invalid type: integer `5`, expected struct AppConfig at line 1 column 1"},
      {std::string(R"(["L","P","O","T",true,false,null])") + '\0' + "x",
       "trailing characters at line 1 column 34"},
  };
  // The column is the number of bytes read when the fault is found. The repeated `loja` key ends
  // at byte 18, the string "true" ends at 25, and a six-element array is refused at its closing
  // bracket (28). An eighth element is trailing characters at its first byte (34), and the NUL
  // case shows the text is read to its full length.
  for (const auto& c : cases) {
    Result<AppConfig> r = read_app_config_text(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  std::string without_pdv = kFull;
  // Erasing 20 bytes removes `"pdv_nome":"PDV-02",` whole (10 + 1 + 8 + 1), and the missing field
  // is reported at the closing brace, the last column.
  without_pdv.erase(without_pdv.find("\"pdv_nome\""), 20);
  EXPECT_EQ(read_app_config_text(without_pdv).error(),
            "missing field `pdv_nome` at line 1 column " +
                std::to_string(without_pdv.size()));
}

TEST(JsonAppConfig, FromAValueTheMessageCarriesNoPosition) {
  const json::Value full = json::Value::parse(kFull);
  Result<AppConfig> c = read_app_config_value(full);
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->operador_default, "Ana");

  // A null loja_fixa reads like an absent one, while false is kept as a present false.
  json::Value with_fixa = full;
  with_fixa["loja_fixa"] = nullptr;
  EXPECT_FALSE(read_app_config_value(with_fixa)->loja_fixa.has_value());
  with_fixa["loja_fixa"] = false;
  EXPECT_EQ(read_app_config_value(with_fixa)->loja_fixa, false);

  json::Value no_pdv = full;
  no_pdv.erase("pdv_nome");
  json::Value wrong = full;
  wrong["loja"] = 5;
  wrong["turno_default"] = nullptr;  // sorted after loja: not reached
  const struct {
    json::Value value;
    std::string error;
  } cases[] = {
      {no_pdv, "missing field `pdv_nome`"},
      {wrong, "invalid type: integer `5`, expected a string"},
      {json::Value::parse(R"(["L","P","O","T",true,false])"),
       "invalid length 6, expected struct AppConfig with 7 elements"},
      {json::Value::parse(R"(["L","P","O","T",true,false,null,1])"),
       "invalid length 8, expected fewer elements in array"},
      {json::Value::parse(R"(["L","P","O","T","true",false,null])"),
       "invalid type: string \"true\", expected a boolean"},
      {json::Value("x"), "invalid type: string \"x\", expected struct AppConfig"},
      {json::Value(nullptr), "invalid type: null, expected struct AppConfig"},
      {json::Value(1.5), "invalid type: floating point `1.5`, expected struct AppConfig"},
  };
  // Unlike text input, an eighth array element here gives "invalid length 8, expected fewer
  // elements in array" instead of trailing characters.
  for (const auto& bad : cases) {
    Result<AppConfig> r = read_app_config_value(bad.value);
    ASSERT_FALSE(r.ok()) << json::write(bad.value);
    EXPECT_EQ(r.error(), bad.error) << json::write(bad.value);
  }
  // A true seventh element sets loja_fixa.
  Result<AppConfig> array =
      read_app_config_value(json::Value::parse(R"(["L","P","O","T",true,false,true])"));
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->loja_fixa, true);
}

}  // namespace
}  // namespace somarel::app
