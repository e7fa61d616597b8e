// The shop's custom lists against the peer.
#include "peer_fixture.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::peer {
namespace {

using namespace supabase;

class SupabaseLists : public PeerTest {};

// Saving is a POST upsert with the service key and merge-duplicates. The body always has loja plus
// four list columns, so the unknown "despesas" key is dropped and despesas_custom stays null.
// Loading uses the anon key without a prefer header, filters by loja with limit=1, and returns the
// first row. The filter is case-sensitive, so "lumeira" finds no row and yields null.
TEST_F(SupabaseLists, SaveThenLoadTheShopsRow) {
  auto saved = sb_salvar_listas(*sb, "Lumeira", json::Value::parse(R"({"operadores":["Ana","Rui"],"despesas":["gelo"]})"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(json::write(saved.value()), R"({"ok":true})");
  const json::Value post = requests().back();
  EXPECT_EQ(post["method"], "POST");
  EXPECT_EQ(post["url"], "/rest/v1/listas_personalizadas");
  EXPECT_EQ(header_of(post, "apikey"), peer().service_key);
  EXPECT_EQ(header_of(post, "prefer"), "resolution=merge-duplicates");
  EXPECT_EQ(post["body"], R"({"clientes":null,"despesas_custom":null,"gerentes":null,"loja":"Lumeira","operadores":["Ana","Rui"]})");

  auto loaded = sb_carregar_listas(*sb, "Lumeira");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(json::write(loaded.value()),
            R"({"clientes":null,"despesas_custom":null,"gerentes":null,"loja":"Lumeira","operadores":["Ana","Rui"]})");
  const json::Value get = requests().back();
  EXPECT_EQ(get["url"], "/rest/v1/listas_personalizadas?loja=eq.Lumeira&limit=1&select=*");
  EXPECT_EQ(header_of(get, "apikey"), peer().anon_key);
  EXPECT_EQ(header_of(get, "prefer"), "<absent>");

  auto other_shop = sb_carregar_listas(*sb, "lumeira");
  ASSERT_TRUE(other_shop.ok());
  EXPECT_TRUE(other_shop.value().is_null());
}

// The second save replaces the whole row rather than merging columns: operadores goes back to
// null, and the shop still has one row.
TEST_F(SupabaseLists, SecondSaveReplacesTheListsOfTheSameShop) {
  ASSERT_TRUE(sb_salvar_listas(*sb, "Pão Quente", json::Value::parse(R"({"operadores":["Ana"]})")).ok());
  ASSERT_TRUE(sb_salvar_listas(*sb, "Pão Quente", json::Value::parse(R"({"gerentes":["Rui"],"clientes":[{"n":1}]})")).ok());
  json::Value stored = rows("listas_personalizadas");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(json::write(stored[0]),
            R"({"clientes":[{"n":1}],"despesas_custom":null,"gerentes":["Rui"],"loja":"Pão Quente","operadores":null})");
  auto loaded = sb_carregar_listas(*sb, "Pão Quente");
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value()["gerentes"], json::Value::parse(R"(["Rui"])"));
  EXPECT_EQ(requests().back()["url"], "/rest/v1/listas_personalizadas?loja=eq.P%C3%A3o%20Quente&limit=1&select=*");
}

TEST_F(SupabaseLists, ListasThatIsNoObjectSendsFourNulls) {
  // Any listas value that is not an object sends null for all four lists.
  for (const char* listas : {"null", "\"texto\"", "[1,2]"}) {
    ASSERT_TRUE(sb_salvar_listas(*sb, "Ortelha", json::Value::parse(listas)).ok()) << listas;
    EXPECT_EQ(requests().back()["body"],
              R"({"clientes":null,"despesas_custom":null,"gerentes":null,"loja":"Ortelha","operadores":null})");
  }
}

TEST_F(SupabaseLists, RefusalsAndUnreadableAnswers) {
  // A refusal reports the status and the server body as they are.
  next_answer({{"status", 404}, {"body", "{\"code\":\"PGRST205\"}"}});
  auto refused = sb_salvar_listas(*sb, "x", nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "API error: HTTP 404: {\"code\":\"PGRST205\"}");

  // A load answer must be an array of rows. A 200 carrying a single object fails to decode.
  next_answer({{"status", 200}, {"body", "{\"loja\":\"x\"}"}});
  auto not_array = sb_carregar_listas(*sb, "x");
  ASSERT_FALSE(not_array.ok());
  EXPECT_EQ(not_array.error(), "HTTP error: error decoding response body");

  // A save succeeds on a 2xx status even when the body is not JSON, since its answer body is not
  // read.
  next_answer({{"status", 201}, {"body", "anything"}});
  EXPECT_TRUE(sb_salvar_listas(*sb, "x", nullptr).ok());
}

}  // namespace
}  // namespace somarel::peer
