/*
 * Starts a hosted-database peer as a child `bash` process, waits for it to print one JSON line
 * with its base URL and keys, and then drives it over HTTP with libcurl. `start_peer` forks and
 * execs the script with its stdin and stdout on pipes, and keeps only the write end of stdin.
 * `stop_peer` terminates and reaps the child, then closes that pipe. The `/__peer/` helpers all go
 * through `peer_control`, which sends the service key.
 */
#include "peer_process.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace somarel::peer {
namespace {

// libcurl write callback: appends each chunk to the string given as WRITEDATA and reports every
// byte taken, since a smaller count makes curl abort the transfer.
size_t append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Reads the first line of the child's output, or gives up after `seconds`.
bool read_line(int fd, std::string& line, int seconds) {
  // The 500 ms poll timeout rechecks the deadline at least that often; bytes are read one at a
  // time so nothing past the newline is consumed.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 500) <= 0) continue;
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

}  // namespace

Result<PeerProcess> start_peer(const std::string& source_dir) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return fail("pipe failed");
  std::string script = source_dir + "/tests/hosted-peer/start.sh";
  pid_t pid = fork();
  if (pid < 0) return fail("fork failed");
  // Child only: after the dups all four original ends are closed; `_exit(127)` runs only if
  // `execlp` fails.
  if (pid == 0) {
    dup2(to_child[0], STDIN_FILENO);
    dup2(from_child[1], STDOUT_FILENO);
    close(to_child[0]);
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    execlp("bash", "bash", script.c_str(), "--exit-on-stdin-close", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Closing `from_child[1]` here lets `read` see end of file once the child exits; FD_CLOEXEC
  // keeps later execs from inheriting the child's stdin.
  close(to_child[0]);
  close(from_child[1]);
  fcntl(to_child[1], F_SETFD, FD_CLOEXEC);
  PeerProcess peer;
  peer.pid = pid;
  peer.stdin_fd = to_child[1];
  std::string line;
  bool ready = read_line(from_child[0], line, 180);
  close(from_child[0]);
  json::Value info = json::Value::parse(line, nullptr, false);
  // A line with no newline within 180 s, or one without `base_url`, stops the peer and puts the
  // partial line in the error.
  if (!ready || !info.is_object() || !info.contains("base_url")) {
    stop_peer(peer);
    return fail("the hosted-database peer did not start (see its messages above): " + line);
  }
  peer.base_url = info["base_url"].get<std::string>();
  peer.anon_key = info["anon_key"].get<std::string>();
  peer.service_key = info["service_key"].get<std::string>();
  return peer;
}

// Each field is reset to -1 after use, so calling this twice does nothing more.
void stop_peer(PeerProcess& peer) {
  if (peer.pid > 0) {
    kill(peer.pid, SIGTERM);
    int status = 0;
    waitpid(peer.pid, &status, 0);
    peer.pid = -1;
  }
  if (peer.stdin_fd >= 0) {
    close(peer.stdin_fd);
    peer.stdin_fd = -1;
  }
}

// If init or perform fails, `answer.status` is never filled in.
ControlAnswer peer_request(const PeerProcess& peer, const std::string& method,
                           const std::string& path, const std::vector<std::string>& header_lines,
                           const std::string& body) {
  ControlAnswer answer;
  CURL* h = curl_easy_init();
  if (h == nullptr) return answer;
  curl_slist* headers = nullptr;
  for (const auto& line : header_lines) headers = curl_slist_append(headers, line.c_str());
  std::string url = peer.base_url + path;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
  if (method != "GET") {
    // The body length is passed explicitly, so zero bytes in it are sent too; a method such as
    // "PATCH" keeps the POST body under a custom verb.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (curl_easy_perform(h) == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  return answer;
}

ControlAnswer peer_control(const PeerProcess& peer, const std::string& method,
                           const std::string& path, const std::string& body) {
  return peer_request(peer, method, path, {"apikey: " + peer.service_key}, body);
}

void peer_reset(const PeerProcess& peer) { peer_control(peer, "POST", "/__peer/reset"); }

void peer_next(const PeerProcess& peer, const json::Value& shape) {
  peer_control(peer, "POST", "/__peer/next", shape.dump());
}

json::Value peer_requests(const PeerProcess& peer) {
  return json::Value::parse(peer_control(peer, "GET", "/__peer/requests").body, nullptr, false);
}

json::Value peer_rows(const PeerProcess& peer, const std::string& table) {
  return json::Value::parse(peer_control(peer, "GET", "/__peer/rows/" + table).body, nullptr, false);
}

}  // namespace somarel::peer
