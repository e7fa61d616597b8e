// sb_salvar_fechamento against the peer: the request, the merge on
// id_fechamento, the refused statuses.
#include "peer_fixture.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::peer {
namespace {

using namespace supabase;

// A closing as the page builds it (lists under vales and pixcnpj, no
// areceber).
const char* kPageClosing = R"({
  "uuid":"6f1c2b9e-8d4a-4c1e-9f3b-2a7d5e6c8b10","id_local":"L1","loja":"Lumeira",
  "data":"2026-06-11","operador":"Operador 1","turno":"Manhã","observacoes":"",
  "saldo_troco":150,"saldo_esperado":980.5,"fechamento":960.25,
  "credito":300.25,"debito":200,"alimentacao":50,
  "vales":[{"nome":"Ana","obs":"","valor":20}],"pixcnpj":[{"nome":"Cli","valor":30}],
  "receber":[{"nome":"Bia","valor":10}],"cancelamentos":[],
  "sangrias":[{"hora":"10:00","retirada":400,"gerente":"Rui"}],
  "despesas":[{"desc":"gelo","obs":"","valor":25.5}],
  "cartoes":{"pix":[],"credito":[300.25],"debito":[200],"alimentacao":[50]},
  "fd":400,"fc":550.25,"fr":10,
  "total_sangrias":400,"total_despesas":25.5,"total_pixcnpj":30,"total_vales":20,
  "total_areceber":10,"total_cancelamentos":0,"total_cartao_credito":300.25,
  "total_cartao_debito":200,"total_cartao_alimentacao":50,"total_cartao_pix":0,
  "vendas":1200.75,"clientes":42,"frango":17,"sync_status":"local"})";

// This is the exact body a send of kPageClosing must produce. The whole page record goes into
// dados with its keys sorted. The top-level columns are derived: loja and turno are lowered and
// folded, and id_fechamento joins the shop key, the date and the operator with its blank turned
// into an underscore. Money columns are written as floats (400 becomes 400.0), while clientes and
// frango stay integers. fd, fc and fr (400, 550.25, 10) fill the three fechamento_ columns, and
// the list totals fill saldo_vales, saldo_pixcnpj and saldo_areceber.
const char* kPageClosingBody =
    R"({"clientes":42,"dados":{"alimentacao":50,"cancelamentos":[],)"
    R"("cartoes":{"alimentacao":[50],"credito":[300.25],"debito":[200],"pix":[]},)"
    R"("clientes":42,"credito":300.25,"data":"2026-06-11","debito":200,)"
    R"("despesas":[{"desc":"gelo","obs":"","valor":25.5}],"fc":550.25,"fd":400,)"
    R"("fechamento":960.25,"fr":10,"frango":17,"id_local":"L1","loja":"Lumeira",)"
    R"("observacoes":"","operador":"Operador 1","pixcnpj":[{"nome":"Cli","valor":30}],)"
    R"("receber":[{"nome":"Bia","valor":10}],"saldo_esperado":980.5,"saldo_troco":150,)"
    R"("sangrias":[{"gerente":"Rui","hora":"10:00","retirada":400}],"sync_status":"local",)"
    R"("total_areceber":10,"total_cancelamentos":0,"total_cartao_alimentacao":50,)"
    R"("total_cartao_credito":300.25,"total_cartao_debito":200,"total_cartao_pix":0,)"
    R"("total_despesas":25.5,"total_pixcnpj":30,"total_sangrias":400,"total_vales":20,)"
    R"("turno":"Manhã","uuid":"6f1c2b9e-8d4a-4c1e-9f3b-2a7d5e6c8b10",)"
    R"("vales":[{"nome":"Ana","obs":"","valor":20}],"vendas":1200.75},)"
    R"("data":"2026-06-11","fechamento_areceber":10.0,"fechamento_cartoes":550.25,)"
    R"("fechamento_dinheiro":400.0,"frango":17,"id_fechamento":"lumeira_2026-06-11_operador_1",)"
    R"("loja":"lumeira","observacoes":"","operador":"Operador 1","saldo_alimentacao":50.0,)"
    R"("saldo_areceber":10.0,"saldo_credito":300.25,"saldo_debito":200.0,"saldo_esperado":980.5,)"
    R"("saldo_pixcnpj":30.0,"saldo_troco":150.0,"saldo_vales":20.0,"total_areceber":10.0,)"
    R"("total_cancelamentos":0.0,"total_cartao_alimentacao":50.0,"total_cartao_credito":300.25,)"
    R"("total_cartao_debito":200.0,"total_cartao_pix":0.0,"total_despesas":25.5,)"
    R"("total_pixcnpj":30.0,"total_sangrias":400.0,"total_vales":20.0,"turno":"manha",)"
    R"("vendas":1200.75})";

