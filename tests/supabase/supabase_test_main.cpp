// supabase_tests: one hosted-database peer for the whole run.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log/logger.h"
#include "peer_fixture.h"

namespace somarel::peer {
namespace {

// Set once by the environment before any test runs and read through shared_peer, so every test in
// the run talks to the same peer.
PeerProcess g_peer;

class PeerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // If the start fails, g_peer is left unassigned and each PeerTest then stops at its pid check.
    auto started = start_peer(SOMAREL_SOURCE_DIR);
    ASSERT_TRUE(started.ok()) << started.error();
    g_peer = started.value();
  }
  void TearDown() override { stop_peer(g_peer); }
};

}  // namespace

const PeerProcess& shared_peer() { return g_peer; }

StderrCapture::StderrCapture() {
  std::string name = (std::filesystem::temp_directory_path() / "somarel-sb-log-XXXXXX").string();
  // mkstemp fills in the XXXXXX of name in place, so path_ gets the real file name.
  int fd = mkstemp(name.data());
  path_ = name;
  // Flushing first sends stderr text buffered before the redirect to the real stderr, not to the
  // file.
  std::fflush(stderr);
  saved_fd_ = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  close(fd);
}

std::string StderrCapture::finish() {
  // Repeat calls, including the one from the destructor, return empty and leave stderr alone.
  if (done_) return {};
  done_ = true;
  // Flushes buffered text into the file before stderr is put back, so finish reads all of it.
  std::fflush(stderr);
  dup2(saved_fd_, STDERR_FILENO);
  close(saved_fd_);
  std::ifstream in(path_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path_.c_str());
  return text.str();
}

StderrCapture::~StderrCapture() { finish(); }

void PeerTest::SetUp() {
  ASSERT_GT(shared_peer().pid, 0) << "the peer is not running";
  // Resets the shared peer before each test, so requests() and queued answers start empty.
  peer_reset(shared_peer());
  sb = client_with(shared_peer().anon_key, shared_peer().service_key);
}

std::shared_ptr<supabase::SupabaseClient> PeerTest::client_with(const std::string& anon_key,
                                                                const std::string& service_key) {
  auto made = supabase::make_supabase_client(shared_peer().base_url, anon_key, service_key);
  EXPECT_TRUE(made.ok());
  return made.ok() ? made.value() : nullptr;
}

std::string header_of(const json::Value& request, const std::string& name) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  // Each header is a [name, value] pair; the first name that matches without regard to case wins.
  for (const auto& h : request["headers"]) {
    if (lower(h[0].get<std::string>()) == lower(name)) return h[1].get<std::string>();
  }
  return "<absent>";
}

std::vector<std::string> header_names(const json::Value& request) {
  std::vector<std::string> names;
  for (const auto& h : request["headers"]) {
    std::string n = h[0].get<std::string>();
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    names.push_back(n);
  }
  return names;
}

}  // namespace somarel::peer

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  somarel::log::init();
  ::testing::AddGlobalTestEnvironment(new somarel::peer::PeerEnvironment);
  return RUN_ALL_TESTS();
}
