// The six printing commands as the router runs them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "main/router.h"
#include "platform/printer_device.h"
#include "plugins/printer/printer_state.h"
#include "printer_test_support.h"

namespace somarel::router {
namespace {

// The arguments go in the payload's json, and the call uses a default ManagedStates. A false
// return from invoke_handler fails the test, because it means the name was not routed.
Answer call(std::string_view name, json::Value arguments) {
  Payload payload;
  payload.json = std::move(arguments);
  Answer answer;
  EXPECT_TRUE(invoke_handler(ManagedStates{}, name, payload, answer)) << name;
  return answer;
}

TEST(PrinterRouter, TableHoldsTheSixCommandsInOrder) {
  std::vector<std::string> names;
  for (const Command& command : printer_commands()) names.push_back(command.name);
  EXPECT_EQ(names, (std::vector<std::string>{"imprimir_recibo", "teste_impressora",
                                             "caminho_impressora", "detectar_impressora",
                                             "configurar_impressora",
                                             "ativar_modo_teste_impressao"}));
}

// TMPDIR and the device root both point into a fresh folder, so detection finds no printer and the
// test page goes to a file there.
TEST(PrinterRouter, AnswersAreJsonAndErrorsAreTexts) {
  printer_test::TempFolder temp;
  setenv("TMPDIR", temp.path().c_str(), 1);
  platform::set_device_root(temp.path());
  printer::reset_printer_state();

  Answer none = call("caminho_impressora", json::Value::object());
  EXPECT_TRUE(none.ok);
  // With no path configured, the answer is JSON null.
  EXPECT_EQ(none.text, "null");

  Answer empty = call("configurar_impressora", {{"path", ""}});
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.text, "Caminho vazio");

  Answer wrong_type = call("configurar_impressora", {{"path", 5}});
  EXPECT_FALSE(wrong_type.ok);
  // The check uses rfind at position 0, so the text must start with this prefix; the rest is left
  // unchecked.
  EXPECT_EQ(wrong_type.text.rfind("invalid args `path` for command `configurar_impressora`: ", 0), 0u)
      << wrong_type.text;

  Answer set = call("configurar_impressora", {{"path", "C:\\fila \"1\""}});
  EXPECT_TRUE(set.ok);
  EXPECT_EQ(set.text, "null");
  // The configured path comes back as a JSON string, with its backslash and quotes escaped.
  EXPECT_EQ(call("caminho_impressora", json::Value::object()).text, "\"C:\\\\fila \\\"1\\\"\"");

  Answer not_found = call("detectar_impressora", json::Value::object());
  EXPECT_FALSE(not_found.ok);
  EXPECT_EQ(not_found.text,
            "Nenhuma impressora USB encontrada. Verifique o cabo e se a impressora está ligada.");

  Answer test_mode = call("ativar_modo_teste_impressao", json::Value::object());
  EXPECT_TRUE(test_mode.ok);
  EXPECT_EQ(test_mode.text, "null");
  Answer page = call("teste_impressora", json::Value::object());
  EXPECT_TRUE(page.ok);
  // The test page's answer is its byte count, 80.
  EXPECT_EQ(page.text, "80");

  Answer no_data = call("imprimir_recibo", json::Value::object());
  EXPECT_FALSE(no_data.ok);
  EXPECT_NE(no_data.text.find("missing required key data"), std::string::npos) << no_data.text;
  Answer bad = call("imprimir_recibo", {{"data", "{}"}});
  EXPECT_FALSE(bad.ok);
  // data is a JSON text inside a string; "{}" lacks loja, and the parse error gives its line and
  // column.
  EXPECT_EQ(bad.text, "Erro ao analisar dados: missing field `loja` at line 1 column 2");

  // The printer state, the root and TMPDIR are global, so they are put back for later tests.
  printer::reset_printer_state();
  platform::set_device_root("");
  unsetenv("TMPDIR");
}

}  // namespace
}  // namespace somarel::router
