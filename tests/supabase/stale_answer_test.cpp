// Servers that leave bytes on a connection after answering: an answer sent
// again 0.2 s later, a body longer than its Content-Length, a 408 sent on
// the idle connection before closing. The reads and the probe, run as the
// router runs them, must answer from their own request's answer, and every
// request must arrive on a new connection.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main/router.h"
#include "plugins/supabase/supabase_client.h"

namespace somarel::peer {
namespace {

enum class Leftover {
  RepeatLater,  // the same answer again, 0.2 s after the first
  BodyTooLong,  // a second whole answer behind the Content-Length, sent
                // once the client has taken the counted bytes (sent with
                // them, libcurl reads it at once and drops the connection)
  IdleTimeout,  // after 0.2 s idle: a 408, then the connection is closed
};

const char* leftover_name(Leftover l) {
  switch (l) {
    case Leftover::RepeatLater:
      return "repeat";
    case Leftover::BodyTooLong:
      return "body too long";
    case Leftover::IdleTimeout:
      return "408 when idle";
  }
  return "?";
}

constexpr const char* kProbePath = "/rest/v1/?limit=0";
constexpr const char* kFakeBody = R"([{"fake":true,"id":666}])";

std::string http_answer(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Unavailable") +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// The server's own answer to a request target: for a read one row that
// echoes the target (and the id asked for, if any); for the probe the
// status the case sets, with no body.
std::string true_body(const std::string& target) {
  std::string row = "{";
  size_t id = target.find("id=eq.");
  if (id != std::string::npos && (id == 0 || target[id - 1] == '?' || target[id - 1] == '&')) {
    size_t end = target.find('&', id);
    row += "\"id\":" + target.substr(id + 6, end - id - 6) + ",";
  }
  return "[" + row + "\"url\":\"" + target + "\"}]";
}

// A raw HTTP/1.1 server on 127.0.0.1 with one thread per connection. It
// records every request with the number of the connection it came on (the
// first accepted is 1) and counts its hostile acts, which a test waits for.
class HostileServer {
 public:
  HostileServer(Leftover leftover, int probe_status) : leftover_(leftover), probe_status_(probe_status) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listen_fd_, 16);
    socklen_t len = sizeof addr;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~HostileServer() {
    stop_ = true;
    acceptor_.join();
    close(listen_fd_);
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> g(lock_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Waits, at most ten seconds, until the server has done `count` hostile
  // acts; false when it has not.
  bool wait_for_acts(int count) {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::seconds(10), [&] { return acts_ >= count; });
  }

  // The client has taken the first answer: the excess of a body too long
  // may follow.
  void first_answer_taken() {
    std::lock_guard<std::mutex> g(lock_);
    taken_ = true;
    changed_.notify_all();
  }

  struct Received {
    int connection;
    std::string target;
  };
  std::vector<Received> received() {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
  }
  int connections() {
    std::lock_guard<std::mutex> g(lock_);
    return accepted_;
  }

 private:
  void accept_loop() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> g(lock_);
      int number = ++accepted_;
      threads_.emplace_back([this, fd, number] { serve(fd, number); });
    }
  }

  // Reads until `buffer` holds a whole request head; false when the
  // connection ended or the server stops first.
  bool read_head(int fd, std::string& buffer) {
    while (buffer.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      int ready = poll(&p, 1, 50);
      if (stop_) return false;
      if (ready <= 0) continue;
      char chunk[4096];
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }

  // A pause the server itself takes (the hostile delay), cut short when it
  // stops.
  void pause(int ms) {
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return stop_.load(); });
  }

