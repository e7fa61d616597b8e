// The five reading commands against the peer.
#include <algorithm>

#include "peer_fixture.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::peer {
namespace {

using namespace supabase;

// These are the columns sb_listar_recentes must request, in this order. The list has 26 names and
// leaves out loja and uuid, which the key checks of the recent-list test rely on.
const char* kRecentColumns =
    "id,id_fechamento,data,operador,turno,saldo_troco,saldo_credito,saldo_debito,"
    "saldo_alimentacao,saldo_vales,saldo_areceber,saldo_esperado,total_pixcnpj,"
    "total_cartao_credito,total_cartao_debito,total_cartao_alimentacao,total_cartao_pix,"
    "total_cancelamentos,fechamento_dinheiro,fechamento_cartoes,fechamento_areceber,"
    "diferenca,status_diferenca,observacoes,atualizado_em,dados";

// The fixture writes closings through the real send command, so read tests see rows exactly as a
// send stores them. It inspects requests through the peer's record.
class SupabaseRead : public PeerTest {
 protected:
  void send(const std::string& loja, const std::string& data, const std::string& operador,
            const std::string& turno, const std::string& observacoes = "") {
    // saldo_troco is the same in every row, leaving shop, date, operator, shift and observacoes as
    // what the tests vary.
    json::Value estado = {{"loja", loja}, {"data", data}, {"operador", operador},
                          {"turno", turno}, {"observacoes", observacoes}, {"saldo_troco", 150.5}};
    // A fatal assertion inside a void helper returns only from the helper, so the calling test
    // goes on after a failed send.
    auto sent = sb_salvar_fechamento(*sb, estado);
    ASSERT_TRUE(sent.ok()) << sent.error();
  }
  std::string last_url() {
    json::Value r = requests();
    // This returns an empty string when nothing was recorded, so a caller can compare without
    // indexing an empty array.
    return r.empty() ? "" : r.back()["url"].get<std::string>();
  }
};

// The five sends leave three rows for this shop. The repeat of B's closing merges into its
// existing row through the same id_fechamento and refreshes atualizado_em, and the other shop's
// row is filtered out. With date descending and then atualizado_em descending, B, re-sent last,
// comes before C on their shared date, and A on the older date comes last.
TEST_F(SupabaseRead, RecentListRequestColumnsAndOrder) {
  send("Lumeira", "2026-06-10", "A", "manha");
  send("Lumeira", "2026-06-11", "B", "manha");
  send("Lumeira", "2026-06-11", "C", "tarde");
  send("Ortelha", "2026-06-12", "D", "manha");
  send("Lumeira", "2026-06-11", "B", "manha");  // B is now the newest of its date
  auto listed = sb_listar_recentes(*sb, "Lumeira", 30);
  ASSERT_TRUE(listed.ok()) << listed.error();
  const json::Value& list = listed.value();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["operador"], "B");
  EXPECT_EQ(list[1]["operador"], "C");
  EXPECT_EQ(list[2]["operador"], "A");
  // The peer keeps 150.50 as written, and parsing makes it the number 150.5.
  EXPECT_EQ(list[0]["saldo_troco"], 150.5);  // 150.50 on the wire
  std::vector<std::string> keys;
  for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys.size(), 26u);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "loja"), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "uuid"), 0);

  const json::Value r = requests().back();
  EXPECT_EQ(r["method"], "GET");
  // The shop filter uses the lower-cased key, the order puts the date before the update time, and
  // limit comes before select.
  EXPECT_EQ(r["url"], std::string("/rest/v1/fechamentos_web?loja=eq.lumeira&order=data.desc,"
                                  "atualizado_em.desc&limit=30&select=") + kRecentColumns);
  // A read sends no Prefer and no Content-Length, and it carries the anonymous key in both
  // authorization and apikey. host and accept come first.
  EXPECT_EQ(header_names(r), (std::vector<std::string>{"host", "accept", "authorization", "apikey",
                                                       "content-type"}));
  EXPECT_EQ(header_of(r, "authorization"), "Bearer " + peer().anon_key);
  EXPECT_EQ(header_of(r, "apikey"), peer().anon_key);
  EXPECT_EQ(header_of(r, "content-type"), "application/json");
  EXPECT_EQ(r["body"], "");
}