// Each call parses anew, so a test can edit its copy without touching another's.
json::Value page_closing() { return json::Value::parse(kPageClosing); }

class SupabaseSend : public PeerTest {};

// A single POST with on_conflict=id_fechamento and Prefer resolution=merge-duplicates turns the
// insert into an upsert on the closing id, sent with the service key. The body is compared byte
// for byte, so key order and number forms both matter.
TEST_F(SupabaseSend, RequestIsOneUpsertingPostWithTheServiceKey) {
  auto answer = sb_salvar_fechamento(*sb, page_closing());
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(json::write(answer.value()), R"({"id_fechamento":"lumeira_2026-06-11_operador_1","ok":true})");

  json::Value sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  const json::Value& r = sent[0];
  EXPECT_EQ(r["method"], "POST");
  EXPECT_EQ(r["url"], "/rest/v1/fechamentos_web?on_conflict=id_fechamento");
  EXPECT_EQ(header_names(r), (std::vector<std::string>{"host", "accept", "authorization", "apikey",
                                                       "content-type", "prefer", "content-length"}));
  EXPECT_EQ(header_of(r, "accept"), "*/*");
  EXPECT_EQ(header_of(r, "authorization"), "Bearer " + peer().service_key);
  EXPECT_EQ(header_of(r, "apikey"), peer().service_key);
  EXPECT_EQ(header_of(r, "content-type"), "application/json");
  EXPECT_EQ(header_of(r, "prefer"), "resolution=merge-duplicates");
  EXPECT_EQ(r["body"].get<std::string>(), kPageClosingBody);
}

// The row read back through the anonymous key holds the derived columns and a dados equal to the
// page record. It also holds an integer id and a uuid column, though the sent body has neither at
// its top level.
TEST_F(SupabaseSend, SentClosingReadsBackWithItsBalances) {
  ASSERT_TRUE(sb_salvar_fechamento(*sb, page_closing()).ok());
  auto row = sb_buscar_por_id_fechamento(*sb, "lumeira_2026-06-11_operador_1");
  ASSERT_TRUE(row.ok()) << row.error();
  const json::Value& r = row.value();
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(r["loja"], "lumeira");
  EXPECT_EQ(r["turno"], "manha");
  EXPECT_EQ(r["saldo_troco"], 150.0);
  EXPECT_EQ(r["saldo_credito"], 300.25);
  // The staff-advance, instant-transfer and receivable balances are the
  // list totals, so the history shows the right system total.
  EXPECT_EQ(r["saldo_vales"], 20.0);
  EXPECT_EQ(r["saldo_pixcnpj"], 30.0);
  EXPECT_EQ(r["saldo_areceber"], 10.0);
  EXPECT_EQ(r["clientes"], 42);
  EXPECT_EQ(r["dados"], page_closing());
  EXPECT_TRUE(r["id"].is_number_integer());
  EXPECT_TRUE(r["uuid"].is_string());
}

