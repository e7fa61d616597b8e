// The router's argument reading: every refused argument gets the exact text
// and the command does not run.
#include <gtest/gtest.h>

#include "main/router_args.h"

namespace somarel::router {
namespace {

Payload json_payload(const char* text) { return Payload{false, json::Value::parse(text)}; }

struct IntegerCase {
  const char* payload;
  const char* expected;  // the value as text, or the whole error text
};

TEST(FoundationRouterArgs, IntegerArgument) {
  const IntegerCase cases[] = {
      {R"({"id":12})", "12"},
      {R"({"id":-9223372036854775808})", "-9223372036854775808"},
      {R"({"id":9223372036854775807})", "9223372036854775807"},
      {R"({"id":"12"})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid type: string \"12\", expected i64"},
      {R"({"id":12.5})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid type: floating point `12.5`, expected i64"},
      {R"({"id":12.0})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid type: floating point `12.0`, expected i64"},
      {R"({"id":1e3})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid type: floating point `1000.0`, expected i64"},
      {R"({"id":9223372036854775808})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":null})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid type: null, expected i64"},
      {R"({"id":true})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid type: boolean `true`, expected i64"},
      {R"({"id":[1]})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid type: sequence, expected i64"},
      {R"({"id":{}})",
       "invalid args `id` for command `sb_buscar_por_id`: invalid type: map, expected i64"},
      {R"({})",
       "invalid args `id` for command `sb_buscar_por_id`: command sb_buscar_por_id missing required key id"},
      {R"([12])",
       "invalid args `id` for command `sb_buscar_por_id`: command sb_buscar_por_id missing required key id"},
  };
  for (const auto& c : cases) {
    auto got = arg_integer(json_payload(c.payload), "sb_buscar_por_id", "id");
    std::string text = got.ok() ? std::to_string(got.value()) : got.error();
    EXPECT_EQ(text, c.expected) << c.payload;
  }
}

TEST(FoundationRouterArgs, TextArgument) {
  auto ok = arg_text(json_payload(R"({"loja":" Lumeira "})"), "set_loja", "loja");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), " Lumeira ");
  auto empty = arg_text(json_payload(R"({"loja":""})"), "set_loja", "loja");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), "");
  auto number = arg_text(json_payload(R"({"loja":5})"), "set_loja", "loja");
  EXPECT_EQ(number.error(),
            "invalid args `loja` for command `set_loja`: invalid type: integer `5`, expected a string");
  auto null = arg_text(json_payload(R"({"loja":null})"), "set_loja", "loja");
  EXPECT_EQ(null.error(),
            "invalid args `loja` for command `set_loja`: invalid type: null, expected a string");
}

TEST(FoundationRouterArgs, OptionalIntegerTakesTheDefault) {
  EXPECT_EQ(arg_optional_integer(json_payload(R"({})"), "listar_fechamentos", "limite", 50).value(), 50);
  EXPECT_EQ(arg_optional_integer(json_payload(R"({"limite":null})"), "listar_fechamentos", "limite", 50).value(), 50);
  EXPECT_EQ(arg_optional_integer(json_payload(R"({"limite":5})"), "listar_fechamentos", "limite", 50).value(), 5);
  EXPECT_EQ(arg_optional_integer(json_payload(R"([1])"), "listar_fechamentos", "limite", 50).value(), 50);
  EXPECT_EQ(arg_optional_integer(json_payload(R"({"limite":"5"})"), "listar_fechamentos", "limite", 50).error(),
            "invalid args `limite` for command `listar_fechamentos`: invalid type: string \"5\", expected i64");
}

TEST(FoundationRouterArgs, AnyValueNeedsTheKey) {
  // The answer points into the payload, which must outlive it.
  const Payload payload = json_payload(R"({"estado":null})");
  auto null = arg_any(payload, "salvar_fechamento", "estado");
  ASSERT_TRUE(null.ok());
  EXPECT_TRUE(null.value()->is_null());
  EXPECT_EQ(arg_any(json_payload(R"({"other":1})"), "salvar_fechamento", "estado").error(),
            "invalid args `estado` for command `salvar_fechamento`: command salvar_fechamento missing required key estado");
}

TEST(FoundationRouterArgs, BytesPayloadIsRefusedForEveryKind) {
  Payload bytes{true, nullptr};
  const std::string expected =
      "invalid args `path` for command `configurar_impressora`: command configurar_impressora "
      "expected a value for key path but the IPC call used a bytes payload";
  EXPECT_EQ(arg_text(bytes, "configurar_impressora", "path").error(), expected);
  EXPECT_FALSE(arg_optional_integer(bytes, "configurar_impressora", "path", 1).ok());
  EXPECT_FALSE(arg_any(bytes, "configurar_impressora", "path").ok());
}

}  // namespace
}  // namespace somarel::router