  void send_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;  // the client has gone: the act still counts
      done += static_cast<size_t>(n);
    }
  }

  void act_done() {
    std::lock_guard<std::mutex> g(lock_);
    ++acts_;
    changed_.notify_all();
  }

  void serve(int fd, int number) {
    std::string buffer;
    while (read_head(fd, buffer)) {
      size_t head_end = buffer.find("\r\n\r\n") + 4;
      std::string line = buffer.substr(0, buffer.find("\r\n"));
      buffer.erase(0, head_end);  // GET requests only: no body follows
      size_t first = line.find(' ');
      size_t second = line.find(' ', first + 1);
      std::string target = line.substr(first + 1, second - first - 1);
      {
        std::lock_guard<std::mutex> g(lock_);
        received_.push_back({number, target});
        changed_.notify_all();
      }
      std::string answer = target == kProbePath ? http_answer(probe_status_, "")
                                                : http_answer(200, true_body(target));
      switch (leftover_) {
        case Leftover::RepeatLater:
          send_all(fd, answer);
          pause(200);
          send_all(fd, answer);
          act_done();
          break;
        case Leftover::BodyTooLong:
          send_all(fd, answer);
          {
            std::unique_lock<std::mutex> g(lock_);
            changed_.wait_for(g, std::chrono::seconds(10), [&] { return taken_ || stop_; });
          }
          send_all(fd, http_answer(200, kFakeBody));
          act_done();
          break;
        case Leftover::IdleTimeout:
          send_all(fd, answer);
          pause(200);
          send_all(fd, "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
          close(fd);
          act_done();
          return;
      }
    }
    close(fd);
  }

  Leftover leftover_;
  int probe_status_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
  std::vector<Received> received_;
  int accepted_ = 0;
  int acts_ = 0;
  bool taken_ = false;
};

router::Answer call(supabase::SupabaseClient& sb, const std::string& name, const char* args) {
  router::ManagedStates states;
  states.sb = &sb;
  router::Payload payload;
  payload.json = json::Value::parse(args);
  for (const auto& command : router::supabase_commands()) {
    if (command.name == name) return command.run(states, payload);
  }
  return router::answer_error("no such command in the table");
}

struct LeftoverCase {
  Leftover leftover;
  // The probe's true status: the opposite of what the leftover bytes would
  // make it answer (the leftovers of the first two are 200 answers).
  int probe_status;
};
const LeftoverCase kLeftovers[] = {
    {Leftover::RepeatLater, 503},
    {Leftover::BodyTooLong, 503},
    {Leftover::IdleTimeout, 200},
};

// The command that follows the first read, and how its request target
// begins.
struct FollowCase {
  const char* name;
  const char* args;
  const char* target_prefix;
};
const FollowCase kFollows[] = {
    {"sb_buscar_por_id", R"({"id":2})", "/rest/v1/fechamentos_web?id=eq.2&"},
    {"sb_buscar_por_uuid", R"({"uuid":"u-2"})", "/rest/v1/fechamentos_web?uuid=eq.u-2&"},
    {"sb_buscar_por_id_fechamento", R"({"idFechamento":"lumeira_2026-06-01_ana"})",
     "/rest/v1/fechamentos_web?id_fechamento=eq.lumeira_2026-06-01_ana&"},
    {"sb_listar_recentes", R"({"loja":"Lumeira","limite":5})", "/rest/v1/fechamentos_web?loja=eq.lumeira&"},
    {"sb_carregar_rascunho", R"({"loja":"Lumeira","data":"2026-06-01"})",
     "/rest/v1/fechamentos_web?loja=eq.Lumeira&data=eq.2026-06-01&"},
    {"sb_online", "{}", kProbePath},
};

// What the command answers when it takes its own request's answer.
std::string own_answer(const FollowCase& f, const std::string& target, int probe_status) {
  if (std::string(f.name) == "sb_online") return probe_status == 200 ? "true" : "false";
  std::string rows = true_body(target);
  if (std::string(f.name) == "sb_listar_recentes") return rows;
  return rows.substr(1, rows.size() - 2);
}

