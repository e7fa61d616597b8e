// The frame's transport against the peer: keys, refused credentials,
// broken, cut and stalled answers, the probe, a connection per request.
#include <chrono>
#include <functional>

#include "peer_fixture.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::peer {
namespace {

using namespace supabase;

const json::Value kClose = {{"close", true}};

class SupabaseTransport : public PeerTest {
 protected:
  std::string no_answer(const std::string& path) const {
    return "HTTP error: error sending request for url (" + peer().base_url + path + ")";
  }
};

// One command of each kind, for the tables below: its name, its address
// after the base, and a call that gives its error text ("" on success; the
// probe answers "false" for no).
struct CommandCase {
  const char* name;
  std::string path;
  std::function<std::string(const SupabaseClient&)> run;
};

std::string outcome(const Result<json::Value>& result) { return result.ok() ? "" : result.error(); }

const CommandCase kSendClosing = {
    "sb_salvar_fechamento", "/rest/v1/fechamentos_web?on_conflict=id_fechamento",
    [](const SupabaseClient& c) { return outcome(sb_salvar_fechamento(c, nullptr)); }};
const CommandCase kSaveLists = {
    "sb_salvar_listas", "/rest/v1/listas_personalizadas",
    [](const SupabaseClient& c) { return outcome(sb_salvar_listas(c, "lumeira", nullptr)); }};
const CommandCase kCorrect = {
    "sb_atualizar_fechamento", "/rest/v1/fechamentos_web?id_fechamento=eq.x",
    [](const SupabaseClient& c) {
      return outcome(sb_atualizar_fechamento(c, "x", json::Value{{"edited_by", "a"}}));
    }};
const CommandCase kReadById = {
    "sb_buscar_por_id", "/rest/v1/fechamentos_web?id=eq.1&select=*",
    [](const SupabaseClient& c) { return outcome(sb_buscar_por_id(c, 1)); }};
const CommandCase kProbe = {
    "sb_online", "/rest/v1/?limit=0",
    [](const SupabaseClient& c) { return std::string(sb_online(c) ? "" : "false"); }};

TEST_F(SupabaseTransport, WrongKeyGivesThePeers401) {
  auto wrong = client_with("sb_publishable_wrongwrongwrongwrongwrongwrong00", peer().service_key);
  auto listed = sb_listar_recentes(*wrong, "lumeira", 30);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "API error: HTTP 401: {\"message\":\"Invalid authentication credentials\"}");
  EXPECT_FALSE(sb_online(*wrong));
}

TEST_F(SupabaseTransport, KeyWithALineBreakSendsNothing) {
  auto broken = client_with("abc\ndef", "svc\r");
  auto read = sb_listar_recentes(*broken, "lumeira", 30);
  auto write = sb_salvar_fechamento(*broken, nullptr);
  ASSERT_FALSE(read.ok());
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(read.error(), "HTTP error: builder error");
  EXPECT_EQ(write.error(), "HTTP error: builder error");
  EXPECT_FALSE(sb_online(*broken));
  EXPECT_TRUE(requests().empty());

  auto tabbed = client_with("abc\tdef", peer().service_key);
  auto sent = sb_buscar_por_id(*tabbed, 1);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "API error: HTTP 401: {\"message\":\"Invalid authentication credentials\"}");
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(header_of(requests()[0], "apikey"), "abc\tdef");
}

TEST_F(SupabaseTransport, ClosedConnectionAndNoServerAreTransportErrors) {
  next_answer(kClose);
  auto closed = sb_buscar_por_id(*sb, 3);
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error(), no_answer("/rest/v1/fechamentos_web?id=eq.3&select=*"));
  EXPECT_EQ(requests().size(), 1u);

  // Port 1 on the loopback: nothing listens there.
  auto nowhere = make_supabase_client("http://127.0.0.1:1", peer().anon_key, peer().service_key);
  ASSERT_TRUE(nowhere.ok());
  auto refused = sb_salvar_fechamento(*nowhere.value(), nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "HTTP error: error sending request for url (http://127.0.0.1:1/rest/v1/fechamentos_web?on_conflict=id_fechamento)");
  EXPECT_FALSE(sb_online(*nowhere.value()));
}

