// The frame's transport against the peer: keys, refused credentials,
// broken and stalled connections, the probe, connection reuse.
#include "peer_fixture.h"
#include "plugins/supabase/supabase_commands.h"

namespace somarel::peer {
namespace {

using namespace supabase;

// libcurl sends a request once more on a fresh connection when a kept one
// turns out dead before any answer byte; the peer closes both attempts.
const json::Value kCloseTwice = {{"close", true}, {"times", 2}};

class SupabaseTransport : public PeerTest {};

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
  next_answer(kCloseTwice);
  auto closed = sb_buscar_por_id(*sb, 3);
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error(), "HTTP error: error sending request for url (" + peer().base_url +
                                "/rest/v1/fechamentos_web?id=eq.3&select=*)");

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
  next_answer(kCloseTwice);
  EXPECT_FALSE(sb_online(*sb));
}

TEST_F(SupabaseTransport, OneConnectionServesSuccessiveRequests) {
  ASSERT_TRUE(sb_online(*sb));
  ASSERT_TRUE(sb_listar_recentes(*sb, "lumeira", 30).ok());
  ASSERT_TRUE(sb_salvar_listas(*sb, "lumeira", nullptr).ok());
  json::Value r = requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0]["remote_port"], r[1]["remote_port"]);
  EXPECT_EQ(r[1]["remote_port"], r[2]["remote_port"]);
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