// The second send merges onto the first row: id, uuid and criado_em stay, while the changed
// columns and dados take the new values.
TEST_F(SupabaseSend, SecondSendOfTheSameClosingMerges) {
  ASSERT_TRUE(sb_salvar_fechamento(*sb, page_closing()).ok());
  json::Value first = rows("fechamentos_web");
  ASSERT_EQ(first.size(), 1u);

  json::Value corrected = page_closing();
  corrected["saldo_esperado"] = 990.0;
  corrected["observacoes"] = "recontado";
  auto again = sb_salvar_fechamento(*sb, corrected);
  ASSERT_TRUE(again.ok()) << again.error();

  json::Value stored = rows("fechamentos_web");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["id"], first[0]["id"]);
  EXPECT_EQ(stored[0]["uuid"], first[0]["uuid"]);
  EXPECT_EQ(stored[0]["saldo_esperado"], 990.0);
  EXPECT_EQ(stored[0]["observacoes"], "recontado");
  EXPECT_EQ(stored[0]["dados"]["saldo_esperado"], 990.0);
  EXPECT_EQ(stored[0]["criado_em"], first[0]["criado_em"]);
}

// Another operator's closing for the same shop, date and shift clashes on
// the table's other unique key: nothing is written, and the operator must
// be told so.
TEST_F(SupabaseSend, ClashOnAnotherUniqueKeyIsAnError) {
  ASSERT_TRUE(sb_salvar_fechamento(*sb, page_closing()).ok());
  json::Value other = page_closing();
  other["operador"] = "Operador 2";
  auto clash = sb_salvar_fechamento(*sb, other);
  ASSERT_FALSE(clash.ok());
  // The server's 409 body is passed through whole, and the first operator's row is left as it was.
  EXPECT_EQ(clash.error(),
            "API error: HTTP 409: {\"code\":\"23505\",\"details\":\"Key (loja, data, turno)=(lumeira, "
            "2026-06-11, manha) already exists.\",\"hint\":null,\"message\":\"duplicate key value "
            "violates unique constraint \\\"fechamentos_web_loja_data_turno_key\\\"\"}");
  json::Value stored = rows("fechamentos_web");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["operador"], "Operador 1");
}

// A closing corrected on the server keeps its row's key (the correction
// names the row as it was loaded); the form then sends it with that key,
// and the send writes the row under it: one row, the new values. Without
// the key the send builds another one, which the row's shop, date and
// shift refuse (a server without that constraint would add a second row).
TEST_F(SupabaseSend, RecordWithTheKeyOfItsRowWritesThatRow) {
  // Each case corrects one of operator, date or shop under the original key. The form then resends
  // with the corrected values and credit raised to 360.
  struct Case {
    const char* what;
    const char* correction;  // the changed columns, as the editor writes them
    const char* loja;        // the closing as the form then holds it
    const char* data;
    const char* operador;
    const char* shop_key;  // the row's loja after the send
  };
  const Case cases[] = {
      {"operator", R"({"operador":"Ana Paula"})", "Lumeira", "2026-06-11", "Ana Paula", "lumeira"},
      {"date", R"({"data":"2026-06-12"})", "Lumeira", "2026-06-12", "Ana", "lumeira"},
      {"shop", R"({"loja":"ortelha"})", "Ortelha", "2026-06-11", "Ana", "ortelha"},
  };
  // This is the key the first send builds from shop key, date and lower-cased operator. The
  // correction does not change it.
  const std::string key = "lumeira_2026-06-11_ana";
  for (bool tied : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (tied ? ", with the row's key" : ", without it"));
      // peer_reset empties the peer, so each pass starts with no rows.
      peer_reset(peer());
      json::Value sent = page_closing();
      sent["operador"] = "Ana";
      ASSERT_TRUE(sb_salvar_fechamento(*sb, sent).ok());
      ASSERT_TRUE(sb_atualizar_fechamento(*sb, key, json::Value::parse(c.correction)).ok());
      json::Value first = rows("fechamentos_web");
      ASSERT_EQ(first.size(), 1u);

      json::Value edited = sent;
      edited["loja"] = c.loja;
      edited["data"] = c.data;
      edited["operador"] = c.operador;
      edited["credito"] = 360.0;
      // Only the tied pass names the row's key; otherwise the send derives a new id from the
      // edited shop, date and operator.
      if (tied) edited["id_fechamento"] = key;
      auto answer = sb_salvar_fechamento(*sb, edited);
      json::Value stored = rows("fechamentos_web");
      // Without the key the new id_fechamento matches no row, so the upsert inserts. The insert
      // clashes with the corrected row on shop, date and shift, and the old credit of 300.25
      // stays.
      if (!tied) {
        ASSERT_FALSE(answer.ok());
        EXPECT_NE(answer.error().find("HTTP 409"), std::string::npos) << answer.error();
        EXPECT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0]["saldo_credito"], 300.25);
        continue;
      }
      ASSERT_TRUE(answer.ok()) << answer.error();
      EXPECT_EQ(json::write(answer.value()), R"({"id_fechamento":"lumeira_2026-06-11_ana","ok":true})");
      ASSERT_EQ(stored.size(), 1u);
      // With the key the same row is kept (same id) and takes the form's values, including a loja
      // derived from the form's shop.
      EXPECT_EQ(stored[0]["id"], first[0]["id"]);
      EXPECT_EQ(stored[0]["id_fechamento"], key);
      EXPECT_EQ(stored[0]["loja"], c.shop_key);
      EXPECT_EQ(stored[0]["operador"], c.operador);
      EXPECT_EQ(stored[0]["data"], c.data);
      EXPECT_EQ(stored[0]["saldo_credito"], 360.0);
      // The key is also written into dados, because the form's record carried it.
      EXPECT_EQ(stored[0]["dados"]["id_fechamento"], key);
    }
  }
}