TEST_F(SupabaseTransport, OnlineProbe) {
  EXPECT_TRUE(sb_online(*sb));
  const json::Value r = requests().back();
  EXPECT_EQ(r["method"], "GET");
  EXPECT_EQ(r["url"], "/rest/v1/?limit=0");
  EXPECT_EQ(header_of(r, "apikey"), peer().anon_key);
  for (int status : {401, 503, 300}) {
    next_answer({{"status", status}});
    EXPECT_FALSE(sb_online(*sb)) << status;
  }
  next_answer({{"status", 299}});
  EXPECT_TRUE(sb_online(*sb));
  next_answer(kClose);
  EXPECT_FALSE(sb_online(*client_with(peer().anon_key, peer().service_key)));
}

// Every request, read, probe or write, comes on a connection of its own.
TEST_F(SupabaseTransport, EveryRequestOnAConnectionOfItsOwn) {
  ASSERT_TRUE(sb_listar_recentes(*sb, "lumeira", 30).ok());
  ASSERT_TRUE(sb_buscar_por_id(*sb, 1).ok());
  ASSERT_TRUE(sb_online(*sb));
  ASSERT_TRUE(sb_carregar_rascunho(*sb, "lumeira", "2026-06-01").ok());
  ASSERT_TRUE(sb_salvar_listas(*sb, "lumeira", nullptr).ok());
  ASSERT_TRUE(sb_salvar_listas(*sb, "lumeira", nullptr).ok());
  ASSERT_TRUE(sb_buscar_por_id_fechamento(*sb, "x").ok());
  json::Value r = requests();
  ASSERT_EQ(r.size(), 7u);
  for (size_t i = 0; i < r.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(r[i]["remote_port"], r[j]["remote_port"]) << r[i]["url"] << " and " << r[j]["url"];
    }
  }
}

// A write whose connection the server closes without an answer reaches the
// server once, and the command fails.
TEST_F(SupabaseTransport, WriteWhoseConnectionIsClosedGoesOutOnce) {
  for (const CommandCase& c : {kSendClosing, kSaveLists, kCorrect}) {
    peer_control(peer(), "POST", "/__peer/reset-requests");
    next_answer(kClose);
    EXPECT_EQ(c.run(*sb), no_answer(c.path)) << c.name;
    EXPECT_EQ(requests().size(), 1u) << c.name;
  }
}

// The status line, and maybe some headers, then the connection ends: no
// answer, whatever the status said.
TEST_F(SupabaseTransport, CutHeaderBlockIsNoAnswer) {
  struct Cut {
    const char* raw;
    bool reset;
  };
  const Cut cuts[] = {
      {"HTTP/1.1 201 Created\r\n", false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", false},
      {"HTTP/1.1 200 OK\r\nContent-Type: application/js", true},
  };
  for (const Cut& cut : cuts) {
    for (const CommandCase& c : {kSendClosing, kSaveLists, kCorrect, kReadById, kProbe}) {
      // A client of its own: a first request, which libcurl never re-sends.
      auto fresh = client_with(peer().anon_key, peer().service_key);
      next_answer({{"raw", cut.raw}, {"reset", cut.reset}});
      EXPECT_EQ(c.run(*fresh), c.path == kProbe.path ? "false" : no_answer(c.path))
          << c.name << " after " << cut.raw;
    }
  }
}

// The two POSTs and the probe do not read the body of their answer, so one
// that never finishes does not hold them up to the time-out.
TEST_F(SupabaseTransport, UnreadBodyIsNotWaitedFor) {
  for (const CommandCase& c : {kSendClosing, kSaveLists, kProbe}) {
    next_answer({{"status", c.path == kProbe.path ? 200 : 201}, {"body", "[{\"id\":1}]"},
                 {"stall_body_ms", 30000}});
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(c.run(*sb), "") << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.name;
  }
}

// Waits out the 15-second bound once.
TEST_F(SupabaseTransport, StalledServerTimesOut) {
  next_answer({{"stall_ms", 25000}, {"stall_then_close", true}});
  auto stalled = sb_listar_recentes(*sb, "lumeira", 30);
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().rfind("HTTP error: error sending request for url (" + peer().base_url +
                                      "/rest/v1/fechamentos_web?loja=eq.lumeira&",
                                  0),
            0u)
      << stalled.error();
  // The client is usable again right after.
  EXPECT_TRUE(sb_online(*sb));
}

}  // namespace
}  // namespace somarel::peer
