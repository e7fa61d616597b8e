// sb_atualizar_fechamento against the peer: the PATCH, its log lines, and
// the corrections that send nothing.
#include "peer_fixture.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::peer {
namespace {

using namespace supabase;

// This is the key the row builder derives from loja "Lumeira", data "2026-06-11" and operador
// "Operador 1".
const char* kId = "lumeira_2026-06-11_operador_1";

class SupabaseCorrect : public PeerTest {
 protected:
  // One closing is saved so a row with kId exists. The peer's request log is then cleared, so
  // requests() and patches() only see what the test itself sends.
  void SetUp() override {
    PeerTest::SetUp();
    json::Value estado = {{"loja", "Lumeira"}, {"data", "2026-06-11"}, {"operador", "Operador 1"},
                          {"saldo_esperado", 980.5}};
    ASSERT_TRUE(sb_salvar_fechamento(*sb, estado).ok());
    peer_control(peer(), "POST", "/__peer/reset-requests");
  }
  size_t patches() {
    size_t n = 0;
    // The bool comparison adds 1 for each PATCH and 0 for anything else.
    for (const auto& r : requests()) n += r["method"] == "PATCH";
    return n;
  }
};

// The updates mix fields that are kept with ones that are dropped: id, uuid, id_fechamento,
// criado_em, atualizado_em, and the list columns cartoes_pix, cartoes_credito, sangrias and vales.
TEST_F(SupabaseCorrect, PatchSendsTheKeptFieldsAndLogsRequestAndAnswer) {
  json::Value before = rows("fechamentos_web")[0];
  json::Value updates = json::Value::parse(R"({
    "turno":"tarde","saldo_esperado":999.5,"observacoes":"corrigido","loja":"lumeira",
    "id":7,"uuid":"u","id_fechamento":"outro","criado_em":"x","atualizado_em":"y",
    "cartoes_pix":[1],"cartoes_credito":[2],"sangrias":[],"vales":[],
    "dados":{"b":{"c":[1,2]},"a":"x"},
    "edited_by":"admin","edited_at":"2026-06-12T10:00:00.000Z"})");
  StderrCapture log;
  auto answer = sb_atualizar_fechamento(*sb, kId, updates);
  std::string lines = log.finish();
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(json::write(answer.value()), std::string("{\"id_fechamento\":\"") + kId + "\",\"ok\":true}");

  const json::Value r = requests().back();
  EXPECT_EQ(r["method"], "PATCH");
  EXPECT_EQ(r["url"], std::string("/rest/v1/fechamentos_web?id_fechamento=eq.") + kId);
  EXPECT_EQ(header_of(r, "apikey"), peer().service_key);
  EXPECT_EQ(header_of(r, "authorization"), "Bearer " + peer().service_key);
  EXPECT_EQ(header_of(r, "prefer"), "return=representation");
  // The body holds only the kept fields, with keys sorted at every level. The nested dados comes
  // out as a then b.
  EXPECT_EQ(r["body"].get<std::string>(),
            R"({"dados":{"a":"x","b":{"c":[1,2]}},"edited_at":"2026-06-12T10:00:00.000Z",)"
            R"("edited_by":"admin","loja":"lumeira","observacoes":"corrigido","saldo_esperado":999.5,)"
            R"("turno":"tarde"})");

  json::Value after = rows("fechamentos_web")[0];
  EXPECT_EQ(after["turno"], "tarde");
  EXPECT_EQ(after["edited_by"], "admin");
  // The server keeps the row's id and moves atualizado_em on its own, since neither was sent.
  EXPECT_EQ(after["id"], before["id"]);
  EXPECT_NE(after["atualizado_em"], before["atualizado_em"]);

