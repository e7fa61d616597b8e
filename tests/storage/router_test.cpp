// The five store commands through the program's router: argument keys,
// default limit, and answers exactly as the page would receive them.
#include <gtest/gtest.h>

#include "main/router.h"
#include "plugins/storage/db_manager.h"
#include "store_fixture.h"

namespace somarel::storage {
namespace {

using testing::page_estado;
using testing::StoreTest;

// Drives the storage commands through router::invoke_handler, with a ManagedStates whose db points
// at the fixture's store, and checks each answer's ok flag and text as the page would get them.
// Cases cover each command's answer text, listar_fechamentos' default limit when limite is absent
// or null, argument errors answered before any row is written, and store error texts passed
// through unchanged.
class StorageRouter : public StoreTest {
 protected:
  // invoke_handler is expected to return true for every command name used here, even when it
  // refuses the arguments. Success or failure of the command itself shows in answer.ok.
  router::Answer call(const std::string& name, const json::Value& args) {
    router::Answer answer;
    router::ManagedStates states;
    // states.db is a raw pointer into the fixture's store, so db_ must outlive the call.
    states.db = db_.get();
    router::Payload payload;
    payload.json = args;
    EXPECT_TRUE(router::invoke_handler(states, name, payload, answer)) << name;
    return answer;
  }
  std::string ok_text(const std::string& name, const json::Value& args) {
    router::Answer answer = call(name, args);
    EXPECT_TRUE(answer.ok) << name << ": " << answer.text;
    return answer.text;
  }
};

TEST_F(StorageRouter, CommandsAnswerTheStoreAsThePageReceivesIt) {
  EXPECT_EQ(ok_text("pendentes_sync", json::Value::object()), "0");
  EXPECT_EQ(ok_text("buscar_fechamento_por_id", {{"id", 1}}), "null");
  // The save answers only the id, uuid and status of the row it wrote.
  EXPECT_EQ(ok_text("salvar_fechamento", {{"estado", page_estado("u-1")}}),
            R"({"id":1,"uuid":"u-1","sync_status":"local"})");
  // Any JSON value, null included, is a record (of defaults).
  EXPECT_EQ(ok_text("salvar_fechamento", {{"estado", nullptr}}).rfind(R"({"id":2,"uuid":")", 0), 0u);
  // The listed saldo_esperado is 350.5 for the page record saved above.
  EXPECT_EQ(ok_text("listar_fechamentos", {{"loja", "Lumeira"}}),
            R"([{"data":"2024-05-01","id":1,"operador":"op1","saldo_esperado":350.5,)"
            R"("sync_status":"local","turno":"tarde","uuid":"u-1"}])");
  const std::string view = ok_text("buscar_fechamento_por_id", {{"id", 1}});
  EXPECT_EQ(view.rfind(R"({"cartoes":{"alimentacao":0.0,)", 0), 0u) << view;
  // The draft for that shop and date is the same row, so it answers the same full view.
  EXPECT_EQ(ok_text("carregar_rascunho", {{"loja", "Lumeira"}, {"data", "2024-05-01"}}), view);
  EXPECT_EQ(ok_text("carregar_rascunho", {{"loja", "Lumeira"}, {"data", "2024-05-02"}}), "null");
  // The null estado saved a second row, and both rows are "local", so the count is 2.
  EXPECT_EQ(ok_text("pendentes_sync", json::Value::object()), "2");
}

TEST_F(StorageRouter, LimitDefaultsToFiftyWhenAbsentOrNull) {
  // Each save uses its own operator, so none shares the shop, date, operator and shift key, and
  // all 55 become separate rows.
  for (int i = 0; i < 55; ++i) {
    json::Value estado = page_estado("u-" + std::to_string(i), "op" + std::to_string(i));
    ASSERT_TRUE(call("salvar_fechamento", {{"estado", estado}}).ok);
  }
  auto count = [&](const json::Value& args) {
    return json::Value::parse(ok_text("listar_fechamentos", args)).size();
  };
  EXPECT_EQ(count({{"loja", "Lumeira"}}), 50u);
  EXPECT_EQ(count({{"loja", "Lumeira"}, {"limite", nullptr}}), 50u);
  // A negative limit lists every row, beyond the default 50.
  EXPECT_EQ(count({{"loja", "Lumeira"}, {"limite", -1}}), 55u);
  EXPECT_EQ(count({{"loja", "Lumeira"}, {"limite", 0}}), 0u);
  EXPECT_EQ(count({{"loja", "Lumeira"}, {"limite", 3}}), 3u);
}

// Each refusal is answered before the store runs, which the zero row count at the end confirms.
TEST_F(StorageRouter, BadArgumentsAreRefusedBeforeTheStoreRuns) {
  struct Case {
    const char* command;
    json::Value args;
    const char* names;  // a piece of the expected error text
  } cases[] = {
      {"salvar_fechamento", json::Value::object(), "missing required key estado"},
      {"listar_fechamentos", {{"limite", 5}}, "missing required key loja"},
      {"listar_fechamentos", {{"loja", "Lumeira"}, {"limite", "5"}}, "invalid args `limite`"},
      {"listar_fechamentos", {{"loja", 5}}, "invalid args `loja`"},
      {"buscar_fechamento_por_id", {{"id", 1.5}}, "invalid args `id`"},
      {"buscar_fechamento_por_id", {{"id", 9223372036854775808ull}}, "invalid args `id`"},
      {"carregar_rascunho", {{"loja", "Lumeira"}}, "missing required key data"},
  };
  // 1.5 is not an integer, and 9223372036854775808 is one past INT64_MAX, so both are refused as
  // ids. A text "5" is refused as limite.
  for (const auto& c : cases) {
    router::Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command << " " << c.args.dump();
    EXPECT_NE(answer.text.find(c.names), std::string::npos) << answer.text;
  }
  EXPECT_EQ(raw_->scalar("SELECT COUNT(*) FROM fechamentos"), "0");
}

TEST_F(StorageRouter, StoreErrorsReachThePageAsTheirTexts) {
  ASSERT_TRUE(call("salvar_fechamento", {{"estado", page_estado("u-1", "op1")}}).ok);
  router::Answer clash = call("salvar_fechamento", {{"estado", page_estado("u-1", "op2")}});
  EXPECT_FALSE(clash.ok);
  // The constraint failure's text reaches the page unchanged, with the "SQLite error: " prefix.
  EXPECT_EQ(clash.text, "SQLite error: UNIQUE constraint failed: fechamentos.uuid");
  ASSERT_EQ(raw_->exec("UPDATE fechamentos SET saldo_esperado = 'x'"), "");
  router::Answer damaged = call("listar_fechamentos", {{"loja", "Lumeira"}});
  EXPECT_FALSE(damaged.ok);
  // Index 7 is saldo_esperado's column position. Every listing now fails on it until the value is
  // repaired.
  EXPECT_EQ(damaged.text, "SQLite error: Invalid column type Text at index: 7, name: saldo_esperado");
}

}  // namespace
}  // namespace somarel::storage
