// The hosted-database commands as the router runs them: table order,
// arguments by key, answers as JSON text.
#include "main/router.h"
#include "peer_fixture.h"

namespace somarel::peer {
namespace {

// The fixture runs a command by name through the router's own table, as the page calls it, against
// the fixture's client.
class SupabaseRouter : public PeerTest {
 protected:
  router::Answer call(const std::string& name, const char* args) {
    router::ManagedStates states;
    // ManagedStates gets a raw pointer to the client, while the fixture keeps ownership through
    // sb, which outlives the call.
    states.sb = sb.get();
    router::Payload payload;
    payload.json = json::Value::parse(args);
    for (const auto& command : router::supabase_commands()) {
      if (command.name == name) return command.run(states, payload);
    }
    // An unknown name gives an error answer and sends nothing to the peer.
    return router::answer_error("no such command in the table");
  }
};

// The table is compared as a whole list, so adding, removing or moving a command fails this test.
TEST_F(SupabaseRouter, TableHoldsTheTenCommandsInOrder) {
  std::vector<std::string> names;
  for (const auto& command : router::supabase_commands()) names.push_back(command.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "sb_online", "sb_salvar_fechamento", "sb_atualizar_fechamento",
                       "sb_listar_recentes", "sb_buscar_por_id", "sb_buscar_por_uuid",
                       "sb_buscar_por_id_fechamento", "sb_carregar_rascunho", "sb_carregar_listas",
                       "sb_salvar_listas"}));
}

// Arguments arrive by key and answers come back as JSON text: "true", an object, or "null" for a
// miss. The saved closing's id is the lower-cased shop, the date and the lower-cased operator
// joined by underscores. An empty updates object is refused with the API error text.
TEST_F(SupabaseRouter, ArgumentsAndAnswers) {
  struct Case {
    const char* name;
    const char* args;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {"sb_online", "{}", true, "true"},
      {"sb_salvar_fechamento", R"({"estado":{"loja":"Ortelha","data":"d","operador":"O"}})", true,
       R"({"id_fechamento":"ortelha_d_o","ok":true})"},
      {"sb_listar_recentes", R"({"loja":"Ortelha","limite":null})", true, nullptr},
      {"sb_buscar_por_id_fechamento", R"({"idFechamento":"nada"})", true, "null"},
      {"sb_atualizar_fechamento", R"({"id_fechamento":"nada","updates":{}})", false,
       "API error: Nenhum campo para atualizar"},
      {"sb_salvar_listas", R"({"loja":"Ortelha","listas":null})", true, R"({"ok":true})"},
  };
  for (const auto& c : cases) {
    router::Answer answer = call(c.name, c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.name << ": " << answer.text;
    if (c.text != nullptr) {
      EXPECT_EQ(answer.text, c.text) << c.name;
    }
  }
  // Without limite the command asks for 30 rows and returns the one row the earlier send stored.
  json::Value listed = json::Value::parse(call("sb_listar_recentes", R"({"loja":"Ortelha"})").text);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(requests().back()["url"].get<std::string>().find("&limit=30&"), std::string::npos);
}

// Each argument set lacks a required key, gives a wrong JSON type (2.5 or "7" where an integer is
// needed), or uses the key id_fechamento, which this reader does not take. Every answer starts
// with "invalid args `", and the peer records no request at all.
TEST_F(SupabaseRouter, RefusedArgumentsSendNothing) {
  const char* cases[][2] = {
      {"sb_salvar_fechamento", "{}"},
      {"sb_buscar_por_id", R"({"id":2.5})"},
      {"sb_buscar_por_id", R"({"id":"7"})"},
      {"sb_listar_recentes", R"({"loja":"x","limite":2.5})"},
      {"sb_buscar_por_id_fechamento", R"({"id_fechamento":"x"})"},
      {"sb_atualizar_fechamento", R"({"id_fechamento":5,"updates":{"a":1}})"},
      {"sb_salvar_listas", R"({"loja":"x"})"},
  };
  for (const auto& c : cases) {
    router::Answer answer = call(c[0], c[1]);
    EXPECT_FALSE(answer.ok) << c[0] << " " << c[1];
    EXPECT_EQ(answer.text.rfind("invalid args `", 0), 0u) << answer.text;
  }
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace somarel::peer