// The limit is passed through unchecked. 1 gives one row, 0 gives an empty array, and -1 is still
// sent, so the server's 416 refusal comes back as the error text.
TEST_F(SupabaseRead, RecentListLimit) {
  send("Lumeira", "2026-06-10", "A", "manha");
  send("Lumeira", "2026-06-11", "B", "manha");
  auto two = sb_listar_recentes(*sb, "lumeira", 1);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.value().size(), 1u);
  auto none = sb_listar_recentes(*sb, "lumeira", 0);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(json::write(none.value()), "[]");
  auto negative = sb_listar_recentes(*sb, "lumeira", -1);
  ASSERT_FALSE(negative.ok());
  EXPECT_NE(last_url().find("&limit=-1&"), std::string::npos);
  EXPECT_EQ(negative.error(),
            "API error: HTTP 416: {\"code\":\"PGRST103\",\"details\":\"Limit should be greater than "
            "or equal to zero.\",\"hint\":null,\"message\":\"Requested range not satisfiable\"}");
}

// The filter lower-cases and folds accents but keeps the blank, sent as %20, so the upper-case
// name with a blank finds nothing. The send stored the shop with an underscore in place of the
// blank, so "Pao_Quente" lower-cases to the stored key and finds the row.
TEST_F(SupabaseRead, RecentListFilterIsLowerCasedFoldedWithBlanksKept) {
  send("Pão Quente", "2026-06-10", "A", "manha");
  auto with_blank = sb_listar_recentes(*sb, "PÃO QUENTE", 30);
  ASSERT_TRUE(with_blank.ok());
  EXPECT_TRUE(with_blank.value().empty());
  EXPECT_EQ(last_url().rfind("/rest/v1/fechamentos_web?loja=eq.pao%20quente&", 0), 0u) << last_url();
  auto stored_key = sb_listar_recentes(*sb, "Pao_Quente", 30);
  ASSERT_TRUE(stored_key.ok());
  EXPECT_EQ(stored_key.value().size(), 1u);
}

TEST_F(SupabaseRead, SingleRowByIdUuidAndClosingId) {
  send("Lumeira", "2026-06-11", "Gerência", "manha");
  auto by_key = sb_buscar_por_id_fechamento(*sb, "lumeira_2026-06-11_gerência");
  ASSERT_TRUE(by_key.ok()) << by_key.error();
  // The row was found under this key, so the operator part of a sent closing is lower-cased but
  // keeps its accent. In the URL the accented letter goes out as its two UTF-8 bytes,
  // percent-encoded.
  EXPECT_EQ(last_url(), "/rest/v1/fechamentos_web?id_fechamento=eq.lumeira_2026-06-11_ger%C3%AAncia&select=*");
  const json::Value row = by_key.value();
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["operador"], "Gerência");

  // Both other single-row readers must return a row equal to the one found by closing id, each
  // asking with col=eq.<value>&select=*.
  auto by_id = sb_buscar_por_id(*sb, row["id"].get<int64_t>());
  ASSERT_TRUE(by_id.ok());
  EXPECT_EQ(by_id.value(), row);
  EXPECT_EQ(last_url(), "/rest/v1/fechamentos_web?id=eq." + std::to_string(row["id"].get<int64_t>()) + "&select=*");

  auto by_uuid = sb_buscar_por_uuid(*sb, row["uuid"].get<std::string>());
  ASSERT_TRUE(by_uuid.ok());
  EXPECT_EQ(by_uuid.value(), row);
  EXPECT_EQ(last_url(), "/rest/v1/fechamentos_web?uuid=eq." + row["uuid"].get<std::string>() + "&select=*");

  struct Miss {
    Result<json::Value> got;
    std::string url;
  };
  // Each lookup runs while the array is built, and a miss is ok with a null value, not an error.
  // Only the last request's URL is compared afterwards.
  Miss misses[] = {
      {sb_buscar_por_id(*sb, -5), "/rest/v1/fechamentos_web?id=eq.-5&select=*"},
      {sb_buscar_por_uuid(*sb, "00000000-0000-0000-0000-000000000000"), ""},
      {sb_buscar_por_id_fechamento(*sb, "lumeira 2026"), "/rest/v1/fechamentos_web?id_fechamento=eq.lumeira%202026&select=*"},
  };
  for (auto& m : misses) {
    ASSERT_TRUE(m.got.ok()) << m.got.error();
    EXPECT_TRUE(m.got.value().is_null());
  }
  // The last recorded request is the closing-id miss, made last while the array was built; its
  // blank went out as %20.
  EXPECT_EQ(requests()[requests().size() - 1]["url"], misses[2].url);

  // A uuid the server cannot read as one is its refusal, passed on.
  auto refused = sb_buscar_por_uuid(*sb, "not a uuid");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "API error: HTTP 400: {\"code\":\"22P02\",\"details\":null,\"hint\":null,"
                             "\"message\":\"invalid input syntax for type uuid: \\\"not a uuid\\\"\"}");
}

