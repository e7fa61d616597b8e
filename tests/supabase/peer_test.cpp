// The peer itself, as strict as the firm's server: the gateway's key check,
// the role from the credential, bodies that are no UTF-8 JSON, numbers kept
// as sent, and its shaped answers.
#include "peer_fixture.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::peer {
namespace {

class HostedPeer : public PeerTest {
 protected:
  std::string apikey(const std::string& key) const { return "apikey: " + key; }
  std::string bearer(const std::string& key) const { return "Authorization: Bearer " + key; }
  std::string anon() const { return peer().anon_key; }
  std::string service() const { return peer().service_key; }
};

std::string pgrst(const std::string& code, const std::string& message) {
  return "{\"code\":\"" + code + "\",\"details\":null,\"hint\":null,\"message\":\"" + message + "\"}";
}

TEST_F(HostedPeer, KeysAndBodiesTable) {
  struct Case {
    const char* name;
    std::string method;
    std::string path;
    std::vector<std::string> headers;
    std::string body;
    long status;
    std::string answer;
  };
  const std::string read = "/rest/v1/fechamentos_web?select=id";
  const std::string lists = "/rest/v1/listas_personalizadas";
  const std::string patch = "/rest/v1/fechamentos_web?id_fechamento=eq.x";
  const std::string row = R"({"loja":"x"})";
  const std::string json_type = "Content-Type: application/json";
  const std::string no_insert = pgrst("42501", "permission denied for table listas_personalizadas");
  const std::string bad_json = pgrst("PGRST102", "Empty or invalid json");
  const std::vector<std::string> as_service = {apikey(service()), bearer(service()), json_type};
  const Case cases[] = {
      {"no key", "GET", read, {}, "", 401, R"({"message":"No API key found in request"})"},
      {"unknown key", "GET", read, {apikey("sb_publishable_nope")}, "", 401,
       R"({"message":"Invalid authentication credentials"})"},
      {"key as query parameter", "GET", read + "&apikey=" + anon(), {}, "", 200, "[]"},
      {"anonymous credential", "GET", read, {apikey(anon()), bearer(anon())}, "", 200, "[]"},
      {"anon may not insert", "POST", lists, {apikey(anon()), bearer(anon()), json_type}, row, 401,
       no_insert},
      // The gateway's key does not choose the role: without a credential the
      // request runs as anon.
      {"service key without credential", "POST", lists, {apikey(service()), json_type}, row, 401,
       no_insert},
      {"service credential behind the anonymous key", "POST", lists,
       {apikey(anon()), bearer(service()), json_type}, row, 201, ""},
      {"unknown credential", "GET", read, {apikey(service()), bearer("nope")}, "", 401,
       pgrst("PGRST301", "Expected 3 parts in JWT; got 1")},
      {"empty credential", "GET", read, {apikey(service()), "Authorization: Bearer "}, "", 401,
       pgrst("PGRST301", "Empty JWT is sent in Authorization header")},
      {"anon may not update", "PATCH", patch, {apikey(anon()), bearer(anon()), json_type}, row, 401,
       pgrst("42501", "permission denied for table fechamentos_web")},
      {"body not UTF-8", "POST", lists, as_service, "{\"loja\":\"\xff\"}", 400, bad_json},
      {"body not UTF-8 in a correction", "PATCH", patch, as_service, "{\"loja\":\"\xc3\"}", 400,
       bad_json},
      {"body not JSON", "POST", lists, as_service, "loja=x", 400, bad_json},
      {"byte-order mark", "POST", lists, as_service, "\xEF\xBB\xBF" + row, 400, bad_json},
      {"empty body", "PATCH", patch, as_service, "", 400, bad_json},
      {"text behind the object", "POST", lists, as_service, row + " x", 400, bad_json},
  };
  for (const Case& c : cases) {
    ControlAnswer got = peer_request(peer(), c.method, c.path, c.headers, c.body);
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(got.body, c.answer) << c.name;
  }
  // Only the service credential's row was written.
  EXPECT_EQ(json::write(rows("listas_personalizadas")),
            R"([{"clientes":null,"despesas_custom":null,"gerentes":null,"loja":"x","operadores":null}])");
}

// PostgreSQL reads the body's text, so numbers are stored with the digits
// the client wrote, not as a double would round them.
TEST_F(HostedPeer, NumbersKeepTheirDigits) {
  const std::string digits = "12345678901234567890123";
  const std::string fine = "0.1000000000000000055511151231257827";
  std::string body = R"({"id_fechamento":"n","dados":{"a":150.50,"b":)" + digits + R"(,"c":)" + fine +
                     R"(,"d":1e400},"saldo_troco":150.5})";
  std::vector<std::string> headers = {apikey(service()), bearer(service()),
                                      "Content-Type: application/json"};
  ASSERT_EQ(peer_request(peer(), "POST", "/rest/v1/fechamentos_web", headers, body).status, 201);
  ControlAnswer got = peer_request(peer(), "GET",
                                   "/rest/v1/fechamentos_web?id_fechamento=eq.n&select=saldo_troco,dados",
                                   {apikey(anon()), bearer(anon())});
  EXPECT_EQ(got.status, 200);
  EXPECT_NE(got.body.find("\"saldo_troco\":150.50"), std::string::npos) << got.body;
  EXPECT_NE(got.body.find("\"a\": 150.50"), std::string::npos) << got.body;
  EXPECT_NE(got.body.find("\"b\": " + digits), std::string::npos) << got.body;
  EXPECT_NE(got.body.find("\"c\": " + fine), std::string::npos) << got.body;
  EXPECT_NE(got.body.find("\"d\": 1000000000"), std::string::npos) << got.body;

  ASSERT_EQ(peer_request(peer(), "PATCH", "/rest/v1/fechamentos_web?id_fechamento=eq.n", headers,
                         R"({"dados":{"e":)" + digits + "}}")
                .status,
            204);
  std::string stored = peer_control(peer(), "GET", "/__peer/rows/fechamentos_web").body;
  EXPECT_NE(stored.find("\"e\": " + digits), std::string::npos) << stored;
}

// A shaped answer stands in for the database: refused keys and credentials
// do not reach it, and it answers exactly as many requests as it was told.
TEST_F(HostedPeer, ShapedAnswersComeAfterTheKeyChecks) {
  next_answer({{"status", 200}, {"body", "[\"shaped\"]"}, {"times", 2}});
  const std::string read = "/rest/v1/fechamentos_web?select=id";
  EXPECT_EQ(peer_request(peer(), "GET", read, {apikey("nope")}).status, 401);
  EXPECT_EQ(peer_request(peer(), "GET", read, {apikey(anon()), bearer("nope")}).status, 401);
  for (const char* expected : {"[\"shaped\"]", "[\"shaped\"]", "[]"}) {
    EXPECT_EQ(peer_request(peer(), "GET", read, {apikey(anon()), bearer(anon())}).body, expected);
  }
}

// A shape that names a method answers only requests of that method; the
// others reach the database.
TEST_F(HostedPeer, ShapedAnswerOfOneMethodLetsTheOthersPass) {
  next_answer({{"status", 500}, {"body", "boom"}, {"method", "POST"}});
  const std::string read = "/rest/v1/fechamentos_web?select=id";
  EXPECT_EQ(peer_request(peer(), "GET", read, {apikey(anon()), bearer(anon())}).body, "[]");
  auto write = supabase::sb_salvar_listas(*sb, "a", nullptr);
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.error(), "API error: HTTP 500: boom");
  EXPECT_TRUE(supabase::sb_salvar_listas(*sb, "b", nullptr).ok());
  EXPECT_EQ(rows("listas_personalizadas").size(), 1u);
}

TEST_F(HostedPeer, CloseControlClosesExactlyTheRequestsItNames) {
  next_answer({{"close", true}, {"times", 2}});
  // Each write has a connection of its own, so nothing is re-sent.
  EXPECT_FALSE(supabase::sb_salvar_listas(*sb, "a", nullptr).ok());
  EXPECT_FALSE(supabase::sb_salvar_listas(*sb, "b", nullptr).ok());
  EXPECT_TRUE(supabase::sb_salvar_listas(*sb, "c", nullptr).ok());
  EXPECT_EQ(requests().size(), 3u);
  EXPECT_EQ(rows("listas_personalizadas").size(), 1u);
}

}  // namespace
}  // namespace somarel::peer