TEST(SupabaseStaleAnswer, EveryCommandTakesItsOwnAnswerOnANewConnection) {
  for (const LeftoverCase& l : kLeftovers) {
    for (const FollowCase& f : kFollows) {
      const std::string label = std::string(leftover_name(l.leftover)) + ", then " + f.name;
      HostileServer server(l.leftover, l.probe_status);
      auto made = supabase::make_supabase_client(server.base_url(), "anon", "service");
      ASSERT_TRUE(made.ok());
      supabase::SupabaseClient& sb = *made.value();

      router::Answer first = call(sb, "sb_buscar_por_id", R"({"id":1})");
      EXPECT_TRUE(first.ok) << label << ": " << first.text;
      EXPECT_EQ(first.text, R"({"id":1,"url":"/rest/v1/fechamentos_web?id=eq.1&select=*"})") << label;
      server.first_answer_taken();
      // The leftover bytes are in place (or the connection is gone) before
      // the next command runs.
      ASSERT_TRUE(server.wait_for_acts(1)) << label;

      router::Answer next = call(sb, f.name, f.args);
      auto got = server.received();
      ASSERT_EQ(got.size(), 2u) << label;
      EXPECT_EQ(got[1].target.rfind(f.target_prefix, 0), 0u) << label << ": " << got[1].target;
      EXPECT_TRUE(next.ok) << label << ": " << next.text;
      EXPECT_EQ(next.text, own_answer(f, got[1].target, l.probe_status)) << label;
      EXPECT_EQ(got[0].connection, 1) << label;
      EXPECT_EQ(got[1].connection, 2) << label;
      EXPECT_EQ(server.connections(), 2) << label;
    }
  }
}

// A third read after the second, on the server that repeats: each of the
// three answers belongs to its own request.
TEST(SupabaseStaleAnswer, ThreeReadsInARowOnTheRepeatingServer) {
  HostileServer server(Leftover::RepeatLater, 200);
  auto made = supabase::make_supabase_client(server.base_url(), "anon", "service");
  ASSERT_TRUE(made.ok());
  for (int id = 1; id <= 3; ++id) {
    std::string args = "{\"id\":" + std::to_string(id) + "}";
    router::Answer answer = call(*made.value(), "sb_buscar_por_id", args.c_str());
    EXPECT_EQ(answer.text, "{\"id\":" + std::to_string(id) + ",\"url\":\"/rest/v1/fechamentos_web?id=eq." +
                               std::to_string(id) + "&select=*\"}");
    ASSERT_TRUE(server.wait_for_acts(id));
  }
  EXPECT_EQ(server.connections(), 3);
}

size_t keep_body(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The control: a libcurl handle left to keep its connection does take the
// leftover bytes as the second request's answer on each of these servers,
// so the cases above can see the fault.
TEST(SupabaseStaleAnswer, AKeptConnectionWouldTakeTheLeftover) {
  struct Control {
    Leftover leftover;
    long stale_status;
    const char* stale_body;
  };
  const std::string repeated = true_body("/rest/v1/fechamentos_web?id=eq.1&select=*");
  const Control controls[] = {
      {Leftover::RepeatLater, 200, repeated.c_str()},
      {Leftover::BodyTooLong, 200, kFakeBody},
      {Leftover::IdleTimeout, 408, ""},
  };
  for (const Control& c : controls) {
    HostileServer server(c.leftover, 200);
    CURL* h = curl_easy_init();
    ASSERT_NE(h, nullptr);
    auto get = [&](const std::string& path, std::string& body) {
      curl_easy_setopt(h, CURLOPT_URL, (server.base_url() + path).c_str());
      curl_easy_setopt(h, CURLOPT_TIMEOUT, 15L);
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep_body);
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
      long status = 0;
      if (curl_easy_perform(h) == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      return status;
    };
    std::string first_body;
    std::string second_body;
    EXPECT_EQ(get("/rest/v1/fechamentos_web?id=eq.1&select=*", first_body), 200);
    server.first_answer_taken();
    ASSERT_TRUE(server.wait_for_acts(1)) << leftover_name(c.leftover);
    long second = get("/rest/v1/fechamentos_web?id=eq.2&select=*", second_body);
    curl_easy_cleanup(h);
    EXPECT_EQ(second, c.stale_status) << leftover_name(c.leftover);
    EXPECT_EQ(second_body, c.stale_body) << leftover_name(c.leftover);
    EXPECT_EQ(server.connections(), 1) << leftover_name(c.leftover);
  }
}

}  // namespace
}  // namespace somarel::peer
