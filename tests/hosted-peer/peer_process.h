// The hosted-database peer (tests/hosted-peer) as a child process of a test
// or benchmark: started through start.sh, stopped with SIGTERM, and its
// test controls.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "common/result.h"
#include "json/json_writer.h"

namespace somarel::peer {

struct PeerProcess {
  pid_t pid = -1;
  int stdin_fd = -1;  // closing it also stops the peer
  std::string base_url;
  std::string anon_key;
  std::string service_key;
};

// Starts the peer from the source tree at `source_dir` and waits (at most
// three minutes, npm ci included) for its ready line.
Result<PeerProcess> start_peer(const std::string& source_dir);

// SIGTERM, then waits for the process to end.
void stop_peer(PeerProcess& peer);

struct ControlAnswer {
  long status = 0;
  std::string body;
};

// One request of any kind to the peer: the method (GET, POST or PATCH), the
// path with its query, whole header lines ("Name: value"), the body bytes
// (sent with POST and PATCH). Status 0 when no answer came.
ControlAnswer peer_request(const PeerProcess& peer, const std::string& method,
                           const std::string& path, const std::vector<std::string>& header_lines,
                           const std::string& body = "");

// One call of a test control ("/__peer/..."), with the service key.
ControlAnswer peer_control(const PeerProcess& peer, const std::string& method,
                           const std::string& path, const std::string& body = "");

// Empties both tables, the request record and the shaped answers.
void peer_reset(const PeerProcess& peer);

// Shapes the answer of the next client request (of the next "times" ones)
// that passes the peer's key checks: {"status","body","content_type","times",
// "method","stall_ms","stall_then_close","close","raw","reset","stall_body_ms"}
// (tests/hosted-peer/peer.js tells what each does).
void peer_next(const PeerProcess& peer, const json::Value& shape);

// The recorded client requests, oldest first: [{"method","url","headers":
// [[name,value]...],"body","remote_port"}].
json::Value peer_requests(const PeerProcess& peer);

// Every row of a table, read as the owner.
json::Value peer_rows(const PeerProcess& peer, const std::string& table);

}  // namespace somarel::peer