// Each status comes from a shaped answer. Any 2xx succeeds whatever its body, even text that is
// not JSON. Other statuses give "API error: HTTP <status>: " followed by the body.
TEST_F(SupabaseSend, AnswerStatusTable) {
  struct Case {
    int status;
    const char* body;
    const char* error;  // "" for success
  };
  const Case cases[] = {
      {201, "", ""},
      {204, "", ""},
      {200, "not json at all", ""},
      {409, "{\"code\":\"23505\"}", "API error: HTTP 409: {\"code\":\"23505\"}"},
      {400, "{\"code\":\"PGRST204\"}", "API error: HTTP 400: {\"code\":\"PGRST204\"}"},
      {503, "", "API error: HTTP 503: "},
  };
  for (const auto& c : cases) {
    next_answer({{"status", c.status}, {"body", c.body}});
    auto answer = sb_salvar_fechamento(*sb, json::Value::parse(R"({"loja":"Ortelha","data":"d","operador":"o"})"));
    if (c.error[0] == '\0') {
      ASSERT_TRUE(answer.ok()) << c.status << ": " << answer.error();
      // The id comes from the record, not from the answer, so every success row expects the same
      // one.
      EXPECT_EQ(json::write(answer.value()), R"({"id_fechamento":"ortelha_d_o","ok":true})");
    } else {
      ASSERT_FALSE(answer.ok()) << c.status;
      EXPECT_EQ(answer.error(), c.error);
    }
  }
}

// A null record is still sent. id_fechamento becomes the default shop key followed by two empty
// parts, turno defaults to "manha", and dados is stored as null.
TEST_F(SupabaseSend, NonObjectRecordIsSentWithDefaults) {
  auto answer = sb_salvar_fechamento(*sb, nullptr);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value()["id_fechamento"], "lumeira__");
  json::Value stored = rows("fechamentos_web");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["turno"], "manha");
  EXPECT_TRUE(stored[0]["dados"].is_null());
}

TEST_F(SupabaseSend, AnonymousKeyCannotWrite) {
  // Both keys are the anonymous one, so the write runs as anon. The server's 401 permission
  // refusal comes back whole and no row is written.
  auto anon_only = client_with(peer().anon_key, peer().anon_key);
  auto answer = sb_salvar_fechamento(*anon_only, page_closing());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(),
            "API error: HTTP 401: {\"code\":\"42501\",\"details\":null,\"hint\":null,"
            "\"message\":\"permission denied for table fechamentos_web\"}");
  EXPECT_TRUE(rows("fechamentos_web").empty());
}

}  // namespace
}  // namespace somarel::peer