// A shaped answer reaches the caller reparsed, so json::write gives keys sorted at every depth and
// 150.50 shortened to 150.5. The single-row read keeps only the first element, while the list read
// keeps all three, the empty object included.
TEST_F(SupabaseRead, RowsPassThroughWithSortedKeysAndShortestNumbers) {
  const char* three = R"([{"z":1,"a":150.50,"m":{"y":1,"b":2}},{"second":true},{}])";
  next_answer({{"status", 200}, {"body", three}});
  auto first = sb_buscar_por_id_fechamento(*sb, "x");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(json::write(first.value()), R"({"a":150.5,"m":{"b":2,"y":1},"z":1})");
  next_answer({{"status", 200}, {"body", three}});
  auto all = sb_listar_recentes(*sb, "x", 30);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(json::write(all.value()), R"([{"a":150.5,"m":{"b":2,"y":1},"z":1},{"second":true},{}])");
}

// A 2xx body that is not exactly one JSON array (an object, nothing, or two arrays) fails with the
// decoding error instead of being taken as no row.
TEST_F(SupabaseRead, SuccessBodyThatIsNotAnArrayIsADecodingError) {
  for (const char* body : {"{\"a\":1}", "", "[] []"}) {
    next_answer({{"status", 200}, {"body", body}});
    auto got = sb_buscar_por_id(*sb, 1);
    ASSERT_FALSE(got.ok()) << body;
    EXPECT_EQ(got.error(), "HTTP error: error decoding response body");
  }
}

// The draft is the newest row whose observacoes is exactly "rascunho" for the given shop key and
// date. Two of the three sends are drafts, the later B wins by atualizado_em, and the "final" row
// is skipped.
TEST_F(SupabaseRead, DraftIsTheLatestRascunhoOfShopTextAndDate) {
  send("Lumeira", "2026-06-11", "A", "manha", "rascunho");
  send("Lumeira", "2026-06-11", "B", "tarde", "rascunho");
  send("Lumeira", "2026-06-11", "C", "integral", "final");
  auto draft = sb_carregar_rascunho(*sb, "lumeira", "2026-06-11");
  ASSERT_TRUE(draft.ok()) << draft.error();
  EXPECT_EQ(draft.value()["operador"], "B");
  EXPECT_EQ(last_url(), "/rest/v1/fechamentos_web?loja=eq.lumeira&data=eq.2026-06-11"
                        "&observacoes=eq.rascunho&order=atualizado_em.desc&limit=1&select=*");
  // The shop argument is not folded here: with its capital it matches no stored key, so the result
  // is null rather than an error.
  auto shop_text = sb_carregar_rascunho(*sb, "Lumeira", "2026-06-11");
  ASSERT_TRUE(shop_text.ok());
  EXPECT_TRUE(shop_text.value().is_null());
}

}  // namespace
}  // namespace somarel::peer