  // The request line shows the full URL followed by a pretty-printed body, where each value is
  // tagged by type (Object, String, Number).
  std::string first = std::string("INFO  somarel::plugins::supabase] [PATCH] url=") + peer().base_url +
                      "/rest/v1/fechamentos_web?id_fechamento=eq." + kId + " body={\n";
  EXPECT_NE(lines.find(first), std::string::npos) << lines;
  EXPECT_NE(lines.find("        \"dados\": Object {\n            \"a\": String(\"x\"),\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("        \"saldo_esperado\": Number(999.5),\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("INFO  somarel::plugins::supabase] [PATCH] sucesso — resposta: [{"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"edited_by\":\"admin\""), std::string::npos);
  // The service key goes out in the apikey and authorization headers but must never be written to
  // the log.
  EXPECT_EQ(lines.find(peer().service_key), std::string::npos) << "a key reached the log";
}

TEST_F(SupabaseCorrect, NothingLeftToSendSendsNothing) {
  // The cases are an empty object, null, a JSON string whose text looks like an object (it is not
  // parsed), an object holding only dropped keys, and an array. Each is refused before any log
  // line or request.
  const char* cases[] = {"{}", "null", R"("{\"loja\":\"x\"}")", R"({"id":1,"uuid":"u","cartoes_pix":[]})", "[1]"};
  for (const char* updates : cases) {
    StderrCapture log;
    auto answer = sb_atualizar_fechamento(*sb, kId, json::Value::parse(updates));
    EXPECT_EQ(log.finish(), "") << updates;
    ASSERT_FALSE(answer.ok()) << updates;
    EXPECT_EQ(answer.error(), "API error: Nenhum campo para atualizar");
  }
  EXPECT_EQ(patches(), 0u);
}

TEST_F(SupabaseCorrect, RefusedCorrectionLogsTheErrorLine) {
  // Only the exact protected keys are dropped: "ID" goes out and the server
  // refuses it.
  StderrCapture log;
  // Key matching is case-sensitive, so this body reaches the peer, which answers 400. Both the
  // returned error and the ERROR log line carry the server's body verbatim.
  auto answer = sb_atualizar_fechamento(*sb, kId, json::Value::parse(R"({"ID":1})"));
  std::string lines = log.finish();
  const std::string server =
      "{\"code\":\"PGRST204\",\"details\":null,\"hint\":null,\"message\":\"Could not find the 'ID' "
      "column of 'fechamentos_web' in the schema cache\"}";
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "API error: HTTP 400: " + server);
  EXPECT_EQ(requests().back()["body"], "{\"ID\":1}");
  EXPECT_NE(lines.find("ERROR somarel::plugins::supabase] [PATCH] HTTP 400 body: " + server), std::string::npos) << lines;
}

// The server lists the rows it changed; none is a failure, never "ok".
TEST_F(SupabaseCorrect, NoMatchingRowIsAFailure) {
  const json::Value before = rows("fechamentos_web");
  StderrCapture log;
  auto answer = sb_atualizar_fechamento(*sb, "pão quente_x", json::Value::parse(R"({"edited_by":"a"})"));
  std::string lines = log.finish();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "API error: Nenhum registro atualizado");
  // The key is percent-encoded in the URL: "ã" becomes its UTF-8 bytes %C3%A3 and the space
  // becomes %20.
  EXPECT_EQ(requests().back()["url"], "/rest/v1/fechamentos_web?id_fechamento=eq.p%C3%A3o%20quente_x");
  EXPECT_EQ(rows("fechamentos_web"), before);
  EXPECT_NE(lines.find("ERROR somarel::plugins::supabase] [PATCH] nenhum registro atualizado — resposta: []\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("sucesso"), std::string::npos) << lines;
}

TEST_F(SupabaseCorrect, UnreadableSuccessBodyWarnsAndSucceeds) {
  // A 204 with no body cannot be read as the changed rows. The call still succeeds and logs a
  // warning instead.
  next_answer({{"status", 204}});
  StderrCapture log;
  auto answer = sb_atualizar_fechamento(*sb, kId, json::Value::parse(R"({"edited_by":"a"})"));
  std::string lines = log.finish();
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_NE(lines.find("WARN  somarel::plugins::supabase] [PATCH] sucesso mas não conseguiu ler resposta"),
            std::string::npos) << lines;
}

TEST_F(SupabaseCorrect, NoAnswerLogsOnlyTheRequestLine) {
  // The peer drops the connection. The error names the URL, only the request line is logged, and
  // exactly one PATCH shows that nothing was retried.
  next_answer({{"close", true}});
  StderrCapture log;
  auto answer = sb_atualizar_fechamento(*sb, kId, json::Value::parse(R"({"edited_by":"a"})"));
  std::string lines = log.finish();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "HTTP error: error sending request for url (" + peer().base_url +
                                "/rest/v1/fechamentos_web?id_fechamento=eq." + kId + ")");
  EXPECT_NE(lines.find("[PATCH] url="), std::string::npos);
  EXPECT_EQ(lines.find("[PATCH] HTTP"), std::string::npos);
  EXPECT_EQ(lines.find("sucesso"), std::string::npos);
  EXPECT_EQ(patches(), 1u) << "the correction was sent again";
}

}  // namespace
}  // namespace somarel::peer
