// The peer shared by every case of supabase_tests, and a fixture that gives
// each case an empty peer and a client on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "peer_process.h"
#include "plugins/supabase/supabase_client.h"

namespace somarel::peer {

// The running peer (started by the global environment).
const PeerProcess& shared_peer();

// Captures what the logger writes to standard error while it lives.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  // Stops capturing and gives the text.
  std::string finish();

 private:
  int saved_fd_ = -1;
  std::string path_;
  bool done_ = false;
};

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // A client on the peer with the given keys (the peer's own by default).
  std::shared_ptr<supabase::SupabaseClient> client_with(const std::string& anon_key,
                                                        const std::string& service_key);

  const PeerProcess& peer() const { return shared_peer(); }
  json::Value requests() const { return peer_requests(shared_peer()); }
  json::Value rows(const std::string& table) const { return peer_rows(shared_peer(), table); }
  void next_answer(const json::Value& shape) const { peer_next(shared_peer(), shape); }

  std::shared_ptr<supabase::SupabaseClient> sb;
};

// The value of the first header of that name (any letter case) in a
// recorded request, or "<absent>".
std::string header_of(const json::Value& request, const std::string& name);

// The lower-cased header names of a recorded request, in order.
std::vector<std::string> header_names(const json::Value& request);

}  // namespace somarel::peer
